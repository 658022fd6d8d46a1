#pragma once

#include "battle/battle.hpp"

// Level 2: its plan is in level02.cpp.
class Level2 : public BattleLayer {
  public:
    static eng::RefPtr<Level2> create() { return createScreen<Level2>(); }
    Level2();
};
