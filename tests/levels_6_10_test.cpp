// Levels 6 to 10 played whole, by touches, and the rules they bring: the shooter zombie and its bullets,
// the walker, the mech hero with its twin guns, and the second boss.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "battle/battle_layer.hpp"
#include "battle/bosses/second_boss.hpp"
#include "battle/mech_hero.hpp"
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

// Plays like someone watching the screen. It fires at the enemy nearest to the hero from the height where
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
            hold(*battle, heroY < wanted ? 1 : -1);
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

    // The enemy bullets in flight that are about to reach the hero's side of the field.
    std::vector<const eng::Sprite*> threats(BattleLayer& battle) {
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

    // Holds the joystick up or down. A touch whose end the game never saw (touch is off while the mech
    // reloads) leaves the hero standing; like a player, it then lifts its finger and tries again.
    void hold(BattleLayer& battle, int up) {
        const bool walking = up > 0 ? battle.hero().moveUp == 1 : battle.hero().moveDown == 1;
        if (direction_ == up && walking) return;
        release();
        direction_ = 0;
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
constexpr float kDestroyerAim = 45, kTwinGunsAim = 32, kPistolAim = 33;

enum class Loadout { Destroyer, Mech, Pistol };

struct LevelCase {
    int level;
    int enemies;         // zombies and bosses sent
    int coinsOfAll;      // coins when every enemy is shot, each shooter by a main bullet
    int shooters;        // each pays 5 more when a second or third bullet kills it
    int questCoins;      // level quests paid at the first win with the destroyer
    Loadout loadout;
};

std::string nameOf(const LevelCase& c) {
    const char* loadout[] = {"Destroyer", "Mech", "Pistol"};
    return "Level" + std::to_string(c.level) + loadout[static_cast<int>(c.loadout)];
}

void chooseLoadout(Harness& h, Loadout loadout) {
    h.store().setInt(key::Coins, 1000);
    if (loadout == Loadout::Mech) {
        h.store().setBool(key::CommandoPurchase[6], true);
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

BattleLayer& startLevel(Harness& h, int level) {
    SceneManager::OnLevel(level);
    h.step();
    BattleLayer* battle = battleOf(h);
    EXPECT_NE(battle, nullptr);
    return *battle;
}

class WholeLevel : public ::testing::TestWithParam<LevelCase> {
  protected:
    Harness h;
};

TEST_P(WholeLevel, SendsItsEnemiesAndIsWonByShootingThemAll) {
    const LevelCase c = GetParam();
    chooseLoadout(h, c.loadout);
    startLevel(h, c.level);
    Player(h, aimOf(c.loadout)).playToEnd(500);
    BattleLayer* battle = battleOf(h);
    ASSERT_NE(battle, nullptr);
    ASSERT_TRUE(battle->won()) << "health " << battle->hud().health() << ", kills " << ZombieCount
                               << ", sent " << battle->horde().sent();

    const int bosses = battle->boss() ? 1 : 0;
    EXPECT_EQ(battle->horde().sent() + bosses, c.enemies);
    EXPECT_EQ(ZombieCount, c.enemies);
    EXPECT_EQ(score, 3);
    EXPECT_EQ(AlertIndex, Popup::Victory);
    EXPECT_TRUE(h.store().getBool(key::CompleteLevel[c.level]));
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
    for (int i = 0; i < 400 * 60 && !battle.lost(); ++i) h.step();
    ASSERT_TRUE(battle.lost());
    EXPECT_EQ(AlertIndex, Popup::Defeat);
    EXPECT_EQ(RingIndex, PopupReply::DefeatShown);
    EXPECT_FALSE(h.store().getBool(key::CompleteLevel[c.level]));
    h.seconds(1.5);
    EXPECT_TRUE(eng::Director::get().isPaused());
    if (c.loadout == Loadout::Mech) {
        // A lost robot has to be bought again; its kills still count.
        EXPECT_FALSE(h.store().getBool(key::CommandoPurchase[6]));
        EXPECT_EQ(h.store().getInt(key::MechCount), ZombieCount);
    } else {
        EXPECT_TRUE(h.store().getBool(key::CommandoPurchase[6]) == false);
        EXPECT_EQ(h.store().getInt(key::MechCount), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, WholeLevel,
    ::testing::Values(LevelCase{6, 84, 975, 9, 0, Loadout::Destroyer}, LevelCase{6, 84, 975, 0, 400, Loadout::Pistol},
                      LevelCase{7, 120, 1425, 18, 0, Loadout::Destroyer},
                      LevelCase{8, 175, 1930, 0, 0, Loadout::Destroyer},
                      LevelCase{8, 175, 1930, 0, 0, Loadout::Mech},
                      LevelCase{9, 132, 1680, 48, 0, Loadout::Destroyer},
                      LevelCase{9, 132, 1680, 48, 0, Loadout::Mech},
                      LevelCase{10, 46, 945, 12, 250, Loadout::Destroyer},
                      LevelCase{10, 46, 945, 12, 250, Loadout::Mech}),
    [](const auto& info) { return nameOf(info.param); });

}  // namespace
