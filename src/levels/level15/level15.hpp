#pragma once

#include "battle/battle.hpp"

// Level 15: its plan is in level15.cpp.
class Level15 : public BattleLayer {
  public:
    static eng::RefPtr<Level15> create() { return createScreen<Level15>(); }
    Level15();
};
