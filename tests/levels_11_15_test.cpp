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

// Plays like someone watching the screen: it fires at the enemy nearest to the hero from the height where
// its weapon's bullets meet it, and steps out of the way of enemy bullets that are about to reach it.
class Player {
  public:
    // `aimAbove`: how far above the target's y the hero stands so that its bullets meet the target.
    Player(Harness& h, float aimAbove) : h_(h), aimAbove_(aimAbove) {}

    bool step() {
        BattleLayer* battle = battleOf(h_);
        if (!battle || battle->won() || battle->lost()) return false;
        const float heroY = battle->hero().position().y;
        const eng::Sprite* target = nearestEnemy(*battle);
        float wanted = target ? std::clamp(target->position().y + aimAbove_, 100.0f, 640.0f) : heroY;
        if (const eng::Sprite* bullet = threat(*battle)) {
            const float below = bullet->position().y - 80, above = bullet->position().y + 80;
            wanted = (std::fabs(heroY - below) < std::fabs(heroY - above) && below > 100) || above > 640
                         ? std::min(wanted, below)
                         : std::max(wanted, above);
        }
        if (std::fabs(heroY - wanted) > 5) {
            hold(heroY < wanted ? 1 : -1);
        } else {
            release();
            if (target && target->position().x < 1150 && ++sinceShot_ >= 6) {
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

    // An enemy bullet in flight that will reach the hero's ball box within about half a second.
    const eng::Sprite* threat(BattleLayer& battle) {
        const eng::Vec2 hero = battle.hero().ballHitBox()->position();
        auto near = [&](const eng::Sprite* b) {
            return b->opacity() > 0 && b->position().x > hero.x - 40 && b->position().x < hero.x + 330 &&
                   std::fabs(b->position().y - hero.y) < 66;
        };
        std::vector<const SpriteList*> lists = {&battle.shooterFire().bullets(), &battle.volleyFire().bullets()};
        if (battle.boss() && battle.boss()->bullets()) lists.push_back(battle.boss()->bullets());
        for (const SpriteList* list : lists) {
            for (const auto& b : list->items()) {
                if (near(b.get())) return b.get();
            }
        }
        return nullptr;
    }

    void hold(int up) {
        if (direction_ == up) return;
        release();
        h_.touchDown(kJoystickFinger, kKnob);
        h_.touchMove(kJoystickFinger, {kKnob.x, kKnob.y + up * 30});
        direction_ = up;
    }

    void release() {
        if (direction_ == 0) return;
        h_.touchUp(kJoystickFinger, kKnob);
        direction_ = 0;
    }

    Harness& h_;
    float aimAbove_;
    int direction_ = 0;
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
    int enemies;      // zombies and bosses sent
    int coinsOfAll;   // coins when every enemy is shot, shooters and volley zombies by a main bullet
    int shooting;     // shooters and volley zombies: each pays 5 more to a second or third bullet
    int bombers;      // each pays nothing when it blasts instead of being shot
    int questCoins;   // level quests paid at the first win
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
    Player(h, c.loadout == Loadout::Mech ? kTwinGunsAim : kDestroyerAim).playToEnd(600);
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
    chooseLoadout(h, Loadout::Mech);
    startLevel(h, 11);
    Player p(h, kTwinGunsAim);
    float last = 100;
    int escapes = 0;
    for (int i = 0; i < 120 * 60 && p.step(); ++i) {
        BattleLayer* b = battleOf(h);
        if (b->hud().health() != last) {
            fprintf(stderr, "t=%.2f health %.1f -> %.1f kills=%d hero=(%.0f,%.0f)\n", i / 60.0, last, b->hud().health(), ZombieCount,
                    b->hero().position().x, b->hero().position().y);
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
