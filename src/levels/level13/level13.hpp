#pragma once

#include "battle/battle.hpp"

// Level 13: its plan is in level13.cpp.
class Level13 : public BattleLayer {
  public:
    static eng::RefPtr<Level13> create() { return createScreen<Level13>(); }
    Level13();
};
