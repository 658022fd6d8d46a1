#pragma once

#include "battle/battle.hpp"

// Level 1: its plan is in level01.cpp.
class Level1 : public BattleLayer {
  public:
    static eng::RefPtr<Level1> create() { return createScreen<Level1>(); }
    Level1();
};
