// The level map as a player meets it: stars per level, the star total, the flying object and its quest,
// the map's quests at set-up, level unlocking, the quest gates and the popup protocol.

#include <gtest/gtest.h>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/star_database.hpp"
#include "harness/harness.hpp"
#include "popups/ring_alert.hpp"
#include "shell/choose_bunch3.hpp"
#include "shell/main_menu3.hpp"

namespace {

constexpr const char* kClick = "sound 2513 (sBtnClick_mc).mp3";
constexpr const char* kPopupSound = "sound 2522 (sPopup_mc).mp3";
constexpr const char* kBoom = "sound 2525 (sBoom_mc).mp3";

// A player on the level map of a fresh save that the test prepares first.
class MapPlayer {
  public:
    explicit MapPlayer(eng::Size window = {1024, 768}) : h({.window = window}) { h.step(); }

    ChooseBunch3* openMap() {
        SceneManager::goLevelSelect();
        h.step();
        h.sound().clear();
        return map();
    }
    ChooseBunch3* map() {
        if (!h.scene() || h.scene()->children().empty()) return nullptr;
        return dynamic_cast<ChooseBunch3*>(h.scene()->children().front().get());
    }
    RingAlert* popup() {
        for (auto& child : map()->children())
            if (auto* p = dynamic_cast<RingAlert*>(child.get())) return p;
        return nullptr;
    }
    void tapBoard(int level) { h.tap(h.designCentre(map()->levelBoard(level))); }
    int shownStars(int level) {
        int shown = 0;
        for (int s = 1; s <= 3; ++s) shown += map()->boardStar(level, s)->isVisible();
        return shown;
    }
    void win(int level) { h.store().setBool(key::CompleteLevel[level], true); }
    int coins() { return h.store().getInt(key::Coins); }

    Harness h;
};

class LevelMapTest : public ::testing::Test, public MapPlayer {};

TEST_F(LevelMapTest, ANewPlayerSeesNoStarsAndTheFlyingObject) {
    ChooseBunch3* m = openMap();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->starCounterLabel()->string(), "0/45");
    for (int level = 1; level <= 15; ++level) EXPECT_EQ(shownStars(level), 0) << level;
    EXPECT_TRUE(m->flyingObject()->isVisible());
    EXPECT_EQ(h.visibleSprites("Bord_Star.png").size(), 15u);
    // The boss boards carry their own pictures and their star boards sit above them.
    EXPECT_NE(h.findSprite("Boss_N_Bord_10_1.png"), nullptr);
}

TEST_F(LevelMapTest, EachBoardShowsItsLevelsBestStars) {
    StarDatabase::recordWin(7, 2);
    StarDatabase::recordWin(3, 3);
    StarDatabase::recordWin(15, 1);
    ChooseBunch3* m = openMap();
    EXPECT_EQ(m->starCounterLabel()->string(), "6/45");
    EXPECT_EQ(shownStars(7), 2);
    EXPECT_TRUE(m->boardStar(7, 1)->isVisible());
    EXPECT_FALSE(m->boardStar(7, 3)->isVisible());
    EXPECT_EQ(shownStars(3), 3);
    EXPECT_EQ(shownStars(15), 1);
    EXPECT_EQ(shownStars(1), 0);
}

TEST_F(LevelMapTest, TheFlyingObjectPaysItsQuestOnceAndStaysHidden) {
    h.store().setInt(key::Coins, 10);
    ChooseBunch3* m = openMap();
    h.seconds(0.5);  // it is on its way
    eng::Vec2 where = h.designCentre(m->flyingObject());
    h.tap(where);
    EXPECT_TRUE(h.played(kBoom));
    EXPECT_FALSE(m->flyingObject()->isVisible());
    EXPECT_TRUE(h.store().getBool(key::Ufo));
    EXPECT_EQ(coins(), 60);
    EXPECT_EQ(CoinVal, 60);
    EXPECT_EQ(h.store().getInt(key::CountQuest), 1);

    h.tap(where);
    EXPECT_EQ(coins(), 60);
    EXPECT_EQ(h.timesPlayed(kBoom), 1);

    // It keeps circling unseen on every later map, also after a new launch.
    h.restart();
    h.step();
    m = openMap();
    EXPECT_FALSE(m->flyingObject()->isVisible());
    eng::Vec2 start = m->flyingObject()->position();
    h.seconds(1.0);
    EXPECT_NE(m->flyingObject()->position(), start);
}

