#pragma once

#include "battle/battle.hpp"

// Level 8: its plan is in level08.cpp.
class Level8 : public BattleLayer {
  public:
    static eng::RefPtr<Level8> create() { return createScreen<Level8>(); }
    Level8();
};
