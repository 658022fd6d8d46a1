// Levels 1 to 5 played whole, by touches: a player who walks the hero to the lane of the nearest enemy
// and fires, and a player who does nothing. The level is started the way the shop's play button starts
// it, with the loadout already chosen.

#include <gtest/gtest.h>

#include "battle/battle_layer.hpp"
#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/star_database.hpp"
#include "harness/harness.hpp"
#include "players/aimed_player.hpp"
#include "players/level_outcome.hpp"

namespace {

struct LevelCase {
    int level;
    int enemies;     // zombies and bosses sent
    int coinsOfAll;  // coins when every enemy is shot
    int questCoins;  // quests the level pays to a fresh save won with hero 2 and the destroyer
};

class LevelPlay : public ::testing::TestWithParam<LevelCase> {
  protected:
    void startLevel(Hero hero, Gun gun) {
        h.store().setInt(key::Coins, 1000);
        h.store().setInt(key::GunPower[6], 6);  // the destroyer fully upgraded
        HeroIndex = hero;
        GunIndex = gun;
        SceneManager::OnLevel(GetParam().level);
        h.step();
        ASSERT_NE(battleOf(h), nullptr);
    }

    Harness h;
};

TEST_P(LevelPlay, SendsItsEnemiesAndIsWonByShootingThemAll) {
    const LevelCase c = GetParam();
    startLevel(Hero::Hero2, Gun::Destroyer);
    AimedPlayer(h).playToEnd(400);
    ASSERT_NO_FATAL_FAILURE(expectWonByKillingAll(h, battleOf(h), c.level, c.enemies));
    EXPECT_EQ(h.store().getInt(key::Level_Coin), c.coinsOfAll);
    EXPECT_EQ(h.store().getInt(key::Coins), 1000 + c.coinsOfAll + c.questCoins);

    // The victory popup records the stars.
    h.seconds(2);
    EXPECT_EQ(StarDatabase::starsPerLevel()[c.level - 1], 3);
}

TEST_P(LevelPlay, IsLostWhenNobodyDefendsTheHero) {
    const LevelCase c = GetParam();
    startLevel(Hero::Hero1, Gun::Pistol);
    BattleLayer* battle = battleOf(h);
    ASSERT_NO_FATAL_FAILURE(expectLostUndefended(h, *battle, c.level, 300));
    EXPECT_LE(battle->hud().health(), battle->plan().defeatAtHealth);
}

// A won level is over: damage that lands after the victory (a bite that was pending, a ball in flight)
// no longer opens the defeat popup on top of the victory.
TEST(LevelEnd, AWonLevelCannotBeLostAfterwards) {
    Harness h;
    h.store().setInt(key::GunPower[6], 6);
    HeroIndex = Hero::Hero2;
    GunIndex = Gun::Destroyer;
    SceneManager::OnLevel(1);
    h.step();
    AimedPlayer(h).playToEnd(400);
    BattleLayer* battle = battleOf(h);
    ASSERT_TRUE(battle->won());
    const int kills = ZombieCount;

    battle->hud().setHealth(0);  // what a late bite would leave
    h.seconds(1);
    EXPECT_FALSE(battle->lost());
    EXPECT_EQ(AlertIndex, Popup::Victory);
    EXPECT_EQ(RingIndex, PopupReply::None);
    EXPECT_EQ(ZombieCount, kills);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelPlay,
                         ::testing::Values(LevelCase{1, 30, 300, 0}, LevelCase{2, 42, 480, 0},
                                           LevelCase{3, 54, 645, 0}, LevelCase{4, 66, 750, 0},
                                           LevelCase{5, 31, 505, 900}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

}  // namespace
