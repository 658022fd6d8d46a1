#pragma once

#include "battle/battle.hpp"

// Level 7: its plan is in level07.cpp.
class Level7 : public BattleLayer {
  public:
    static eng::RefPtr<Level7> create() { return createScreen<Level7>(); }
    Level7();
};
