// Rules of Levels 11 to 15 that a whole play does not show on its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_layer.hpp"
#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "harness/harness.hpp"
#include "players/battle_touches.hpp"

namespace {

// Holds the joystick in one direction for a few steps, then lets go.
void walk(Harness& h, eng::Vec2 push, int steps) {
    h.touchDown(0, kKnob);
    h.touchMove(0, {kKnob.x + push.x, kKnob.y + push.y});
    for (int i = 0; i < steps; ++i) h.step();
    h.touchUp(0, kKnob);
    h.step();
}

struct LeadCase {
    int level;
    float lead;  // design units the gun and both hit boxes stand ahead of the body after a step
};

class HeroParts : public ::testing::TestWithParam<LeadCase> {};

// From Level 12 on, the hero's gun and both hit boxes are placed from the body's new point and step once
// more, so they stand one step ahead of the body in the direction of its last step; in Level 11 they stay
// level with it. The same holds for the mech hero's hit boxes (its guns ride on its body).
TEST_P(HeroParts, LeadTheBodyByOneStepFromLevelTwelveOn) {
    const LeadCase c = GetParam();
    for (Hero hero : {Hero::Hero2, Hero::Mech}) {
        Harness h;
        h.store().setBool(key::CommandoPurchase[6], true);
        HeroIndex = hero;
        GunIndex = hero == Hero::Mech ? Gun::TwinGuns : Gun::Destroyer;
        SceneManager::OnLevel(c.level);
        h.step();
        BattleLayer& battle = *battleOf(h);
        HeroControl& parts = battle.hero();
        auto offsets = [&] {
            const eng::Vec2 body = parts.walk()->position();
            std::vector<eng::Vec2> away = {parts.hitBox()->position() - body,
                                           parts.ballHitBox()->position() - body - eng::Vec2{0, -13}};
            if (hero != Hero::Mech) away.push_back(parts.gun()->position() - body);
            return away;
        };

        walk(h, {30, 0}, 10);  // right
        ASSERT_GT(parts.position().x, 100);
        for (eng::Vec2 away : offsets())
            EXPECT_EQ(away, (eng::Vec2{c.lead, 0})) << "right, mech " << (hero == Hero::Mech);
        walk(h, {0, 30}, 10);  // then up: the lead turns with the step
        for (eng::Vec2 away : offsets())
            EXPECT_EQ(away, (eng::Vec2{0, c.lead})) << "up, mech " << (hero == Hero::Mech);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, HeroParts,
                         ::testing::Values(LeadCase{11, 0}, LeadCase{12, 4}, LeadCase{13, 4}, LeadCase{14, 4},
                                           LeadCase{15, 4}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });

}  // namespace
