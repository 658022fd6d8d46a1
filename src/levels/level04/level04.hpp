#pragma once

#include "battle/battle.hpp"

// Level 4: its plan is in level04.cpp.
class Level4 : public BattleLayer {
  public:
    static eng::RefPtr<Level4> create() { return createScreen<Level4>(); }
    Level4();
};
