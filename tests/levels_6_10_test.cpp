// Levels 6 to 10 played whole, by touches, and the rules they bring: the shooter zombie and its bullets,
// the walker, the mech hero with its twin guns, and the second boss.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "battle/battle_layer.hpp"
#include "battle/bosses/second_boss.hpp"
#include "battle/mech_hero.hpp"
#include "battle/names.hpp"
#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/star_database.hpp"
#include "common/tables.hpp"
#include "harness/harness.hpp"
#include "players/battle_touches.hpp"
#include "players/level_outcome.hpp"

namespace {

constexpr int kJoystickFinger = 0, kFireFinger = 1;

// Plays like someone watching the screen. It fires at the enemy nearest to the hero from the height where
// its weapon's bullets meet it, and steps out of the way of enemy bullets that are about to reach it.
class DodgingPlayer : public BattlePlayer {
  public:
    // `aimAbove`: how far above the target's y the hero stands so that its bullets meet the target.
    DodgingPlayer(Harness& h, float aimAbove) : BattlePlayer(h, 6), aimAbove_(aimAbove) {}

    bool aim() override {
        BattleLayer* battle = battleOf(h_);
        if (!battle || battle->won() || battle->lost()) return false;
        const float heroY = battle->hero().position().y;
        const eng::Sprite* target = nearestEnemy(*battle);
        float wanted = target ? std::clamp(target->position().y + aimAbove_, 100.0f, 640.0f) : heroY;
        for (const eng::Sprite* bullet : threats(*battle)) {
            // The heights at which the ball box would meet this bullet, with a margin: never walk into
            // them, and leave them by the nearer side.
            const float low = bullet->position().y - 62, high = bullet->position().y + 86;
            if (heroY > low && heroY < high) {
                const bool down = (heroY - low < high - heroY && low - 6 > 100) || high + 6 > 640;
                wanted = down ? low - 6 : high + 6;
            } else if (heroY >= high && wanted < high) {
                wanted = high + 6;
            } else if (heroY <= low && wanted > low) {
                wanted = low - 6;
            }
        }
        if (std::fabs(heroY - wanted) > 5) {
            // A touch whose end the game never saw (touch is off while the mech reloads) leaves the hero
            // standing; like a player, it then lifts its thumb and tries again.
            const bool up = heroY < wanted;
            const HeroControl& hero = battle->hero();
            if ((up ? hero.moveUp : hero.moveDown) != 1) stick_.release();
            stick_.hold(up ? Joystick::kUp : Joystick::kDown);
        } else {
            release();
            if (target && target->position().x < 1150) trigger_.pull();
        }
        return true;
    }

  private:
    // The enemy bullets in flight that are about to reach the hero's side of the field.
    static std::vector<const eng::Sprite*> threats(BattleLayer& battle) {
        std::vector<const eng::Sprite*> near;
        const float heroX = battle.hero().position().x;
        auto consider = [&](const SpriteList& list) {
            for (const auto& b : list.items()) {
                const float x = b->position().x;
                if (b->opacity() > 0 && x > heroX - 60 && x < heroX + 450) near.push_back(b.get());
            }
        };
        consider(battle.shooterFire().bullets());
        if (battle.boss() && battle.boss()->bullets()) consider(*battle.boss()->bullets());
        return near;
    }

