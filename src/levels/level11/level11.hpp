#pragma once

#include "battle/battle.hpp"

// Level 11: its plan is in level11.cpp.
class Level11 : public BattleLayer {
  public:
    static eng::RefPtr<Level11> create() { return createScreen<Level11>(); }
    Level11();
};
