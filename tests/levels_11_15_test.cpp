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
#include "harness/harness.hpp"

namespace {

constexpr eng::Vec2 kKnob{150, 126};
constexpr eng::Vec2 kFirePoint{700, 420};
constexpr int kJoystickFinger = 0, kFireFinger = 1;

BattleLayer* battleOf(Harness& h) {
    if (!h.scene()) return nullptr;
    for (const auto& child : h.scene()->children()) {
        if (auto* battle = dynamic_cast<BattleLayer*>(child.get())) return battle;
    }
    return nullptr;
}

// Plays like someone watching the screen. It shoots the enemy nearest to the left edge from the height
// where its weapon's bullets meet it, facing right; it backs off from an enemy that comes too close for
// its bullets to start in front of it, and steps out of the line of enemy bullets about to reach it (and
// of a boss's burst as soon as the boss raises its gun).
class Player {
  public:
    // `aimAbove`: how far above the target's y the hero stands so that its bullets meet the target;
    // `tapEvery`: steps between two fire taps; `homeX`: how far into the field it waits for the enemies.
    Player(Harness& h, float aimAbove, int tapEvery = 6, float homeX = 250)
        : h_(h), aimAbove_(aimAbove), tapEvery_(tapEvery), homeX_(homeX) {}

    bool step() {
        BattleLayer* battle = battleOf(h_);
        if (!battle || battle->won() || battle->lost()) return false;
        HeroControl& hero = battle->hero();
        const eng::Vec2 at = hero.position();
        // A touch lost while the screen took none (the mech's reload) leaves the hero walking: touch again.
        const bool walking = hero.moveRight || hero.moveLeft || hero.moveUp || hero.moveDown;
        if (walking != holding_) {
            holding_ = true;
            direction_ = {};
        }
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
        if (getenv("QF_TRACE") && ++traceStep_ % 20 == 0)
            fprintf(
                stderr,
                "trace %.2f hero=(%.0f,%.0f) facing=%d target=(%.0f,%.0f) wanted=%.0f dodge=%d ammo=%.0f\n",
                traceStep_ / 60.0, at.x, at.y, hero.facing, target ? target->position().x : 0,
                target ? target->position().y : 0, wanted, dodgeSteps_, battle->hud().ammo());
        if (getenv("QF_TRACE") && traceStep_ % 20 == 0 && traceStep_ > 1500 && traceStep_ < 1600) {
            for (auto& b : battle->armoury().bullets[0].items())
                fprintf(stderr, "  bullet (%.0f,%.0f) vis=%d parent=%d\n", b->position().x, b->position().y,
                        b->isVisible(), b->parent() != nullptr);
            if (target) {
                auto r = target->boundingBox();
                fprintf(stderr, "  target box %.0f %.0f %.0f %.0f tag %d\n", r.origin.x, r.origin.y,
                        r.size.width, r.size.height, target->tag());
            }
        }
        if (std::fabs(at.y - wanted) > 5) {
            hold(at.y < wanted ? kUp : kDown);
        } else if (gap < -60 && hero.facing != 1) {
            hold(kLeft);  // turn after an enemy that has got past
        } else if ((gap > 0 && hero.facing != 2) || (gap > 250 && at.x < homeX_)) {
            hold(kRight);  // face the enemies, from its place in the field
        } else {
            release();
            if (target && target->position().x < 1150 && ++sinceShot_ >= tapEvery_) {
                h_.tap(kFirePoint, kFireFinger);
                sinceShot_ = 0;
            }
        }
        h_.step();
        return true;
    }

    void playToEnd(double maxSeconds) {
        for (int i = 0; i < maxSeconds * 60 && step(); ++i) {
        }
        release();
    }

  private:
    static constexpr eng::Vec2 kUp{0, 30}, kDown{0, -30}, kLeft{-30, 0}, kRight{30, 0};

    const eng::Sprite* nearestEnemy(BattleLayer& battle) {
        const eng::Sprite* best = nullptr;
        auto consider = [&](const eng::Sprite* s) {
            if (s && (!best || s->position().x < best->position().x)) best = s;
        };
        for (ZombieKind kind : battle.plan().kindsSent()) {
            for (const auto& z : battle.horde().list(kind).items()) consider(z.get());
        }
        if (battle.boss()) consider(battle.boss()->body());
        return best;
    }

