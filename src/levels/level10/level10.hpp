#pragma once

#include "battle/battle.hpp"

// Level 10: its plan is in level10.cpp.
class Level10 : public BattleLayer {
  public:
    static eng::RefPtr<Level10> create() { return createScreen<Level10>(); }
    Level10();
};