    float aimAbove_;
};

// The destroyer's main bullet leaves 45 units below the gun; the twin guns' bullets 20 and 45 below the body.
constexpr float kDestroyerAim = 45, kTwinGunsAim = 32, kPistolAim = 33;

enum class Loadout { Destroyer, Mech, Pistol };

struct LevelCase {
    int level;
    int enemies;     // zombies and bosses sent
    int coinsOfAll;  // coins when every enemy is shot, each shooter by a main bullet
    int shooters;    // each pays 5 more when a second or third bullet kills it
    int questCoins;  // level quests paid at the first win with the destroyer
    Loadout loadout;
};

std::string nameOf(const LevelCase& c) {
    const char* loadout[] = {"Destroyer", "Mech", "Pistol"};
    return "Level" + std::to_string(c.level) + loadout[static_cast<int>(c.loadout)];
}

// The robot is bought in every case, so that a test can see who takes it away.
void chooseLoadout(Harness& h, Loadout loadout) {
    h.store().setInt(key::Coins, 1000);
    h.store().setBool(key::CommandoPurchase[6], true);
    if (loadout == Loadout::Mech) {
        HeroIndex = Hero::Mech;
        GunIndex = Gun::TwinGuns;
    } else if (loadout == Loadout::Pistol) {
        h.store().setInt(key::GunPower[2], 6);  // the pistol fully upgraded
        HeroIndex = Hero::Hero2;
        GunIndex = Gun::Pistol;
    } else {
        h.store().setInt(key::GunPower[6], 6);  // the destroyer fully upgraded
        HeroIndex = Hero::Hero2;
        GunIndex = Gun::Destroyer;
    }
}

float aimOf(Loadout loadout) {
    return loadout == Loadout::Mech ? kTwinGunsAim : loadout == Loadout::Pistol ? kPistolAim : kDestroyerAim;
}

class WholeLevel : public ::testing::TestWithParam<LevelCase> {
  protected:
    Harness h;
};

TEST_P(WholeLevel, SendsItsEnemiesAndIsWonByShootingThemAll) {
    const LevelCase c = GetParam();
    chooseLoadout(h, c.loadout);
    startLevel(h, c.level);
    DodgingPlayer(h, aimOf(c.loadout)).playToEnd(500);
    ASSERT_NO_FATAL_FAILURE(expectWonByKillingAll(h, battleOf(h), c.level, c.enemies));
    const int levelCoins = h.store().getInt(key::Level_Coin);
    const int extra = levelCoins - c.coinsOfAll;
    EXPECT_TRUE(extra >= 0 && extra <= 5 * c.shooters && extra % 5 == 0) << levelCoins;

    if (c.loadout == Loadout::Mech) {
        // The kills count towards the mech quest; the robot stays bought.
        EXPECT_EQ(h.store().getInt(key::MechCount), c.enemies);
        EXPECT_TRUE(h.store().getBool(key::CommandoPurchase[6]));
        EXPECT_EQ(h.store().getInt(key::Coins), 1000 + levelCoins + c.questCoins);
    } else {
        EXPECT_EQ(h.store().getInt(key::MechCount), 0);
        EXPECT_EQ(h.store().getInt(key::Coins), 1000 + levelCoins + c.questCoins);
    }
    h.seconds(2);
    EXPECT_EQ(StarDatabase::starsPerLevel()[c.level - 1], 3);
}

TEST_P(WholeLevel, IsLostWhenNobodyDefendsTheHero) {
    const LevelCase c = GetParam();
    chooseLoadout(h, c.loadout);
    BattleLayer& battle = startLevel(h, c.level);
    ASSERT_NO_FATAL_FAILURE(expectLostUndefended(h, battle, c.level, 400));
    if (c.loadout == Loadout::Mech) {
        // A lost robot has to be bought again; its kills still count.
        EXPECT_FALSE(h.store().getBool(key::CommandoPurchase[6]));
        EXPECT_EQ(h.store().getInt(key::MechCount), ZombieCount);
    } else {
        EXPECT_TRUE(h.store().getBool(key::CommandoPurchase[6]));
        EXPECT_EQ(h.store().getInt(key::MechCount), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, WholeLevel,
                         ::testing::Values(LevelCase{6, 84, 975, 9, 0, Loadout::Destroyer},
                                           LevelCase{6, 84, 975, 0, 400, Loadout::Pistol},
                                           LevelCase{7, 120, 1425, 18, 0, Loadout::Destroyer},
                                           LevelCase{8, 175, 1930, 0, 0, Loadout::Destroyer},
                                           LevelCase{8, 175, 1930, 0, 0, Loadout::Mech},
                                           LevelCase{9, 132, 1680, 48, 0, Loadout::Destroyer},
                                           LevelCase{9, 132, 1680, 48, 0, Loadout::Mech},
                                           LevelCase{10, 46, 945, 12, 250, Loadout::Destroyer},
                                           LevelCase{10, 46, 945, 12, 250, Loadout::Mech}),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace

namespace {

// Walks the hero with the joystick until it stands at the design height y (within one step).
void walkTo(Harness& h, BattleLayer& battle, float y) {
    const float from = battle.hero().position().y;
    if (std::fabs(from - y) <= 4) return;
    h.touchDown(kJoystickFinger, kKnob);
    h.touchMove(kJoystickFinger, {kKnob.x, kKnob.y + (y > from ? 30 : -30)});
    for (int i = 0; i < 600 && std::fabs(battle.hero().position().y - y) > 4; ++i) h.step();
    h.touchUp(kJoystickFinger, kKnob);
}

void stepUntil(Harness& h, const std::function<bool()>& done, int maxSteps = 60 * 60) {
    for (int i = 0; i < maxSteps && !done(); ++i) h.step();
}

eng::Sprite* first(BattleLayer& battle, ZombieKind kind) {
    const SpriteList& list = battle.horde().list(kind);
    return list.empty() ? nullptr : list.items().front().get();
}

// A shooter fires exactly five shots, when it first stands at or left of x 900, 750, 600, 450 and 300,
// counting them in its opacity; each bullet that reaches the hero costs one bite, once.
TEST(Shooter, FiresFiveShotsAtFixedPointsAndEachBulletHurtsOnce) {
    Harness h;
    HeroIndex = Hero::Hero1;  // a bite costs 8.5
    GunIndex = Gun::Pistol;
    BattleLayer& battle = startLevel(h, 6);
    stepUntil(h, [&] { return first(battle, ZombieKind::Shooter) != nullptr; });
    eng::Sprite* shooter = first(battle, ZombieKind::Shooter);
    ASSERT_NE(shooter, nullptr);
    walkTo(h, battle, shooter->position().y);  // the bullets rise to about the shooter's height

    std::vector<float> shotAt;
    int opacity = shooter->opacity();
    EXPECT_EQ(opacity, 255);
    stepUntil(h, [&] {
        if (shooter->opacity() != opacity) {
            opacity = shooter->opacity();
            shotAt.push_back(shooter->position().x);
        }
        return opacity == 250;
    });
    const float thresholds[] = {900, 750, 600, 450, 300};
    ASSERT_EQ(shotAt.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_LE(shotAt[i], thresholds[i]);
        EXPECT_GT(shotAt[i], thresholds[i] - 3);  // the first tick at or past the point
    }
    // The last bullet arrives before the shooter escapes at x 50.
    stepUntil(h, [&] { return battle.shooterFire().bullets().empty(); });
    EXPECT_FLOAT_EQ(battle.hud().health(), 100 - 5 * 8.5f);
    h.seconds(0.5);
    EXPECT_FLOAT_EQ(battle.hud().health(), 100 - 5 * 8.5f);
    EXPECT_EQ(shooter->opacity(), 250);
}

struct ShooterKill {
    Gun gun;
    int upgrade;
    float aimAbove;
    int coins;
    const char* reward;
    bool pool;
};

class ShooterKills : public ::testing::TestWithParam<ShooterKill> {};

// A shooter pays by what killed it: a main bullet 15 and no blood pool, the destroyer's last bullet 20
// and a pool.
TEST_P(ShooterKills, PayByTheBulletThatKills) {
    const ShooterKill c = GetParam();
    Harness h;
    h.store().setInt(key::GunPower[weaponRow(c.gun).card], c.upgrade);
    HeroIndex = Hero::Hero2;
    GunIndex = c.gun;
    BattleLayer& battle = startLevel(h, 6);
    stepUntil(h, [&] { return first(battle, ZombieKind::Shooter) != nullptr; });
    eng::Sprite* shooter = first(battle, ZombieKind::Shooter);
    ASSERT_NE(shooter, nullptr);
    walkTo(h, battle, shooter->position().y + c.aimAbove);
    stepUntil(h, [&] {
        if (shooter->position().x < 1000) h.tap(kFirePoint, kFireFinger);
        return shooter->tag() < 0;
    });
    ASSERT_EQ(shooter->tag(), -1);
    EXPECT_EQ(ZombieCount, 1);
    EXPECT_EQ(h.store().getInt(key::Level_Coin), c.coins);
    EXPECT_FALSE(h.sprites(c.reward).empty());
    EXPECT_EQ(h.sprites("B_2.png").size(), c.pool ? 1u : 0u);
    EXPECT_TRUE(h.sprites("B_1.png").empty());
}

INSTANTIATE_TEST_SUITE_P(Weapons, ShooterKills,
                         ::testing::Values(ShooterKill{Gun::Pistol, 6, 33, 15, "15_ipad.png", false},
                                           ShooterKill{Gun::Destroyer, 6, 45, 20, "20_ipad.png", true}),
                         [](const auto& info) {
                             return std::string(weaponRow(info.param.gun).name) == "pistol" ? "Pistol"
                                                                                            : "Destroyer";
                         });

// The pistol fully upgraded fires every 0.1 s in Level 6 and every 0.4 s in Level 7.
TEST(Pistol, FireDelayAtTheTopUpgradeIsLevel6sOwn) {
    for (auto [level, delay] : {std::pair{6, 0.1}, std::pair{7, 0.4}}) {
        Harness h;
        h.store().setInt(key::GunPower[2], 6);
        HeroIndex = Hero::Hero1;
        GunIndex = Gun::Pistol;
        BattleLayer& battle = startLevel(h, level);
        h.seconds(1);  // the set-up's own fire delay has run out
        h.tap(kFirePoint, kFireFinger);
        const size_t afterOne = battle.armoury().bullets[0].size();
        h.seconds(delay - 0.05);
        h.tap(kFirePoint, kFireFinger);
        EXPECT_EQ(battle.armoury().bullets[0].size(), afterOne) << "level " << level;
        h.seconds(0.1);
        h.tap(kFirePoint, kFireFinger);
        EXPECT_EQ(battle.armoury().bullets[0].size(), afterOne + 1) << "level " << level;
    }
}

// A walker walks through the hero without a bite and costs 17 when it gets past. In Level 7 it keeps the
// z it got against the hero walk sprite for the rest of its walk.
TEST(Walker, WalksThroughTheHeroAndCostsOnlyItsEscape) {
    Harness h;
    HeroIndex = Hero::Hero1;
    GunIndex = Gun::Pistol;
    BattleLayer& battle = startLevel(h, 7);
    stepUntil(h, [&] { return first(battle, ZombieKind::Walker) != nullptr; });
    eng::Sprite* walker = first(battle, ZombieKind::Walker);
    ASSERT_NE(walker, nullptr);
    walkTo(h, battle, walker->position().y + 40);  // above it: it passes in front of the hero
    stepUntil(h, [&] { return walker->position().x < 60; });
    EXPECT_EQ(battle.hud().health(), 100);
    EXPECT_EQ(walker->opacity(), 255);
    EXPECT_EQ(walker->zOrder(), 12);
    stepUntil(h, [&] { return walker->tag() < 0; });
    EXPECT_LE(walker->position().x, 50);
    EXPECT_FLOAT_EQ(battle.hud().health(), 100 - 17);
    EXPECT_EQ(walker->zOrder(), 12);
}

// From Level 8 on a walker that has left the hero walks on at its lane z.
TEST(Walker, TakesItsLaneZBackFromLevel9On) {
    Harness h;
    HeroIndex = Hero::Hero1;
    GunIndex = Gun::Pistol;
    BattleLayer& battle = startLevel(h, 9);
    // Out into the field, so that the walker leaves the hero well before the left edge.
    h.touchDown(kJoystickFinger, kKnob);
    h.touchMove(kJoystickFinger, {kKnob.x + 30, kKnob.y});
    stepUntil(h, [&] { return battle.hero().position().x >= 400; });
    h.touchUp(kJoystickFinger, kKnob);
    stepUntil(h, [&] { return first(battle, ZombieKind::Walker) != nullptr; });
    eng::Sprite* walker = first(battle, ZombieKind::Walker);
    ASSERT_NE(walker, nullptr);
    const int laneZ = walker->zOrder();
    walkTo(h, battle, walker->position().y + 40);
    stepUntil(h, [&] { return walker->position().x < 450; });
    EXPECT_EQ(walker->zOrder(), 12);  // in front of the hero while they meet
    stepUntil(h, [&] { return walker->position().x < 150; });
    EXPECT_EQ(walker->zOrder(), laneZ);
}

// Level 8 alone: a basic zombie that gets past costs one bite (8.5 for hero 1), not 17.
TEST(Level8, ABasicZombiesEscapeCostsOneBite) {
    Harness h;
    HeroIndex = Hero::Hero1;
    GunIndex = Gun::Pistol;
    BattleLayer& battle = startLevel(h, 8);
    stepUntil(h, [&] { return first(battle, ZombieKind::Basic) != nullptr; });
    eng::Sprite* zombie = first(battle, ZombieKind::Basic);
    // Stand clear of its lane so that it walks by without a bite.
    walkTo(h, battle, zombie->position().y > 400 ? 150 : 620);
    stepUntil(
        h, [&] { return zombie->tag() < 0; }, 40 * 60);
    ASSERT_EQ(zombie->tag(), -1);
    EXPECT_FLOAT_EQ(battle.hud().health(), 100 - 8.5f);
}

class MechHeroTest : public ::testing::Test {
  protected:
    BattleLayer& start(int level) {
        chooseLoadout(h, Loadout::Mech);
        BattleLayer& battle = startLevel(h, level);
        mech = dynamic_cast<MechHero*>(&battle.hero());
        return battle;
    }
    Harness h;
    MechHero* mech = nullptr;
};

// Every tap fires both guns, with no fire delay: the left gun into the main list, the right gun into the
// second; their heights swap when the mech turns round. 25 taps empty the clip.
TEST_F(MechHeroTest, TwinGunsFireOnEveryTapAndSwapHeightsWithTheFacing) {
    BattleLayer& battle = start(8);
    ASSERT_NE(mech, nullptr);
    EXPECT_TRUE(h.sprites("H_7_B_1.png").empty());  // no idle body
    EXPECT_EQ(mech->gun()->parent(), mech->walk());
    EXPECT_EQ(mech->rightGun()->parent(), mech->walk());
    auto& bullets = battle.armoury().bullets;
    const eng::Vec2 body = mech->position();
    h.tap(kFirePoint, kFireFinger);
    h.tap(kFirePoint, kFireFinger);  // the very next touch fires too
    ASSERT_EQ(bullets[0].size(), 2u);
    ASSERT_EQ(bullets[1].size(), 2u);
    EXPECT_FLOAT_EQ(bullets[0].items()[0]->position().y, body.y - 20);
    EXPECT_FLOAT_EQ(bullets[1].items()[0]->position().y, body.y - 45);
    EXPECT_EQ(h.timesPlayed(sound::Shot2), 2);

    h.touchDown(kJoystickFinger, kKnob);  // turn left
    h.touchMove(kJoystickFinger, {kKnob.x - 30, kKnob.y});
    h.touchUp(kJoystickFinger, kKnob);
    h.tap(kFirePoint, kFireFinger);
    EXPECT_FLOAT_EQ(bullets[0].items().back()->position().y, mech->position().y - 45);
    EXPECT_FLOAT_EQ(bullets[1].items().back()->position().y, mech->position().y - 20);
    EXPECT_LT(bullets[0].items().back()->position().x, mech->position().x);

    for (int i = 3; i < 25; ++i) h.tap(kFirePoint, kFireFinger);
    EXPECT_FLOAT_EQ(battle.hud().ammo(), 0);
}

// An empty clip reloads in one second with every touch off; then touches and ammo come back.
TEST_F(MechHeroTest, ReloadsInASecondWithTouchOff) {
    BattleLayer& battle = start(9);
    for (int i = 0; i < 25; ++i) h.tap(kFirePoint, kFireFinger);
    h.step();  // the attack tick starts the reload
    EXPECT_TRUE(GunReloadIndex);
    EXPECT_TRUE(h.played(sound::Reload));
    EXPECT_EQ(h.timesPlayed(sound::Shot2), 25);
    h.tap(kFirePoint, kFireFinger);
    h.seconds(0.9);
    h.tap(kFirePoint, kFireFinger);
    EXPECT_EQ(h.timesPlayed(sound::Shot2), 25);
    h.seconds(0.15);
    EXPECT_FALSE(GunReloadIndex);
    EXPECT_FLOAT_EQ(battle.hud().ammo(), 100);
    h.tap(kFirePoint, kFireFinger);
    EXPECT_EQ(h.timesPlayed(sound::Shot2), 26);
}

// The reload's end used to turn touch on again under the defeat popup; once the level has ended it does
// nothing.
TEST_F(MechHeroTest, AReloadEndingUnderTheDefeatPopupLeavesTouchOff) {
    BattleLayer& battle = start(9);
    for (int i = 0; i < 25; ++i) h.tap(kFirePoint, kFireFinger);
    battle.hud().setHealth(0.5f);  // what a bullet would leave
    h.step();                      // the same tick starts the reload and loses the level
    ASSERT_TRUE(GunReloadIndex);
    ASSERT_TRUE(battle.lost());
    h.seconds(1.1);  // the reload has ended, the defeat has paused the game
    EXPECT_FALSE(GunReloadIndex);
    h.tap(kFirePoint, kFireFinger);
    EXPECT_EQ(h.timesPlayed(sound::Shot2), 25);
}

// A lost mech has to be bought again; its kills count towards the mech quest, which pays 200 at 600.
TEST_F(MechHeroTest, ADefeatTakesThePurchaseAwayAndCountsTheKills) {
    h.store().setInt(key::MechCount, 599);
    BattleLayer& battle = start(8);
    stepUntil(h, [&] { return first(battle, ZombieKind::Basic) != nullptr; });
    eng::Sprite* zombie = first(battle, ZombieKind::Basic);
    walkTo(h, battle, zombie->position().y + 32);
    stepUntil(h, [&] {
        if (zombie->position().x < 1000) h.tap(kFirePoint, kFireFinger);
        return ZombieCount == 1;
    });
    const int coins = h.store().getInt(key::Coins);
    walkTo(h, battle, zombie->position().y > 400 ? 150 : 620);
    stepUntil(
        h, [&] { return battle.lost(); }, 400 * 60);
    ASSERT_TRUE(battle.lost());
    EXPECT_FALSE(h.store().getBool(key::CommandoPurchase[6]));
    EXPECT_EQ(h.store().getInt(key::MechCount), 599 + ZombieCount);
    EXPECT_TRUE(h.store().getBool(key::Mech));
    EXPECT_EQ(h.store().getInt(key::Coins), coins + 200);
    EXPECT_EQ(mech->walk()->rotation(), -90);
}

}  // namespace

namespace {

SecondBoss* secondBoss(BattleLayer& battle) {
    return dynamic_cast<SecondBoss*>(battle.boss());
}

// The boss enters at once, and its first patrol step, 2 s after its entry, starts the attack tick: until
// then nothing can lose the level. The first burst comes from the middle band right after.
TEST(SecondBossTest, EntersAtOnceAndItsFirstPatrolStepStartsTheAttackTick) {
    Harness h;
    HeroIndex = Hero::Hero1;
    GunIndex = Gun::Pistol;
    BattleLayer& battle = startLevel(h, 10);
    SecondBoss* boss = secondBoss(battle);
    ASSERT_NE(boss, nullptr);
    h.step();
    ASSERT_NE(boss->body(), nullptr);
    EXPECT_EQ(boss->body()->tag(), 50);  // the pistol's value for the second boss
    battle.hud().setHealth(0.5f);        // what a late hit would leave
    h.seconds(1.9);
    EXPECT_FALSE(battle.lost());
    EXPECT_FLOAT_EQ(boss->body()->position().x, 900);
    EXPECT_TRUE(boss->bullets()->empty());
    h.seconds(0.2);
    EXPECT_TRUE(battle.lost());
    ASSERT_EQ(boss->bullets()->size(), 5u);                // the first burst, in the middle band
    EXPECT_EQ(boss->bullets()->items()[4]->opacity(), 0);  // waiting at the muzzle
}

// The bullets of a burst wait, invisible, at the muzzle until their turn, and they hurt a hero who walks
// into them there: 16.66 each, whatever the hero.
TEST(SecondBossTest, BulletsWaitingAtTheMuzzleHurt) {
    Harness h;
    HeroIndex = Hero::Hero2;
    GunIndex = Gun::Pistol;
    BattleLayer& battle = startLevel(h, 10);
    walkTo(h, battle, 450);  // clear of the bullets' line at y 344
    h.touchDown(kJoystickFinger, kKnob);
    h.touchMove(kJoystickFinger, {kKnob.x + 30, kKnob.y});
    stepUntil(h, [&] { return battle.hero().position().x >= 770; });
    h.touchUp(kJoystickFinger, kKnob);
    SecondBoss* boss = secondBoss(battle);
    ASSERT_EQ(boss->bullets()->size(), 5u);
    int waiting = 0;
    for (const auto& bullet : boss->bullets()->items()) waiting += bullet->opacity() == 0;
    ASSERT_GE(waiting, 2);
    EXPECT_EQ(battle.hud().health(), 100);
    walkTo(h, battle, 357);  // the ball box on the muzzle
    EXPECT_NEAR(battle.hud().health(), 100 - waiting * 16.66f, 0.01);
}

// The mech shoots the boss down during a burst: it dies once and pays 300 once, although both bullets
// of the last tap reach it; the bullets it had not fired yet still fly, and the burst's later steps leave
// the dead boss and its flash alone.
TEST(SecondBossTest, IsKilledAndPaidOnceAndItsLastBurstFliesOn) {
    Harness h;
    chooseLoadout(h, Loadout::Mech);
    BattleLayer& battle = startLevel(h, 10);
    SecondBoss* boss = secondBoss(battle);
    int holding = 0;
    auto aimAndFire = [&](bool fire) {
        eng::Sprite* body = boss->body();
        const float wanted = body->position().y + 40;
        const float heroY = battle.hero().position().y;
        const int want = std::fabs(heroY - wanted) > 4 ? (heroY < wanted ? 1 : -1) : 0;
        if (want != holding) {
            if (holding) h.touchUp(kJoystickFinger, kKnob);
            if (want) {
                h.touchDown(kJoystickFinger, kKnob);
                h.touchMove(kJoystickFinger, {kKnob.x, kKnob.y + want * 30});
            }
            holding = want;
        }
        if (!want && fire && body->position().x < 1000) h.tap(kFirePoint, kFireFinger);
        h.step();
    };
    // Wear it down to a few hits while it patrols, then finish it in its second burst.
    stepUntil(h, [&] { return boss->body() != nullptr; });
    for (int i = 0; i < 30 * 60 && boss->body()->tag() > 6; ++i) aimAndFire(true);
    ASSERT_LE(boss->body()->tag(), 6);
    // Wait for the next burst to start: five new bullets, four or five of them still at the muzzle.
    auto waiting = [&] {
        int count = 0;
        for (const auto& b : boss->bullets()->items()) count += b->opacity() == 0;
        return count;
    };
    stepUntil(h, [&] { return waiting() == 0; });
    for (int i = 0; i < 30 * 60 && waiting() < 4; ++i) aimAndFire(false);
    std::vector<eng::RefPtr<eng::Sprite>> unfired;
    for (const auto& b : boss->bullets()->items()) {
        if (b->opacity() == 0) unfired.push_back(b);
    }
    ASSERT_FALSE(unfired.empty());
    int coinsBefore = 0;
    for (int i = 0; i < 10 * 60 && boss->body(); ++i) {
        coinsBefore = battle.levelCoins;
        aimAndFire(true);
    }
    ASSERT_EQ(boss->body(), nullptr);
    EXPECT_TRUE(boss->dead());
    EXPECT_EQ(battle.levelCoins - coinsBefore, 300);
    EXPECT_FALSE(h.sprites("300_ipad.png").empty());
    // Its death frames play to the end: no gun frame of the burst shows on it any more.
    for (int i = 0; i < 7 * 60; ++i) {
        h.step();
        for (int frame = 1; frame <= 4; ++frame) {
            ASSERT_TRUE(h.sprites(pictureName("Boss_2_Gun_Shoot_%d.png", frame)).empty());
        }
    }
    EXPECT_EQ(h.timesPlayed(sound::BossDeath), 1);
    EXPECT_TRUE(h.sprites("Boss_2_Run_1.png").empty());
    for (const auto& bullet : unfired) {
        EXPECT_EQ(bullet->opacity(), 255);     // launched after the boss had died
        EXPECT_EQ(bullet->parent(), nullptr);  // and its flight is over
    }
    EXPECT_TRUE(boss->bullets()->empty());
}

}  // namespace
