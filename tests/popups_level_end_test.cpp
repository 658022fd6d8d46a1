// The victory and defeat popups and the level-end bookkeeping: stars paid once per improvement, the kill,
// combo and weapon counters and their quests.

#include <gtest/gtest.h>

#include <fstream>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/star_database.hpp"
#include "common/tables.hpp"
#include "engine/label.hpp"
#include "harness/harness.hpp"
#include "popups/ring_alert.hpp"

namespace {

// The victory and defeat panels are 616 x 644 at the centre; OK stands at (308, 57) on them.
constexpr eng::Vec2 kOk{512, 119};

class LevelEndPopups : public ::testing::Test {
  protected:
    // What a level leaves behind when it ends, then the popup it opens over itself.
    RingAlert* finish(Popup popup, int level, int stars, int kills, int combo = 1) {
        h.store().setInt(key::LevelNumber, level);
        score = stars;
        ZombieCount = kills;
        COMBO = combo;
        Comp_Index = LevelEnd::Playing;
        AlertIndex = popup;
        eng::RefPtr<RingAlert> alert = RingAlert::create();
        opener()->addChild(alert, RingAlert::kZOrder);
        return alert.get();
    }
    eng::Node* opener() { return h.scene()->children().front().get(); }
    int starValue() { return h.store().getInt(key::StarValue); }
    int storedStars(int level) { return StarDatabase::starsPerLevel()[level - 1]; }
    int grownStars() {
        int grown = 0;
        for (eng::Sprite* star : h.sprites("Star_Color.png"))
            if (star->scale() == 1.0f) ++grown;
        return grown;
    }

    Harness h;
};

TEST_F(LevelEndPopups, AWinPaysOnlyItsImprovementAndRecordsTheBest) {
    finish(Popup::Victory, 3, 1, 5);
    EXPECT_EQ(starValue(), 1);
    EXPECT_EQ(storedStars(3), 1);
    EXPECT_EQ(Comp_Index, LevelEnd::StarsRecorded);

    finish(Popup::Victory, 3, 3, 5);
    EXPECT_EQ(starValue(), 3);  // + 2 over the stored 1
    EXPECT_EQ(storedStars(3), 3);

    finish(Popup::Victory, 3, 3, 5);
    EXPECT_EQ(starValue(), 3);  // the same result again pays nothing

    finish(Popup::Victory, 3, 2, 5);
    EXPECT_EQ(starValue(), 3);
    EXPECT_EQ(storedStars(3), 3);  // a worse result leaves the best
}

TEST_F(LevelEndPopups, ASecondPopupOfTheSameWinDoesNotPayAgain) {
    finish(Popup::Victory, 4, 2, 5);
    EXPECT_EQ(starValue(), 2);
    AlertIndex = Popup::Victory;  // Comp_Index now says the stars are recorded
    opener()->addChild(RingAlert::create(), RingAlert::kZOrder);
    EXPECT_EQ(starValue(), 2);
}

// A star file found damaged at a win is kept aside and made afresh; the win is stored and paid once.
TEST_F(LevelEndPopups, AStarFileFoundDamagedAtAWinIsMadeAfreshAndTheWinPaysOnce) {
    const std::string bytes = "this is not a database, only some bytes that look nothing like one at all";
    std::ofstream(StarDatabase::path(), std::ios::trunc | std::ios::binary) << bytes;
    finish(Popup::Victory, 2, 3, 5);
    finish(Popup::Victory, 2, 3, 5);
    EXPECT_EQ(starValue(), 3);
    EXPECT_EQ(storedStars(2), 3);
    std::ifstream kept(StarDatabase::path() + ".damaged-1", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), bytes);
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].title, "Saved stars");
}

