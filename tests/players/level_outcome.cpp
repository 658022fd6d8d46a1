/*
 * Checks the end of a level in the battle, the shared globals and the store. The win check reads a
 * battle that is already over, while the loss check steps the game to its end itself.
 */
#include "players/level_outcome.hpp"

#include <gtest/gtest.h>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"

void expectWonByKillingAll(Harness& h, BattleLayer* battle, int level, int enemies) {
    ASSERT_NE(battle, nullptr);
    ASSERT_TRUE(battle->won()) << "health " << battle->hud().health() << ", kills " << ZombieCount
                               << ", sent " << battle->horde().sent();
    // The horde's count leaves the boss out: 20 zombies sent plus a boss must match `enemies` of
    // 21.
    const int bosses = battle->boss() ? 1 : 0;
    EXPECT_EQ(battle->horde().sent() + bosses, enemies);
    EXPECT_EQ(ZombieCount, enemies);
    EXPECT_EQ(score, 3);
    EXPECT_EQ(AlertIndex, Popup::Victory);
    EXPECT_TRUE(h.store().getBool(key::CompleteLevel[level]));
}

void expectLostUndefended(Harness& h, BattleLayer& battle, int level, double maxSeconds) {
    // Sixty steps make a second, so a limit of 2.5 allows at most 150 steps.
    for (int i = 0; i < maxSeconds * 60 && !battle.lost(); ++i) h.step();
    ASSERT_TRUE(battle.lost());
    EXPECT_EQ(AlertIndex, Popup::Defeat);
    EXPECT_EQ(RingIndex, PopupReply::DefeatShown);
    EXPECT_FALSE(h.store().getBool(key::CompleteLevel[level]));
    h.seconds(1.5);
    EXPECT_TRUE(eng::Director::get().isPaused());  // the defeat pauses the game a second later
}