TEST(LevelMapQuests, TheMapsQuestsAreSettledWhenItIsSetUp) {
    struct Case {
        int kills;
        int stars;  // stored as 3 per level from level 1 on, the rest on the next level
        std::vector<const char*> done;
        int paid;
    };
    const Case cases[] = {
        {9, 0, {}, 0},
        {120, 0, {key::Zombies10, key::Zombies50, key::Zombies100}, 1000},
        {50, 11, {key::Zombies10, key::Zombies50}, 500},
        {0, 12, {key::Stars}, 200},
        {0, 35, {key::Stars}, 200},
        {0, 36, {key::Stars, key::Perfect}, 1700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kills << " kills, " << c.stars << " stars");
        MapPlayer p;
        Harness& h = p.h;
        h.store().setInt(key::ZombieKill, c.kills);
        h.store().setInt(key::Coins, 5);
        for (int level = 1, left = c.stars; left > 0; ++level, left -= 3)
            StarDatabase::recordWin(level, left >= 3 ? 3 : left);
        ChooseBunch3* m = p.openMap();
        EXPECT_EQ(m->starTotal(), c.stars);
        EXPECT_EQ(p.coins(), 5 + c.paid);
        EXPECT_EQ(h.store().getInt(key::CountQuest), int(c.done.size()));
        for (const char* quest : c.done) EXPECT_TRUE(h.store().getBool(quest)) << quest;
        // Settled once: a second map pays nothing more.
        p.openMap();
        EXPECT_EQ(p.coins(), 5 + c.paid);
    }
}

TEST_F(LevelMapTest, ALockedLevelOpensTheLockedPopupAndTheMapComesBackWhenItCloses) {
    ChooseBunch3* m = openMap();
    tapBoard(2);
    EXPECT_EQ(h.timesPlayed(kClick), 1);
    EXPECT_EQ(AlertIndex, Popup::Locked);
    EXPECT_EQ(h.store().getInt(key::LevelNumber), 0);
    ASSERT_NE(popup(), nullptr);
    EXPECT_FALSE(m->bottomMenu()->isEnabled());
    EXPECT_FALSE(m->sideMenu()->isEnabled());

    // While the popup is up the map hears nothing.
    AlertIndex = Popup::None;
    tapBoard(1);
    EXPECT_EQ(AlertIndex, Popup::None);

    // A defeat's leftover reply is not the popup's.
    RingIndex = PopupReply::DefeatShown;
    h.step(2);
    EXPECT_FALSE(m->bottomMenu()->isEnabled());

    popup()->removeFromParent();
    RingIndex = PopupReply::Closed;
    h.step(2);
    EXPECT_EQ(RingIndex, PopupReply::None);
    EXPECT_TRUE(m->bottomMenu()->isEnabled());
    EXPECT_TRUE(m->sideMenu()->isEnabled());
    tapBoard(1);
    EXPECT_EQ(AlertIndex, Popup::Shop);
}

