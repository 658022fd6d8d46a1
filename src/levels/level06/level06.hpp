#pragma once

#include "battle/battle.hpp"

// Level 6: its plan is in level06.cpp.
class Level6 : public BattleLayer {
  public:
    static eng::RefPtr<Level6> create() { return createScreen<Level6>(); }
    Level6();
};
