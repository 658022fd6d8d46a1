// Levels 11 to 15 played whole, by touches, with an ordinary hero and with the mech, and the rules they
// bring: the volley zombie, the spawn log of Level 14 and the third boss.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/battle_layer.hpp"
#include "battle/bosses/third_boss.hpp"
#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/star_database.hpp"
#include "common/tables.hpp"
#include "engine/texture.hpp"
#include "harness/harness.hpp"
#include "players/battle_touches.hpp"
#include "players/level_outcome.hpp"

namespace {

constexpr int kJoystickFinger = 0, kFireFinger = 1;

// Plays like someone watching the screen. It waits a little way into the field and shoots the enemy
// nearest to the left edge from the height where its weapon's bullets meet it, turning after one that has
// got past; it steps out of the line of enemy bullets about to reach it (and of a boss's burst as soon as
// the boss stops to fire), and touches the joystick again when the hero walks on by itself after a touch
// the screen did not take (the mech's reload switches touch off for a second).
class FieldPlayer : public BattlePlayer {
  public:
    // `aimAbove`: how far above the target's y the hero stands so that its bullets meet the target;
    // `tapEvery`: steps between two fire taps; `homeX`: how far into the field it waits for the enemies.
    FieldPlayer(Harness& h, float aimAbove, int tapEvery = 6, float homeX = 250)
        : BattlePlayer(h, tapEvery), aimAbove_(aimAbove), homeX_(homeX) {}

    bool aim() override {
        BattleLayer* battle = battleOf(h_);
        if (!battle || battle->won() || battle->lost()) return false;
        HeroControl& hero = battle->hero();
        const eng::Vec2 at = hero.position();
        const bool walking = hero.moveRight || hero.moveLeft || hero.moveUp || hero.moveDown;
        if (walking != stick_.holding()) stick_.touchAgain();
        const eng::Sprite* target = nearestEnemy(*battle);
        float wanted = target ? std::clamp(target->position().y + aimAbove_, 100.0f, 640.0f) : at.y;
        if (const eng::Sprite* bullet = threat(*battle); bullet && dodgeSteps_ == 0) {
            // Out of its line, to whichever side is nearer and has room, for a moment.
            const float below = bullet->position().y - 85, above = bullet->position().y + 85;
            dodgeY_ = (std::fabs(at.y - below) < std::fabs(at.y - above) && below > 100) || above > 640
                          ? std::min(wanted, below)
                          : std::max(wanted, above);
            dodgeSteps_ = 45;
        }
        if (dodgeSteps_ > 0) {
            --dodgeSteps_;
            wanted = dodgeY_;
        }
        const float gap = target ? target->position().x - at.x : 1e9f;
        if (std::fabs(at.y - wanted) > 5) {
            stick_.hold(at.y < wanted ? Joystick::kUp : Joystick::kDown);
        } else if (gap < -60 && hero.facing != 1) {
            stick_.hold(Joystick::kLeft);  // turn after an enemy that has got past
        } else if ((gap > 0 && hero.facing != 2) || (gap > 250 && at.x < homeX_)) {
            stick_.hold(Joystick::kRight);  // face the enemies, from its place in the field
        } else {
            release();
            if (target && target->position().x < 1150) trigger_.pull();
        }
        return true;
    }

  private:
    // An enemy bullet in flight that will reach the hero's ball box within about half a second, or any
    // bullet of a boss's burst, from the moment the boss stops to fire.
    static const eng::Sprite* threat(BattleLayer& battle) {
        const eng::Vec2 hero = battle.hero().ballHitBox()->position();
        auto inLine = [&](const eng::Sprite* b) { return std::fabs(b->position().y - hero.y) < 70; };
        for (const SpriteList* list : {&battle.shooterFire().bullets(), &battle.volleyFire().bullets()}) {
            for (const auto& b : list->items()) {
                const float x = b->position().x;
                if (b->opacity() > 0 && x > hero.x - 40 && x < hero.x + 330 && inLine(b.get()))
                    return b.get();
            }
        }
        if (battle.boss() && battle.boss()->bullets()) {
            for (const auto& b : battle.boss()->bullets()->items()) {
                if (inLine(b.get())) return b.get();
            }
        }
        return nullptr;
    }

