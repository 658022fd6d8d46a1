#pragma once

#include "battle/battle.hpp"

// Level 5: its plan is in level05.cpp.
class Level5 : public BattleLayer {
  public:
    static eng::RefPtr<Level5> create() { return createScreen<Level5>(); }
    Level5();
};
