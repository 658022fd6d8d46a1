#pragma once

#include "battle/battle.hpp"

// Level 9: its plan is in level09.cpp.
class Level9 : public BattleLayer {
  public:
    static eng::RefPtr<Level9> create() { return createScreen<Level9>(); }
    Level9();
};
