#pragma once

#include "battle/battle.hpp"

// Level 12: its plan is in level12.cpp.
class Level12 : public BattleLayer {
  public:
    static eng::RefPtr<Level12> create() { return createScreen<Level12>(); }
    Level12();
};
