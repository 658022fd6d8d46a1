// Where Level 5 plays otherwise than the levels before it: how the first boss's kill is booked, and how
// long a ball that missed stays in play.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>

#include "battle/battle_layer.hpp"
#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "harness/harness.hpp"
#include "players/battle_touches.hpp"

namespace {

constexpr int kJoystickFinger = 0, kFireFinger = 1;

BattleLayer& start(Harness& h, int level) {
    HeroIndex = Hero::Hero2;
    GunIndex = Gun::Destroyer;
    h.store().setInt(key::GunPower[6], 6);
    SceneManager::OnLevel(level);
    h.step();
    if (BattleLayer* battle = battleOf(h)) return *battle;
    throw std::runtime_error("no battle");
}

// Walks the hero up or down with the joystick until it stands at `y` (design units), then lets go.
void walkTo(Harness& h, BattleLayer& battle, float y) {
    const float up = battle.hero().position().y < y ? 1.0f : -1.0f;
    h.touchDown(kJoystickFinger, kKnob);
    h.touchMove(kJoystickFinger, {kKnob.x, kKnob.y + up * 30});
    while ((battle.hero().position().y - y) * up < 0 && battle.hero().position().y > 100 &&
           battle.hero().position().y < 640) {
        h.step();
    }
    h.touchUp(kJoystickFinger, kKnob);
}

// The boss shot dead books this level's coins before the balance, unlike every zombie kill, whose
// balance comes first.
TEST(FirstBoss, AShotKillBooksTheLevelsCoinsBeforeTheBalance) {
    Harness h;
    BattleLayer& battle = start(h, 5);
    ::testing::internal::CaptureStderr();
    // Stand level with the boss (the destroyer's three bullets leave 5 to 85 units below the gun) and fire.
    int sinceShot = 100;
    bool entered = false;
    for (int i = 0; i < 60 * 60 && !battle.lost(); ++i) {
        eng::Sprite* boss = battle.boss()->body();
        entered = entered || boss;
        if (entered && !boss) break;
        if (boss && std::fabs(battle.hero().position().y - (boss->position().y + 45)) > 8) {
            walkTo(h, battle, std::clamp(boss->position().y + 45, 100.0f, 640.0f));
        } else if (boss && ++sinceShot >= 6) {
            h.tap(kFirePoint, kFireFinger);
            sinceShot = 0;
        }
        h.step();
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(entered && !battle.boss()->body()) << "health " << battle.hud().health();

    const std::regex levelFirst(R"(Zombie Death := \d+\nLevel Coin := (\d+)\nCoin := \d+\n)");
    const std::regex balanceFirst(R"(Zombie Death := \d+\nCoin := \d+\nLevel Coin := \d+\n)");
    const auto count = [&](const std::regex& r) {
        return std::distance(std::sregex_iterator(log.begin(), log.end(), r), std::sregex_iterator());
    };
    EXPECT_EQ(count(levelFirst), 1);  // the boss alone
    EXPECT_EQ(count(balanceFirst), ZombieCount - 1);
    EXPECT_TRUE(h.played("sound 2512 (sBossDeath_mc).mp3"));
}

// Levels 2 to 4 drop a ball that missed once it has flown past the left edge; Level 5 keeps it in play,
// and able to hit, until its flight ends.
TEST(Balls, AMissLeavesPlayAtTheLeftEdgeOrAtTheEndOfItsFlight) {
    for (auto [level, keptPastTheEdge] : {std::pair{4, false}, std::pair{5, true}}) {
        SCOPED_TRACE(level);
        Harness h;
        BattleLayer& battle = start(h, level);
        SpriteList& balls = battle.horde().balls();
        while (balls.empty()) h.step();
        eng::RefPtr<eng::Sprite> ball = balls.items().front();
        // Out of the ball's way: it flies along its thrower's lane.
        if (std::fabs(ball->position().y - battle.hero().ballHitBox()->position().y) < 120)
            walkTo(h, battle, 640);

        // Listed a step after it was seen past the edge, when the attack tick has looked at it there.
        bool listedPastTheEdge = false;
        while (ball->parent()) {
            const bool pastTheEdge = ball->position().x <= 0;
            h.step();
            listedPastTheEdge = listedPastTheEdge || (pastTheEdge && balls.contains(ball.get()));
        }
        EXPECT_EQ(listedPastTheEdge, keptPastTheEdge);
        EXPECT_FALSE(balls.contains(ball.get()));  // gone when its flight has ended
        EXPECT_LT(ball->position().x, -200);
    }
}

}  // namespace
