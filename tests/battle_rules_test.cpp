// Rules of the shared battle that a whole play does not show on its own.

#include <gtest/gtest.h>

#include "battle/battle_layer.hpp"
#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "harness/harness.hpp"
#include "platform/desktop/keyboard_pad.hpp"
#include "players/battle_touches.hpp"

namespace {

BattleLayer& start(Harness& h, int level, Gun gun) {
    HeroIndex = Hero::Hero1;
    GunIndex = gun;
    SceneManager::OnLevel(level);
    h.step();
    return *battleOf(h);
}

// A fallen hero lies where it stood, whole in the window even at the street's left end: in its own killed
// pose, or for the mech tipped over; Level 1 tips its standing pictures over about their corner.
TEST(Defeat, TheFallenHeroLiesWholeInTheWindowWhereItStood) {
    struct Case {
        int level;
        Hero hero;
        bool walksToTheLeftEnd;
    };
    for (const Case& c : {Case{2, Hero::Hero1, false}, Case{2, Hero::Hero3, true},
                          Case{9, Hero::Hero2, false}, Case{14, Hero::Hero4, true}}) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << ", hero " << static_cast<int>(c.hero));
        Harness h;
        HeroIndex = c.hero;
        GunIndex = Gun::Pistol;
        SceneManager::OnLevel(c.level);
        h.step();
        BattleLayer& battle = *battleOf(h);
        if (c.walksToTheLeftEnd) {
            h.touchDown(0, kKnob);
            h.touchMove(0, {kKnob.x - 30, kKnob.y});
            h.seconds(3);
            h.touchUp(0, kKnob);
        }
        const eng::Vec2 spot = battle.hero().position();
        battle.hud().setHealth(0);
        h.step(2);
        ASSERT_TRUE(battle.lost());

        const HeroControl& hero = battle.hero();
        for (eng::Sprite* standing : {hero.idle(), hero.walk(), hero.gun()})
            EXPECT_FALSE(standing->isVisible());
        eng::Sprite* killed = hero.killed();
        EXPECT_TRUE(killed->isVisible());
        EXPECT_EQ(killed->texture()->name(),
                  "H_" + std::to_string(static_cast<int>(c.hero)) + "_Killed_1.png");
        EXPECT_EQ(killed->rotation(), 0);
        const eng::Rect body = killed->boundingBox();
        EXPECT_GE(body.origin.x, 0);
        EXPECT_LE(body.maxX(), 1024);
        EXPECT_GE(body.origin.y, 0);
        EXPECT_TRUE(body.containsPoint(spot)) << spot.x << ", " << spot.y;
    }

    // The mech has no killed pose: it tips over as the first level's hero does, but lies where it stood.
    for (bool walksToTheLeftEnd : {false, true}) {
        SCOPED_TRACE(walksToTheLeftEnd ? "the mech at the left end" : "the mech at the start point");
        Harness h;
        h.store().setBool(key::CommandoPurchase[6], true);
        HeroIndex = Hero::Mech;
        GunIndex = Gun::TwinGuns;
        SceneManager::OnLevel(8);
        h.step();
        BattleLayer& battle = *battleOf(h);
        if (walksToTheLeftEnd) {
            h.touchDown(0, kKnob);
            h.touchMove(0, {kKnob.x - 30, kKnob.y});
            h.seconds(3);
            h.touchUp(0, kKnob);
        }
        const eng::Rect standing = battle.hero().walk()->boundingBox();
        battle.hud().setHealth(0);
        h.step(2);
        ASSERT_TRUE(battle.lost());
        eng::Sprite* mech = battle.hero().walk();
        EXPECT_EQ(mech->rotation(), -90);
        const eng::Rect body = mech->boundingBox();
        EXPECT_GE(body.origin.x, 0);
        EXPECT_LE(body.maxX(), 1024);
        EXPECT_GE(body.origin.y, 0);
        EXPECT_GT(body.size.width, body.size.height);  // lying
        EXPECT_LE(body.origin.x, standing.midX());
        EXPECT_GE(body.maxX(), standing.midX());
    }

    Harness h;
    BattleLayer& first = start(h, 1, Gun::Pistol);
    first.hud().setHealth(0);
    h.step(2);
    ASSERT_TRUE(first.lost());
    EXPECT_TRUE(first.hero().idle()->isVisible());
    EXPECT_EQ(first.hero().idle()->rotation(), -90);
    EXPECT_FALSE(first.hero().killed()->isVisible());
}