    float aimAbove_;
    float homeX_;
    float dodgeY_ = 0;
    int dodgeSteps_ = 0;
};

// The destroyer's main bullet leaves 45 units below the gun; the twin guns' bullets 20 and 45 below the body.
constexpr float kDestroyerAim = 45, kTwinGunsAim = 32;

enum class Loadout { Destroyer, Mech };

void chooseLoadout(Harness& h, Loadout loadout) {
    h.store().setInt(key::Coins, 1000);
    if (loadout == Loadout::Mech) {
        h.store().setBool(key::CommandoPurchase[6], true);
        HeroIndex = Hero::Mech;
        GunIndex = Gun::TwinGuns;
    } else {
        h.store().setInt(key::GunPower[6], 6);  // the destroyer fully upgraded
        HeroIndex = Hero::Hero2;
        GunIndex = Gun::Destroyer;
    }
}

struct LevelCase {
    int level;
    int enemies;     // zombies and bosses sent
    int coinsOfAll;  // coins when every enemy is shot, shooters and volley zombies by a main bullet
    int shooting;    // shooters and volley zombies: each pays 5 more to a second or third bullet
    int bombers;     // each pays nothing when it blasts instead of being shot
    int questCoins;  // level quests paid at the first win
    Loadout loadout;
    uint32_t seed = 1;
    float homeX = 250;  // where the player waits for the enemies
};

std::string nameOf(const LevelCase& c) {
    return "Level" + std::to_string(c.level) + (c.loadout == Loadout::Mech ? "Mech" : "Destroyer");
}

class LateLevel : public ::testing::TestWithParam<LevelCase> {
  protected:
    Harness h{{.seed = GetParam().seed}};
};

TEST_P(LateLevel, SendsItsEnemiesAndIsWonByShootingThemAll) {
    const LevelCase c = GetParam();
    chooseLoadout(h, c.loadout);
    startLevel(h, c.level);
    // The twin guns have no fire delay: the player taps as fast as it can.
    if (c.loadout == Loadout::Mech) {
        FieldPlayer(h, kTwinGunsAim, 2, c.homeX).playToEnd(600);
    } else {
        FieldPlayer(h, kDestroyerAim, 6, c.homeX).playToEnd(600);
    }
    // Nobody escaped: every enemy was killed (or blasted).
    ASSERT_NO_FATAL_FAILURE(expectWonByKillingAll(h, battleOf(h), c.level, c.enemies));
    const int levelCoins = h.store().getInt(key::Level_Coin);
    const int extra = levelCoins - c.coinsOfAll;
    EXPECT_TRUE(extra >= -10 * c.bombers && extra <= 5 * c.shooting && extra % 5 == 0) << levelCoins;
    EXPECT_EQ(h.store().getInt(key::Coins), 1000 + levelCoins + c.questCoins);
    if (c.loadout == Loadout::Mech) {
        // The kills count towards the mech quest; the robot stays bought.
        EXPECT_EQ(h.store().getInt(key::MechCount), c.enemies);
        EXPECT_TRUE(h.store().getBool(key::CommandoPurchase[6]));
    } else {
        EXPECT_EQ(h.store().getInt(key::MechCount), 0);
    }
    h.seconds(2);
    EXPECT_EQ(StarDatabase::starsPerLevel()[c.level - 1], 3);
}

TEST_P(LateLevel, IsLostWhenNobodyDefendsTheHero) {
    const LevelCase c = GetParam();
    chooseLoadout(h, c.loadout);
    BattleLayer& battle = startLevel(h, c.level);
    ASSERT_NO_FATAL_FAILURE(expectLostUndefended(h, battle, c.level, 400));
    EXPECT_LE(battle.hud().health(), 1);
    if (c.loadout == Loadout::Mech) {
        // A lost robot has to be bought again; its kills still count.
        EXPECT_FALSE(h.store().getBool(key::CommandoPurchase[6]));
        EXPECT_EQ(h.store().getInt(key::MechCount), ZombieCount);
    } else {
        EXPECT_EQ(h.store().getInt(key::MechCount), 0);
    }
}

// ---- The rules these levels bring ------------------------------------------------------------------

// Walks the hero by the joystick until its body stands at design height y (4 units a step).
void walkTo(Harness& h, BattleLayer& battle, float y) {
    const float from = battle.hero().position().y;
    if (std::fabs(from - y) < 4) return;
    h.touchDown(kJoystickFinger, kKnob);
    h.touchMove(kJoystickFinger, {kKnob.x, kKnob.y + (from < y ? 30.0f : -30.0f)});
    for (int i = 0; i < 200 && std::fabs(battle.hero().position().y - y) >= 4; ++i) h.step();
    h.touchUp(kJoystickFinger, kKnob);
}

eng::Sprite* first(SpriteList& list) {
    return list.empty() ? nullptr : list.items().front().get();
}

// The first volley zombie of Level 11 (3 s in) walks in alone: it fires its five volleys at design x 900,
// 750, 600, 450 and 300, counting them in its opacity, each of three level bullets 70, 40 and 10 units
// below it; each bullet that reaches the hero costs one bite.
TEST(VolleyZombie, FiresFiveVolleysOfThreeLevelBulletsEachCostingABite) {
    Harness h;
    HeroIndex = Hero::Hero2;
    GunIndex = Gun::Destroyer;
    BattleLayer& battle = startLevel(h, 11);
    SpriteList& volleys = battle.horde().list(ZombieKind::Volley);
    SpriteList& bullets = battle.volleyFire().bullets();

    std::vector<std::pair<int, float>> opacityAt;  // opacity after each volley, and x of the volley
    std::vector<eng::RefPtr<eng::Sprite>> made;
    std::vector<float> startY;
    eng::Sprite* zombie = nullptr;
    float laneY = 0;
    for (int i = 0; i < 14 * 60; ++i) {
        h.step();
        if (!zombie && (zombie = first(volleys))) laneY = zombie->position().y;
        if (zombie && (opacityAt.empty() || zombie->opacity() != opacityAt.back().first)) {
            opacityAt.emplace_back(zombie->opacity(), zombie->position().x);
        }
        for (const auto& b : bullets.items()) {
            if (std::find(made.begin(), made.end(), b) == made.end()) {
                made.push_back(b);
                startY.push_back(b->position().y);
            }
        }
    }
    ASSERT_NE(zombie, nullptr);
    ASSERT_EQ(opacityAt.size(), 6u);
    const float thresholds[] = {900, 750, 600, 450, 300};
    for (int v = 0; v < 5; ++v) {
        EXPECT_EQ(opacityAt[v + 1].first, 254 - v);
        EXPECT_LE(opacityAt[v + 1].second, thresholds[v]);
        EXPECT_GT(opacityAt[v + 1].second, thresholds[v] - 5);  // on the first tick past the line
    }
    ASSERT_EQ(made.size(), 15u);
    for (size_t k = 0; k < made.size(); ++k) {
        ASSERT_NE(made[k]->texture(), nullptr);
        EXPECT_EQ(made[k]->texture()->name(), "Bullet_Z4.png");
        EXPECT_FLOAT_EQ(startY[k], laneY - (k % 3 == 0 ? 70 : k % 3 == 1 ? 40 : 10));
    }
    // Every bullet that reached the ball hit box was hidden and cost 17 / 5.5 % (hero 2); nothing else
    // has touched the hero yet.
    const auto hits = std::count_if(made.begin(), made.end(), [](const auto& b) { return !b->isVisible(); });
    EXPECT_GT(hits, 0);
    EXPECT_NEAR(100 - battle.hud().health(), hits * 17 / 5.5, 1e-3);
}

// Sawn, a volley zombie pays 15 coins and leaves a "B_1.png" pool; it dies by one of its two deaths.
TEST(VolleyZombie, ASawKillPaysFifteenAndLeavesTheSawPool) {
    Harness h;
    h.store().setInt(key::GunPower[1], 6);  // the saw fully upgraded: four cuts kill
    HeroIndex = Hero::Hero2;
    GunIndex = Gun::Saw;
    BattleLayer& battle = startLevel(h, 11);
    h.seconds(3.1);
    eng::Sprite* zombie = first(battle.horde().list(ZombieKind::Volley));
    ASSERT_NE(zombie, nullptr);
    eng::RefPtr<eng::Sprite> held(zombie);
    walkTo(h, battle, zombie->position().y);
    h.touchDown(kFireFinger, kFirePoint);  // the saw cuts while the touch is held
    int coinsBefore = 0;
    for (int i = 0; i < 15 * 60 && held->tag() >= 0; ++i) {
        coinsBefore = h.store().getInt(key::Level_Coin);
        h.step();
    }
    h.touchUp(kFireFinger, kFirePoint);
    ASSERT_EQ(held->tag(), -1);
    EXPECT_FALSE(battle.horde().list(ZombieKind::Volley).contains(held.get()));
    EXPECT_EQ(h.store().getInt(key::Level_Coin) - coinsBefore, 15);
    EXPECT_EQ(h.sprites("15_ipad.png").size(), 1u);
    EXPECT_EQ(h.sprites("B_1.png").size(), 1u);
    EXPECT_TRUE(h.sprites("B_2.png").empty());
    h.step();
    const std::string death = held->texture() ? held->texture()->name() : "";
    EXPECT_TRUE(death.rfind("Z_4_Death_1_", 0) == 0 || death.rfind("Z_4_Death_2_", 0) == 0) << death;
}

// Level 14 alone numbers every spawn in the log.
TEST(LevelLogs, Level14NumbersItsSpawnsAndLevel13DoesNot) {
    for (int level : {13, 14}) {
        Harness h;
        HeroIndex = Hero::Hero2;
        GunIndex = Gun::Destroyer;
        ::testing::internal::CaptureStderr();
        BattleLayer& battle = startLevel(h, level);
        h.seconds(20);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_GT(battle.horde().sent(), 5);
        if (level == 13) {
            EXPECT_EQ(log.find("Zom="), std::string::npos);
            continue;
        }
        size_t at = 0;
        for (int n = 1; n <= battle.horde().sent(); ++n) {
            at = log.find("Zom=" + std::to_string(n) + "\n", at);
            ASSERT_NE(at, std::string::npos) << n;
        }
        EXPECT_EQ(log.find("Zom=" + std::to_string(battle.horde().sent() + 1) + "\n"), std::string::npos);
    }
}

ThirdBoss& thirdBossOf(BattleLayer& battle) {
    auto* boss = dynamic_cast<ThirdBoss*>(battle.boss());
    EXPECT_NE(boss, nullptr);
    return *boss;
}

// Steps until the third boss stops for its first burst (12 s in); the hero has been put level with its
// gun just before, so the burst comes straight at it.
void untilTheFirstBurst(Harness& h, BattleLayer& battle) {
    ThirdBoss& boss = thirdBossOf(battle);
    h.seconds(11.2);
    ASSERT_NE(boss.body(), nullptr);
    walkTo(h, battle, boss.body()->position().y + 45 + 13);
    for (int i = 0; i < 3 * 60 && !boss.chaseSuspended(); ++i) h.step();
    ASSERT_TRUE(boss.chaseSuspended());
}

// The burst holds every attack for 3.4 s while the boss stands; its four bullets cost a flat 16.66 % each
// whoever the hero is (a bite costs hero 1 8.5 %); then the chase resumes at once.
TEST(ThirdBoss, TheBurstHoldsEveryAttackAndCostsAFlatShareABullet) {
    Harness h;
    HeroIndex = Hero::Hero1;
    GunIndex = Gun::Destroyer;
    BattleLayer& battle = startLevel(h, 15);
    ThirdBoss& boss = thirdBossOf(battle);
    untilTheFirstBurst(h, battle);
    ASSERT_FALSE(battle.attackReady);
    EXPECT_FALSE(battle.isScheduled("CheckMoveBoss"));
    ASSERT_EQ(boss.bullets()->size(), 4u);
    const std::vector<eng::RefPtr<eng::Sprite>> burst = boss.bullets()->items();
    const eng::Vec2 standing = boss.body()->position();
    const float healthBefore = battle.hud().health();

    int steps = 0;
    for (; steps < 4 * 60 && !battle.attackReady; ++steps) {
        EXPECT_EQ(boss.body()->position().x, standing.x);
        h.step();
    }
    EXPECT_NEAR(steps / 60.0, 3.4, 0.05);
    const auto hits =
        std::count_if(burst.begin(), burst.end(), [](const auto& b) { return !b->isVisible(); });
    EXPECT_GT(hits, 0);
    EXPECT_NEAR(healthBefore - battle.hud().health(), hits * 16.66, 1e-3);
    // Re-armed: the chase runs at once and is scheduled again.
    EXPECT_TRUE(battle.isScheduled("CheckMoveBoss"));
    EXPECT_FALSE(boss.chaseSuspended());
    h.step();
    EXPECT_NE(boss.body()->position().x, standing.x);
}

// Killed in the middle of its burst, the boss is paid once (500 coins, outside the combo); the flashes
// still due find their sprite gone with the boss, the bullets still due fly all the same, and the burst's
// re-arm still comes.
TEST(ThirdBoss, KilledInItsBurstIsPaidOnceAndItsLateCallbacksAreHarmless) {
    Harness h;
    h.store().setInt(key::GunPower[6], 6);
    HeroIndex = Hero::Hero2;
    GunIndex = Gun::Destroyer;
    BattleLayer& battle = startLevel(h, 15);
    ThirdBoss& boss = thirdBossOf(battle);
    untilTheFirstBurst(h, battle);
    const std::vector<eng::RefPtr<eng::Sprite>> burst = boss.bullets()->items();
    h.seconds(1.1);  // the first bullet has left, three are still waiting

    // The last hit point: a shot of the destroyer brings three bullets onto the standing boss.
    walkTo(h, battle, boss.body()->position().y + 45);
    boss.body()->setTag(0);
    const int kills = ZombieCount, combo = COMBO, coins = h.store().getInt(key::Level_Coin);
    const bool comboStatus = CheckComboStatus;
    h.tap(kFirePoint, kFireFinger);
    for (int i = 0; i < 60 && boss.body(); ++i) h.step();
    ASSERT_EQ(boss.body(), nullptr);
    h.seconds(0.5);
    EXPECT_EQ(ZombieCount, kills + 1);
    EXPECT_EQ(h.store().getInt(key::Level_Coin), coins + 500);
    EXPECT_EQ(h.sprites("500_ipad.png").size(), 1u);
    EXPECT_EQ(COMBO, combo);
    EXPECT_EQ(CheckComboStatus, comboStatus);

    h.seconds(2.5);
    EXPECT_TRUE(battle.attackReady);
    // Every bullet of the burst left the muzzle, also those due after the death.
    for (const auto& b : burst) EXPECT_TRUE(!b->isVisible() || b->opacity() == 255 || !b->parent());
    EXPECT_LT(h.store().getInt(key::Level_Coin), coins + 1000);  // never paid a second time
}

// Won after the bullet pass, Level 15 logs the sizes of its lists (all empty at that moment).
TEST(LevelLogs, Level15LogsItsListSizesAtAWin) {
    Harness h({.seed = 2});
    chooseLoadout(h, Loadout::Destroyer);
    startLevel(h, 15);
    ::testing::internal::CaptureStderr();
    FieldPlayer(h, kDestroyerAim, 6, 300).playToEnd(300);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(battleOf(h)->won());
    const size_t b2 = log.find("B2=0\nZ1=0\nZ2=0\nZ3=0\nZ6=0\nZ7=0\nZ5=0\n");
    EXPECT_NE(b2, std::string::npos);
}

// Level 15 pays "Maddoctor" (800) and "BonusLevel" (1000) to a fresh save. With the destroyer this player
// does not beat the third boss on every draw of the lanes (the boss shields the zombies behind it, and
// those that get past while it bites are lost); with this draw it clears the level.
INSTANTIATE_TEST_SUITE_P(Levels, LateLevel,
                         ::testing::Values(LevelCase{11, 162, 2025, 45, 12, 0, Loadout::Destroyer},
                                           LevelCase{11, 162, 2025, 45, 12, 0, Loadout::Mech},
                                           LevelCase{12, 195, 2415, 45, 42, 0, Loadout::Destroyer},
                                           LevelCase{12, 195, 2415, 45, 42, 0, Loadout::Mech},
                                           LevelCase{13, 207, 2400, 66, 36, 0, Loadout::Destroyer},
                                           LevelCase{13, 207, 2400, 66, 36, 0, Loadout::Mech},
                                           LevelCase{14, 225, 3075, 99, 30, 0, Loadout::Destroyer},
                                           LevelCase{14, 225, 3075, 99, 30, 0, Loadout::Mech},
                                           LevelCase{15, 61, 1385, 12, 15, 1800, Loadout::Destroyer, 2, 300},
                                           LevelCase{15, 61, 1385, 12, 15, 1800, Loadout::Mech}),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
