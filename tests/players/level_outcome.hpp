#pragma once

// How a whole level ends, as the level tests check it: won by killing everyone it sends, or lost when
// nobody defends the hero. Call them under ASSERT_NO_FATAL_FAILURE; each test checks its coins and
// counters after.

#include "battle/battle_layer.hpp"
#include "harness/harness.hpp"

// The level is won with every one of its `enemies` (zombies and boss) sent and killed: three stars, the
// victory popup, and the level stored as complete.
void expectWonByKillingAll(Harness& h, BattleLayer* battle, int level, int enemies);

// Steps without a touch until the level is lost (for at most `maxSeconds`): the defeat popup, the level
// not complete, and the game paused a second later.
void expectLostUndefended(Harness& h, BattleLayer& battle, int level, double maxSeconds);
