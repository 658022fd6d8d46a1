// The second boss's muzzle flash: one per burst, shown with each of the burst's five bullets, and gone
// from the boss once the burst is over, so that spent flashes do not pile up on it for the rest of the
// level.

#include <gtest/gtest.h>

#include <cmath>

#include "battle/battle_layer.hpp"
#include "common/game_state.hpp"
#include "common/scene_manager.hpp"
#include "harness/harness.hpp"
#include "players/battle_touches.hpp"

namespace {

TEST(SecondBossFlash, LeavesTheBossWhenItsBurstIsOver) {
    Harness h;
    HeroIndex = Hero::Hero1;
    GunIndex = Gun::Pistol;
    SceneManager::OnLevel(10);
    h.step();
    BattleLayer& battle = *battleOf(h);
    // Up and out of the first burst's line, so that the hero lives through the bursts.
    h.touchDown(0, kKnob);
    h.touchMove(0, {kKnob.x, kKnob.y + 30});
    while (battle.hero().position().y < 470) h.step();
    h.touchUp(0, kKnob);

    Boss* boss = battle.boss();
    auto burstStarted = [&] { return boss->bullets()->size() == 5; };
    for (int i = 0; i < 5 * 60 && !burstStarted(); ++i) h.step();
    ASSERT_TRUE(burstStarted());
    eng::Sprite* body = boss->body();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->children().size(), 1u);  // the burst's flash
    h.seconds(3.9);                          // the fifth bullet leaves at 4 s
    EXPECT_EQ(body->children().size(), 1u);
    h.seconds(0.4);  // its flash has shown
    EXPECT_TRUE(body->children().empty());
    EXPECT_FALSE(battle.lost());
}

}  // namespace
