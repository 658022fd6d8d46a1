// The blood pool a kill leaves, played by touches: a ball thrower's pool follows the death it plays, as
// the basic zombie's does ("B_2.png" under its first death; "B_1.png" under the second, 10 units to the
// left, and under the third).

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/battle_layer.hpp"
#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "harness/harness.hpp"
#include "players/battle_touches.hpp"

namespace {

constexpr int kJoystickFinger = 0, kFireFinger = 1;

// The death a dying thrower plays, 1 to 3, from the picture it shows ("Z_2_Death_2_5.png" is the second).
int deathShown(const eng::Sprite& thrower) {
    const std::string name = thrower.texture() ? thrower.texture()->name() : "";
    const std::string prefix = "Z_2_Death_";
    if (name.rfind(prefix, 0) != 0 || name.size() <= prefix.size()) return 0;
    return name[prefix.size()] - '0';
}

bool poolAt(Harness& h, const char* picture, eng::Vec2 at) {
    for (eng::Sprite* pool : h.sprites(picture)) {
        if (std::fabs(pool->position().x - at.x) < 0.01f && std::fabs(pool->position().y - at.y) < 0.01f) {
            return true;
        }
    }
    return false;
}

struct ThrowerKill {
    int death = 0;           // 1 to 3; 0 when no thrower was killed
    bool poolRight = false;  // the pool of that death lies under it, and no other pool does
};

// Level 2 with the destroyer: the hero walks to the first ball thrower's lane and shoots until it dies.
ThrowerKill killFirstThrower(uint32_t seed) {
    Harness h({.seed = seed});
    h.store().setInt(key::GunPower[6], 6);
    HeroIndex = Hero::Hero2;
    GunIndex = Gun::Destroyer;
    SceneManager::OnLevel(2);
    h.step();
    BattleLayer& battle = *battleOf(h);
    SpriteList& throwers = battle.horde().list(ZombieKind::BallThrower);
    while (throwers.empty() && !battle.lost()) h.step();
    if (battle.lost()) return {};
    const eng::RefPtr<eng::Sprite> thrower = throwers.items().front();

    // The destroyer's main bullet leaves 45 units below the gun.
    const float wanted = thrower->position().y + 45;
    const int up = battle.hero().position().y < wanted ? 1 : -1;
    h.touchDown(kJoystickFinger, kKnob);
    h.touchMove(kJoystickFinger, {kKnob.x, kKnob.y + up * 30});
    while (std::fabs(battle.hero().position().y - wanted) > 4) h.step();
    h.touchUp(kJoystickFinger, kKnob);

    for (int i = 0; i < 60 * 20 && thrower->tag() >= 0 && !battle.lost(); ++i) {
        if (i % 27 == 0) h.tap(kFirePoint, kFireFinger);
        h.step();
    }
    if (thrower->tag() >= 0 || throwers.contains(thrower.get())) return {};
    const eng::Vec2 at = thrower->position();
    h.step(3);  // the death animation shows its first frames
    ThrowerKill kill{.death = deathShown(*thrower)};
    const float poolY = at.y - 45;
    switch (kill.death) {
        case 1:
            kill.poolRight = poolAt(h, "B_2.png", {at.x, poolY}) && !poolAt(h, "B_1.png", {at.x, poolY});
            break;
        case 2:
            kill.poolRight = poolAt(h, "B_1.png", {at.x - 10, poolY}) && !poolAt(h, "B_2.png", {at.x, poolY});
            break;
        case 3:
            kill.poolRight = poolAt(h, "B_1.png", {at.x, poolY}) && !poolAt(h, "B_2.png", {at.x, poolY});
            break;
        default:
            break;
    }
    return kill;
}

TEST(BloodPool, AKilledBallThrowerLeavesThePoolOfItsDeath) {
    bool sawFirst = false, sawOther = false;
    for (uint32_t seed = 1; seed <= 12 && !(sawFirst && sawOther); ++seed) {
        const ThrowerKill kill = killFirstThrower(seed);
        ASSERT_NE(kill.death, 0) << "seed " << seed << ": the thrower was not killed";
        EXPECT_TRUE(kill.poolRight) << "seed " << seed << ", death " << kill.death;
        (kill.death == 1 ? sawFirst : sawOther) = true;
    }
    // Both pictures have been seen under a thrower.
    EXPECT_TRUE(sawFirst);
    EXPECT_TRUE(sawOther);
}

}  // namespace