TEST_F(LevelEndPopups, ThePanelShowsThisWinsStarsAfterItHasLanded) {
    finish(Popup::Victory, 5, 3, 5);
    h.seconds(1.0);
    EXPECT_EQ(grownStars(), 0);
    h.seconds(0.6);
    EXPECT_EQ(grownStars(), 3);

    // A worse win shows its own single star although three are stored.
    SceneManager::goLevelSelect();
    h.step();
    finish(Popup::Victory, 5, 1, 5);
    h.seconds(1.6);
    EXPECT_EQ(grownStars(), 1);
}

TEST_F(LevelEndPopups, BothEndsCountKillsComboAndTheWeaponButOnlyAWinTouchesStars) {
    GunIndex = Gun::Shotgun;
    h.store().setInt(key::ShotGunCount, 190);
    h.store().setInt(key::ComboCount, 18);
    int coinsBefore = h.store().getInt(key::Coins);
    finish(Popup::Defeat, 6, 3, 10, 2);
    eng::Store& store = h.store();
    EXPECT_EQ(store.getInt(key::ZombieKill), 10);
    EXPECT_EQ(store.getInt(key::ZombieKillTotal), 10);
    EXPECT_EQ(store.getInt(key::ComboCount), 20);
    EXPECT_EQ(store.getInt(key::ShotGunCount), 200);
    EXPECT_TRUE(store.getBool(key::Combo));
    EXPECT_TRUE(store.getBool(key::Shotgun));
    EXPECT_EQ(store.getInt(key::CountQuest), 2);
    EXPECT_EQ(store.getInt(key::Coins), coinsBefore + 100 + 200);
    EXPECT_EQ(starValue(), 0);
    EXPECT_EQ(storedStars(6), 0);
    EXPECT_TRUE(h.sprites("Star_Color.png").empty());

    // A level without a chained kill ends with COMBO 1, which counts none; the quests never pay twice.
    GunIndex = Gun::Destroyer;
    finish(Popup::Victory, 6, 1, 4, 1);
    EXPECT_EQ(store.getInt(key::ComboCount), 20);
    EXPECT_EQ(store.getInt(key::ShotGunCount), 200);
    EXPECT_EQ(store.getInt(key::DestroyerCount), 4);
    EXPECT_EQ(store.getInt(key::CountQuest), 2);
    EXPECT_EQ(store.getInt(key::ZombieKill), 14);
    EXPECT_EQ(COMBO, 0);
}

TEST_F(LevelEndPopups, TheFifthHeroThreeMarkPaysBonusLevelAtOnce) {
    for (int level : {1, 2, 4, 5}) h.store().setBool(key::Comp_L[level], true);
    HeroIndex = Hero::Hero2;
    finish(Popup::Victory, 3, 1, 1);
    EXPECT_FALSE(h.store().getBool(key::Comp_L[3]));
    EXPECT_FALSE(h.store().getBool(key::BonusLevel));

    HeroIndex = Hero::Hero3;
    int coins = h.store().getInt(key::Coins);
    finish(Popup::Victory, 3, 1, 1);
    EXPECT_TRUE(h.store().getBool(key::Comp_L[3]));
    EXPECT_TRUE(h.store().getBool(key::BonusLevel));
    EXPECT_EQ(h.store().getInt(key::Coins), coins + 1000);
}

TEST_F(LevelEndPopups, OkLeadsToTheLevelMap) {
    h.store().setInt(key::Level_Coin, 120);
    RingAlert* popup = finish(Popup::Defeat, 7, 0, 3);
    std::vector<std::string> shown;
    for (const auto& child : popup->children())
        for (const auto& grandChild : child->children())
            if (auto* label = dynamic_cast<eng::Label*>(grandChild.get())) shown.push_back(label->string());
    EXPECT_EQ(shown, (std::vector<std::string>{"120 $", "3", "0"}));

    h.seconds(1.2);
    h.tap(kOk);
    h.step();
    EXPECT_EQ(h.store().getInt(key::LevelNumber), 0);
    EXPECT_NE(h.findSprite("BT_Shop-ipad.png"), nullptr);
}

}  // namespace