// A hero that falls while the joystick or an arrow key is held lies still where it fell until the game
// pauses a second later, and from Level 2 on its picture stays whole in the window.
TEST(Defeat, AHeroFallenMidWalkLiesStillWhereItFell) {
    using Key = KeyboardPad::Key;
    struct Case {
        const char* what;
        int level;
        Hero hero;
        eng::Vec2 push;
        double walkSeconds;
        bool byRightArrowKey = false;  // the keyboard's stand-in finger instead of a touch
    };
    const Case cases[] = {{"walking right from the start", 2, Hero::Hero1, Joystick::kRight, 0.2},
                          {"near the right end", 2, Hero::Hero1, Joystick::kRight, 3},
                          {"walking left", 13, Hero::Hero3, Joystick::kLeft, 0.2},
                          {"walking up", 5, Hero::Hero2, Joystick::kUp, 0.5},
                          {"an arrow key held right", 2, Hero::Hero4, Joystick::kRight, 0.5, true},
                          {"the mech walking right", 8, Hero::Mech, Joystick::kRight, 0.2},
                          {"the mech walking left", 11, Hero::Mech, Joystick::kLeft, 0.2},
                          {"the first level's hero tipped over", 1, Hero::Hero1, Joystick::kRight, 0.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        const bool mech = c.hero == Hero::Mech;
        if (mech) h.store().setBool(key::CommandoPurchase[6], true);
        HeroIndex = c.hero;
        GunIndex = mech ? Gun::TwinGuns : Gun::Pistol;
        SceneManager::OnLevel(c.level);
        h.step();
        BattleLayer& battle = *battleOf(h);
        KeyboardPad pad;
        if (c.byRightArrowKey) {
            pad.key(Key::Right, true);
            pad.update();
        } else {
            h.touchDown(0, kKnob);
            h.touchMove(0, kKnob + c.push);
        }
        h.seconds(c.walkSeconds);
        const eng::Vec2 walked = battle.hero().position();
        ASSERT_NE(walked, (eng::Vec2{100, 350})) << "the hero did not walk";

        battle.hud().setHealth(0);
        h.step();
        ASSERT_TRUE(battle.lost());
        const HeroControl& hero = battle.hero();
        eng::Sprite* body = mech || c.level == 1 ? hero.walk() : hero.killed();
        const eng::Rect fell = body->boundingBox();
        for (int step = 0; step < 90; ++step) {
            if (c.byRightArrowKey) pad.update();
            h.step();
        }
        EXPECT_TRUE(eng::Director::get().isPaused());
        const eng::Rect lies = body->boundingBox();
        EXPECT_EQ(lies.origin, fell.origin) << "fell at " << fell.origin.x << ", " << fell.origin.y
                                            << "; lies at " << lies.origin.x << ", " << lies.origin.y;
        if (c.level == 1) continue;  // Level 1 tips over about the body's corner, which may leave the window
        EXPECT_GE(lies.origin.x, 0);
        EXPECT_LE(lies.maxX(), 1024);
        EXPECT_GE(lies.origin.y, 0);
        EXPECT_LE(lies.maxY(), 768);
        EXPECT_LE(lies.origin.x, walked.x);
        EXPECT_GE(lies.maxX(), walked.x);
    }
}

// A bullet that hits nothing leaves its list when its flight ends: it cannot kill a zombie that enters
// where it came to rest, and the lists do not grow.
TEST(Bullets, AMissLeavesItsListWhenItsFlightEnds) {
    Harness h;
    BattleLayer& battle = start(h, 4, Gun::Destroyer);
    // From the left edge the bullets come to rest just where zombies enter.
    h.touchDown(0, kKnob);
    h.touchMove(0, {kKnob.x - 30, kKnob.y});
    h.seconds(0.6);
    h.touchUp(0, kKnob);
    h.touchDown(0, kKnob);  // face right again without a step
    h.touchMove(0, {kKnob.x + 30, kKnob.y});
    h.touchUp(0, kKnob);
    h.tap(kFirePoint);  // the first bomber comes 4 s after the start
    h.step();
    for (const SpriteList& list : battle.armoury().bullets) ASSERT_EQ(list.size(), 1u);
    h.seconds(1.1);
    for (const SpriteList& list : battle.armoury().bullets) EXPECT_TRUE(list.empty());
    h.seconds(3.2);
    const SpriteList& bombers = battle.horde().list(ZombieKind::Bomber);
    ASSERT_EQ(bombers.size(), 1u);
    EXPECT_EQ(bombers.items().front()->tag(), static_cast<int>(Zom_7_Tag));  // untouched
    EXPECT_EQ(battle.levelCoins, 0);
}

// A fire touch still held when a level ended used to leave its mark for the next level, whose first
// release then kept the joystick held. Each level starts with a clean hand.
TEST(Touches, AFireTouchOfTheLastLevelDoesNotHoldTheJoystick) {
    Harness h;
    T_EndIndex = true;
    BattleLayer& battle = start(h, 2, Gun::Pistol);
    h.touchDown(0, kKnob);
    h.touchMove(0, {kKnob.x + 30, kKnob.y});
    h.seconds(0.5);
    const float walked = battle.hero().position().x;
    EXPECT_GT(walked, 100);
    h.touchUp(0, {kKnob.x + 30, kKnob.y});
    EXPECT_EQ(battle.hero().joystickActive, 0);
    EXPECT_EQ(battle.hero().knob()->position(), (eng::Vec2{150, 126}));
    h.seconds(0.5);
    EXPECT_EQ(battle.hero().position().x, walked);  // it stopped
}

// The saw cuts once per run of the hit tick, every 0.3 s, only while its touch is held; a zombie at the
// hero dies at the (value + 1)th cut and pays 10.
TEST(Saw, CutsEveryThirdOfASecondWhileHeld) {
    Harness h;
    h.store().setInt(key::GunPower[1], 6);  // value 3: four cuts
    BattleLayer& battle = start(h, 1, Gun::Saw);
    // Wait for the first zombie to reach the hero's lane or pass it by; stand on its lane.
    h.seconds(2.1);
    SpriteList& zombies = battle.horde().list(ZombieKind::Basic);
    ASSERT_EQ(zombies.size(), 1u);
    eng::Sprite* zombie = zombies.items().front().get();
    const float lane = zombie->position().y;
    h.touchDown(0, kKnob);
    h.touchMove(0, {kKnob.x, kKnob.y + (lane > 350 ? 30 : -30)});
    while (std::abs(battle.hero().position().y - lane) > 4) h.step();
    h.touchUp(0, kKnob);
    while (!zombie->boundingBox().intersectsRect(battle.hero().hitBox()->boundingBox())) h.step();
    h.touchDown(1, kFirePoint);  // the saw starts
    EXPECT_EQ(battle.hero().sawCutting, 1);
    // The hit tick runs every 0.3 s (18 steps) from the level's start and cuts once a run, so the cuts are
    // found by watching the zombie's hit points step by step: the first comes within 18 steps of the saw
    // starting, each further one 18 steps after the one before.
    auto stepsToNextCut = [&] {
        const int before = zombie->tag();
        int steps = 0;
        while (zombie->tag() == before && steps < 60) {
            h.step();
            ++steps;
        }
        return steps;
    };
    EXPECT_LE(stepsToNextCut(), 18);
    EXPECT_EQ(zombie->tag(), 2);
    for (int hitPoints : {1, 0}) {
        EXPECT_EQ(stepsToNextCut(), 18);
        EXPECT_EQ(zombie->tag(), hitPoints);
    }
    // One step before the fourth cut the zombie still stands: in the horde, not counted, nothing paid.
    h.step(17);
    EXPECT_EQ(zombie->tag(), 0);
    EXPECT_TRUE(zombies.contains(zombie));
    EXPECT_EQ(ZombieCount, 0);
    EXPECT_EQ(battle.levelCoins, 0);
    // The fourth cut kills it.
    h.step();
    EXPECT_EQ(zombie->tag(), -1);
    EXPECT_FALSE(zombies.contains(zombie));
    EXPECT_EQ(ZombieCount, 1);
    EXPECT_EQ(battle.levelCoins, 10);
    h.touchUp(1, kFirePoint);
    EXPECT_EQ(battle.hero().sawCutting, 0);
}

}  // namespace