    // An enemy bullet in flight that will reach the hero's ball box within about half a second, or any
    // bullet of a boss's burst, from the moment the boss stops to fire.
    const eng::Sprite* threat(BattleLayer& battle) {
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

    void hold(eng::Vec2 direction) {
        if (holding_ && direction_.x == direction.x && direction_.y == direction.y) return;
        release();
        h_.touchDown(kJoystickFinger, kKnob);
        h_.touchMove(kJoystickFinger, {kKnob.x + direction.x, kKnob.y + direction.y});
        direction_ = direction;
        holding_ = true;
    }

    void release() {
        if (!holding_) return;
        h_.touchUp(kJoystickFinger, kKnob);
        holding_ = false;
    }

    Harness& h_;
    float aimAbove_;
    int tapEvery_;
    int traceStep_ = 0;
    float homeX_;
    float dodgeY_ = 0;
    int dodgeSteps_ = 0;
    eng::Vec2 direction_{};
    bool holding_ = false;
    int sinceShot_ = 100;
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

BattleLayer& startLevel(Harness& h, int level) {
    SceneManager::OnLevel(level);
    h.step();
    BattleLayer* battle = battleOf(h);
    EXPECT_NE(battle, nullptr);
    return *battle;
}

struct LevelCase {
    int level;
    int enemies;     // zombies and bosses sent
    int coinsOfAll;  // coins when every enemy is shot, shooters and volley zombies by a main bullet
    int shooting;    // shooters and volley zombies: each pays 5 more to a second or third bullet
    int bombers;     // each pays nothing when it blasts instead of being shot
    int questCoins;  // level quests paid at the first win
    Loadout loadout;
};

std::string nameOf(const LevelCase& c) {
    return "Level" + std::to_string(c.level) + (c.loadout == Loadout::Mech ? "Mech" : "Destroyer");
}

class LateLevel : public ::testing::TestWithParam<LevelCase> {
  protected:
    Harness h;
};

TEST_P(LateLevel, SendsItsEnemiesAndIsWonByShootingThemAll) {
    const LevelCase c = GetParam();
    chooseLoadout(h, c.loadout);
    startLevel(h, c.level);
    // The twin guns have no fire delay: the player taps as fast as it can.
    if (c.loadout == Loadout::Mech) {
        Player(h, kTwinGunsAim, 2).playToEnd(600);
    } else {
        Player(h, kDestroyerAim).playToEnd(600);
    }
    BattleLayer* battle = battleOf(h);
    ASSERT_NE(battle, nullptr);
    ASSERT_TRUE(battle->won()) << "health " << battle->hud().health() << ", kills " << ZombieCount
                               << ", sent " << battle->horde().sent();

    const int bosses = battle->boss() ? 1 : 0;
    EXPECT_EQ(battle->horde().sent() + bosses, c.enemies);
    EXPECT_EQ(ZombieCount, c.enemies);  // nobody escaped: every enemy was killed (or blasted)
    EXPECT_EQ(score, 3);
    EXPECT_EQ(AlertIndex, Popup::Victory);
    EXPECT_TRUE(h.store().getBool(key::CompleteLevel[c.level]));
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
    for (int i = 0; i < 400 * 60 && !battle.lost(); ++i) h.step();
    ASSERT_TRUE(battle.lost());
    EXPECT_EQ(AlertIndex, Popup::Defeat);
    EXPECT_EQ(RingIndex, PopupReply::DefeatShown);
    EXPECT_FALSE(h.store().getBool(key::CompleteLevel[c.level]));
    h.seconds(1.5);
    EXPECT_TRUE(eng::Director::get().isPaused());
    EXPECT_LE(battle.hud().health(), 1);
    if (c.loadout == Loadout::Mech) {
        // A lost robot has to be bought again; its kills still count.
        EXPECT_FALSE(h.store().getBool(key::CommandoPurchase[6]));
        EXPECT_EQ(h.store().getInt(key::MechCount), ZombieCount);
    } else {
        EXPECT_EQ(h.store().getInt(key::MechCount), 0);
    }
}

TEST(DebugL15, Trace) {
    Harness h;
    chooseLoadout(h, Loadout::Destroyer);
    startLevel(h, 15);
    Player p(h, kDestroyerAim);
    float last = 100;
    int escapes = 0;
    for (int i = 0; i < 120 * 60 && p.step(); ++i) {
        BattleLayer* b = battleOf(h);
        if (b->hud().health() != last) {
            auto* boss = b->boss()->body();
            fprintf(stderr,
                    "t=%.2f health %.1f -> %.1f kills=%d hero=(%.0f,%.0f) boss %d (%.0f,%.0f) ready %d\n",
                    i / 60.0, last, b->hud().health(), ZombieCount, b->hero().position().x,
                    b->hero().position().y, boss ? boss->tag() : -9, boss ? boss->position().x : 0,
                    boss ? boss->position().y : 0, b->attackReady);
            last = b->hud().health();
        }
    }
}

// Level 15 pays "Maddoctor" (800) and "BonusLevel" (1000) to a fresh save.
INSTANTIATE_TEST_SUITE_P(Levels, LateLevel,
                         ::testing::Values(LevelCase{11, 162, 2025, 45, 12, 0, Loadout::Destroyer},
                                           LevelCase{11, 162, 2025, 45, 12, 0, Loadout::Mech},
                                           LevelCase{12, 195, 2415, 45, 42, 0, Loadout::Destroyer},
                                           LevelCase{12, 195, 2415, 45, 42, 0, Loadout::Mech},
                                           LevelCase{13, 207, 2400, 66, 36, 0, Loadout::Destroyer},
                                           LevelCase{13, 207, 2400, 66, 36, 0, Loadout::Mech},
                                           LevelCase{14, 225, 3075, 99, 30, 0, Loadout::Destroyer},
                                           LevelCase{14, 225, 3075, 99, 30, 0, Loadout::Mech},
                                           LevelCase{15, 61, 1385, 12, 15, 1800, Loadout::Destroyer},
                                           LevelCase{15, 61, 1385, 12, 15, 1800, Loadout::Mech}),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
