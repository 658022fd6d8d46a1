#pragma once

#include "battle/battle.hpp"

// Level 14: its plan is in level14.cpp.
class Level14 : public BattleLayer {
  public:
    static eng::RefPtr<Level14> create() { return createScreen<Level14>(); }
    Level14();
};
