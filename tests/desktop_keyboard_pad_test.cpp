// The desktop's keyboard stand-in for the two fingers of a battle, through the same touch path as real
// fingers: held keys must keep their effect although the battle ends its touches wholesale, and nothing may
// stay pressed once its key is up.

#include <gtest/gtest.h>

#include "battle/battle_layer.hpp"
#include "common/game_state.hpp"
#include "common/scene_manager.hpp"
#include "harness/harness.hpp"
#include "platform/desktop/keyboard_pad.hpp"
#include "players/battle_touches.hpp"

namespace {

using Key = KeyboardPad::Key;

// Level 2 with the chosen weapon, started as the shop's play button starts it.
BattleLayer& startLevel(Harness& h, Gun gun) {
    HeroIndex = Hero::Hero1;
    GunIndex = gun;
    SceneManager::OnLevel(2);
    h.step(2);
    BattleLayer* battle = battleOf(h);
    EXPECT_NE(battle, nullptr);
    return *battle;
}

void press(KeyboardPad& pad, Harness& h, Key key, bool down) {
    pad.key(key, down);
    pad.update();
    h.step();
}

TEST(KeyboardPad, GivesNoTouchesOutsideABattle) {
    Harness h;
    ASSERT_EQ(eng::Director::get().virtualPad(), nullptr);  // the main menu
    KeyboardPad pad;
    press(pad, h, Key::Fire, true);
    press(pad, h, Key::Right, true);
    EXPECT_EQ(eng::Director::get().virtualPad(), nullptr);
}

TEST(KeyboardPad, HeldDirectionKeepsTheHeroWalkingThroughShots) {
    Harness h;
    BattleLayer& battle = startLevel(h, Gun::Pistol);
    ASSERT_NE(eng::Director::get().virtualPad(), nullptr);
    KeyboardPad pad;

    const float startX = battle.hero().position().x;
    press(pad, h, Key::Right, true);
    h.seconds(0.25);
    const float walked = battle.hero().position().x;
    EXPECT_GT(walked, startX);

    // Shots end every touch; the held arrow must win its finger back.
    for (int shot = 0; shot < 3; ++shot) {
        press(pad, h, Key::Fire, true);
        press(pad, h, Key::Fire, false);
        h.seconds(0.2);
    }
    EXPECT_GT(battle.hero().position().x, walked);

    press(pad, h, Key::Right, false);
    h.step(2);
    const float stopped = battle.hero().position().x;
    h.seconds(0.5);
    EXPECT_EQ(battle.hero().position().x, stopped) << "the hero walked on after the key was up";
}

TEST(KeyboardPad, HeldSpaceKeepsTheSawCuttingWhileDirectionsChange) {
    Harness h;
    BattleLayer& battle = startLevel(h, Gun::Saw);
    KeyboardPad pad;

    press(pad, h, Key::Fire, true);
    EXPECT_EQ(battle.hero().sawCutting, 1);
    for (Key direction : {Key::Up, Key::Left, Key::Down}) {
        press(pad, h, direction, true);
        h.seconds(0.2);
        press(pad, h, direction, false);
        h.step();
        EXPECT_EQ(battle.hero().sawCutting, 1) << "the saw stopped while Space was held";
    }

    press(pad, h, Key::Fire, false);
    h.step(2);
    EXPECT_EQ(battle.hero().sawCutting, 0) << "the saw kept cutting after Space was up";
}

// Cancelled (a message came over the battle), the stand-in fingers are taken from the battle at once: the
// hero stops and the saw with him, though the keys are still held, and they stay so when those keys go up;
// a key pressed anew counts again.
TEST(KeyboardPad, CancelledTheHeroAndTheSawStopUntilAKeyIsPressedAnew) {
    Harness h;
    BattleLayer& battle = startLevel(h, Gun::Saw);
    KeyboardPad pad;
    press(pad, h, Key::Fire, true);
    press(pad, h, Key::Right, true);
    h.seconds(0.25);
    ASSERT_EQ(battle.hero().sawCutting, 1);
    ASSERT_EQ(battle.hero().moveRight, 1);

    pad.cancel();
    h.step(2);
    const float stopped = battle.hero().position().x;
    EXPECT_EQ(battle.hero().sawCutting, 0);
    EXPECT_EQ(battle.hero().moveRight, 0);
    pad.update();  // with the keys still down, as the host brings the pad in line after each frame
    h.seconds(0.5);
    press(pad, h, Key::Right, false);
    press(pad, h, Key::Fire, false);
    h.seconds(0.25);
    EXPECT_EQ(battle.hero().position().x, stopped) << "the hero walked on after the cancel";
    EXPECT_EQ(battle.hero().sawCutting, 0);

    press(pad, h, Key::Right, true);
    h.seconds(0.25);
    EXPECT_GT(battle.hero().position().x, stopped);
}

}  // namespace