TEST(LevelMapBoards, OpenLevelsOpenTheLoadoutAndGatedLevelsTheirQuests) {
    struct Case {
        int level;
        std::vector<int> won;  // completion keys set
        std::vector<const char*> questsDone;
        Popup opens;
        int levelNumber;
        bool spent;
        bool popupSound;
        int clicks;  // the map's click, and the quest popup's own when it turns to a gate's page
    };
    const Case cases[] = {
        {1, {}, {}, Popup::Shop, 1, false, false, 1},
        {2, {1}, {}, Popup::Shop, 2, false, false, 1},
        {6, {5}, {key::Ufo, key::Butcher, key::Stars}, Popup::Quest, 6, true, true, 1},
        {6, {5}, {key::Ufo, key::Butcher, key::Stars, key::GoldOiller}, Popup::Shop, 6, false, false, 1},
        {11, {1, 2, 3}, {}, Popup::Locked, 0, false, false, 1},  // level 10 not won: the gate is not read
        {11, {10}, {key::Gunner, key::Zombies50, key::Combo, key::Mech}, Popup::Quest, 11, true, true, 2},
        {15,
         {14},
         {key::Shotgun, key::Destroyer, key::Perfect, key::Maddoctor},
         Popup::Quest,
         15,
         true,
         true,
         2},
        {15,
         {14},
         {key::Shotgun, key::Destroyer, key::Perfect, key::Maddoctor, key::BonusLevel},
         Popup::Shop,
         15,
         false,
         false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "board " << c.level << " opens popup " << toInt(c.opens));
        MapPlayer p;
        Harness& h = p.h;
        for (int level : c.won) p.win(level);
        for (const char* quest : c.questsDone) h.store().setBool(quest, true);
        p.openMap();
        p.tapBoard(c.level);
        EXPECT_EQ(AlertIndex, c.opens);
        EXPECT_NE(p.popup(), nullptr);
        EXPECT_EQ(h.store().getInt(key::LevelNumber), c.levelNumber);
        EXPECT_EQ(SpentStatus, c.spent);
        EXPECT_EQ(h.timesPlayed(kClick), c.clicks);
        EXPECT_EQ(h.played(kPopupSound), c.popupSound);
        EXPECT_EQ(L1_Alert, c.level == 1);
    }
}

TEST_F(LevelMapTest, TheMechHeroIsChosenOnlyUntilTheMapAndTheShopCanOpenAtOnce) {
    HeroIndex = Hero::Mech;
    GunIndex = Gun::TwinGuns;
    openMap();
    EXPECT_EQ(HeroIndex, Hero::Hero1);
    EXPECT_EQ(GunIndex, Gun::Saw);

    HeroIndex = Hero::Hero3;
    GunIndex = Gun::Shotgun;
    ShopAlertOpen = true;
    ChooseBunch3* m = openMap();
    EXPECT_EQ(HeroIndex, Hero::Hero3);
    EXPECT_EQ(GunIndex, Gun::Shotgun);
    EXPECT_FALSE(ShopAlertOpen);
    EXPECT_EQ(AlertIndex, Popup::Shop);
    EXPECT_NE(popup(), nullptr);
    EXPECT_FALSE(m->bottomMenu()->isEnabled());
}

TEST_F(LevelMapTest, BackReturnsToTheMainMenuAndSocialButtonsAnswer) {
    ChooseBunch3* m = openMap();
    h.tap(h.designCentre(m->button(ChooseBunch3::Facebook)));
    h.tap(h.designCentre(m->button(ChooseBunch3::Twitter)));
    EXPECT_EQ(h.messages().size(), 2u);
    EXPECT_EQ(map(), m);

    eng::RefPtr<ChooseBunch3> keep(m);  // the switch releases the map at the end of the touch
    h.tap(h.designCentre(m->button(ChooseBunch3::Back)));
    EXPECT_FALSE(m->button(ChooseBunch3::Back)->isEnabled());
    h.step();
    ASSERT_FALSE(h.scene()->children().empty());
    EXPECT_NE(dynamic_cast<MainMenu3*>(h.scene()->children().front().get()), nullptr);
}

// On a wide window the boards stretch with the window while keeping their pictures' shape, and a touch on
// a board's picture still finds it.
class WideLevelMapTest : public ::testing::Test, public MapPlayer {
  protected:
    WideLevelMapTest() : MapPlayer({2400, 1080}) {}
};

TEST_F(WideLevelMapTest, BoardsStretchWithTheWindowAndStillTakeTheirTouches) {
    ChooseBunch3* m = openMap();
    EXPECT_EQ(m->levelBoard(9)->position(), (eng::Vec2{763 * 2.34375f, 438 * 1.40625f}));
    EXPECT_FLOAT_EQ(m->levelBoard(9)->scale(), 1.40625f);
    EXPECT_EQ(h.findSprite("Star-ipad.png")->position(), (eng::Vec2{75 * 1.40625f, 605 * 1.40625f}));
    win(8);
    tapBoard(9);
    EXPECT_EQ(AlertIndex, Popup::Shop);
    EXPECT_EQ(h.store().getInt(key::LevelNumber), 9);
}

}  // namespace
