#pragma once

#include "battle/battle.hpp"

// Level 3: its plan is in level03.cpp.
class Level3 : public BattleLayer {
  public:
    static eng::RefPtr<Level3> create() { return createScreen<Level3>(); }
    Level3();
};
