// The quest popup: browsing from the level map's Quests button, and the quest gates of levels 6, 11 and 15
// whose rows send the player where a quest can be done.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/tables.hpp"
#include "engine/label.hpp"
#include "harness/harness.hpp"
#include "players/screen_lookup.hpp"
#include "popups/quest_popup.hpp"
#include "popups/ring_alert.hpp"
#include "popups/shop_popup.hpp"
#include "shell/choose_bunch3.hpp"

namespace {

constexpr eng::Vec2 kQuestsButton{760, 690};
constexpr eng::Vec2 kNext{945, 277}, kBack{80, 277};
// Row pictures by slot: the left column top to bottom, then the right one.
constexpr eng::Vec2 kSlot[] = {{298, 550}, {298, 368}, {298, 185}, {725, 550}, {725, 368}, {725, 185}};

class Quests : public ::testing::Test {
  protected:
    template <class Mode>
    Mode* shown() {
        RingAlert* popup = findPopup(h.scene());
        return popup ? dynamic_cast<Mode*>(popup->mode()) : nullptr;
    }
    // The level map, then a tap (the Quests button or a level board).
    QuestPopup* open(eng::Vec2 designTap) {
        SceneManager::goLevelSelect();
        h.step();
        h.tap(designTap);
        h.step();
        return shown<QuestPopup>();
    }
    // The gate of a level whose previous level is won.
    QuestPopup* openGate(int level, eng::Vec2 board) {
        h.store().setBool(key::CompleteLevel[level - 1], true);
        return open(board);
    }
    bool visible(const char* picture) { return !h.visibleSprites(picture).empty(); }
    void tapRow(int slot) {
        h.sound().clear();
        h.tap(kSlot[slot - 1]);
        h.step();
    }
    // Where a level start from a row lands: the level when this build has it, otherwise the map.
    int landedLevel(int level) { return SceneManager::hasLevel(level) ? level : 0; }

    Harness h;
};

TEST_F(Quests, BrowsingFlipsThreePagesAndRowsDoNotAnswer) {
    QuestPopup* quests = open(kQuestsButton);
    ASSERT_NE(quests, nullptr);
    EXPECT_TRUE(visible("8_UFO.png"));
    EXPECT_FALSE(visible("4_Boss.png"));
    EXPECT_FALSE(visible("R_BT_Back-ipad.png"));
    EXPECT_TRUE(visible("BT_Next-ipad.png"));

    tapRow(2);  // the undone "Ufo" row
    EXPECT_EQ(shown<QuestPopup>(), quests);

    h.tap(kNext);
    h.tap(kNext);
    h.step();
    EXPECT_EQ(quests->page(), 2);
    EXPECT_TRUE(visible("9_Roster.png"));
    EXPECT_FALSE(visible("8_UFO.png"));
    EXPECT_FALSE(visible("BT_Next-ipad.png"));
    EXPECT_TRUE(visible("R_BT_Back-ipad.png"));
    h.tap(kBack);
    h.step();
    EXPECT_EQ(quests->page(), 1);
    EXPECT_TRUE(visible("4_Boss.png"));
    EXPECT_TRUE(visible("BT_Next-ipad.png"));
}

TEST_F(Quests, DoneRowsShowTheirIconAndTheDoneBadge) {
    h.store().setBool(key::Ufo, true);
    h.store().setBool(key::Perfect, true);
    h.store().setInt(key::CountQuest, 2);
    QuestPopup* quests = open(kQuestsButton);
    ASSERT_NE(quests, nullptr);
    h.step(2);
    EXPECT_TRUE(visible("8_UFO_Color_iCon.png"));
    EXPECT_TRUE(visible("5_10_Zombis_Back_iCon.png"));
    std::vector<eng::Sprite*> done = h.sprites("Done_Task.png");
    ASSERT_EQ(done.size(), 2u);
    std::vector<eng::Vec2> places;
    for (eng::Sprite* badge : done) places.push_back(badge->position());
    // "Ufo" 5 units left of and below its badge's place; "Perfect" at a place of its own.
    EXPECT_NE(std::find(places.begin(), places.end(), eng::Vec2{445, 378}), places.end());
    EXPECT_NE(std::find(places.begin(), places.end(), eng::Vec2{445, 195}), places.end());
    bool counterShown = false;
    for (const auto& child : findPopup(h.scene())->children())
        if (auto* label = dynamic_cast<eng::Label*>(child.get())) counterShown |= label->string() == "2/18";
    EXPECT_TRUE(counterShown);
}

TEST_F(Quests, TheLevelSixGateSendsToTheMapOrTheShop) {
    QuestPopup* quests = openGate(6, {617, 339});
    ASSERT_NE(quests, nullptr);
    EXPECT_EQ(quests->page(), 0);
    EXPECT_FALSE(visible("BT_Next-ipad.png"));
    EXPECT_FALSE(visible("R_BT_Back-ipad.png"));

    tapRow(1);  // "Zombies10" never answers
    EXPECT_EQ(shown<QuestPopup>(), quests);

    tapRow(2);  // "Ufo": a new level map, without a sound
    EXPECT_EQ(shown<QuestPopup>(), nullptr);
    EXPECT_NE(h.findSprite("BT_Shop-ipad.png"), nullptr);
    EXPECT_EQ(h.sound().effects().size(), 0u);

    quests = openGate(6, {617, 339});
    ASSERT_NE(quests, nullptr);
    tapRow(6);  // "GoldOiller": the new map opens the shop at once
    EXPECT_TRUE(h.played(sound::Click));
    h.step();
    EXPECT_NE(shown<ShopPopup>(), nullptr);
}

// The row's reply was meant for the map it closed over: the new map under the shop stays off until the
// shop closes.
TEST_F(Quests, TheShopThatAGateRowOpensKeepsTheNewMapOffUntilItCloses) {
    ASSERT_NE(openGate(6, {617, 339}), nullptr);
    tapRow(6);  // "GoldOiller"
    h.step(10);
    ShopPopup* shop = shown<ShopPopup>();
    ASSERT_NE(shop, nullptr);
    auto* map = screenOf<ChooseBunch3>(h);
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->bottomMenu()->isEnabled());
    EXPECT_FALSE(map->sideMenu()->isEnabled());

    h.tap(kQuestsButton);  // where the map's Quests button lies under the shop
    h.step(2);
    EXPECT_EQ(shown<ShopPopup>(), shop);
    EXPECT_EQ(AlertIndex, Popup::Shop);

    h.tap(h.designCentre(buttonShowing(popupOf(h), "R_BT_Back-ipad.png")));  // closes to a new map
    h.step(2);
    EXPECT_EQ(popupOf(h), nullptr);
    map = screenOf<ChooseBunch3>(h);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->bottomMenu()->isEnabled());
    EXPECT_TRUE(map->sideMenu()->isEnabled());
}

TEST_F(Quests, TheLevelElevenGateLendsTheMechHero) {
    QuestPopup* quests = openGate(11, {315, 455});
    ASSERT_NE(quests, nullptr);
    EXPECT_EQ(quests->page(), 1);
    EXPECT_TRUE(visible("1_Robot.png"));
    EXPECT_FALSE(visible("BT_Next-ipad.png"));
    EXPECT_FALSE(visible("R_BT_Back-ipad.png"));

    tapRow(5);  // "Mech"
    EXPECT_EQ(shown<QuestPopup>(), nullptr);
    EXPECT_FALSE(h.store().getBool(key::CommandoPurchase[6]));  // lent, not bought
    if (SceneManager::hasLevel(8)) {
        EXPECT_EQ(h.store().getInt(key::LevelNumber), 8);
        EXPECT_EQ(HeroIndex, Hero::Mech);
        EXPECT_EQ(GunIndex, Gun::TwinGuns);
    } else {
        EXPECT_EQ(h.store().getInt(key::LevelNumber), 0);  // a build without level 8 shows the map
    }
}

TEST_F(Quests, TheLevelFifteenGateStartsTheFirstLevelWithoutAHeroThreeMark) {
    h.store().setBool(key::Comp_L[1], true);
    h.store().setBool(key::Comp_L[2], true);
    QuestPopup* quests = openGate(15, {370, 664});
    ASSERT_NE(quests, nullptr);
    EXPECT_EQ(quests->page(), 2);
    EXPECT_FALSE(visible("BT_Next-ipad.png"));

    tapRow(6);  // "BonusLevel"
    EXPECT_EQ(HeroIndex, Hero::Hero3);
    EXPECT_EQ(h.store().getInt(key::LevelNumber), landedLevel(3));

    // "Maddoctor" lends hero 2 with the destroyer, neither of them bought.
    openGate(15, {370, 664});
    tapRow(5);
    EXPECT_EQ(HeroIndex, Hero::Hero2);
    EXPECT_EQ(GunIndex, Gun::Destroyer);
    EXPECT_FALSE(h.store().getBool(key::GunPurchase[6]));
    EXPECT_EQ(h.store().getInt(key::LevelNumber), landedLevel(5));
}

TEST_F(Quests, ADoneRowNeverAnswers) {
    h.store().setBool(key::Pistol, true);
    QuestPopup* quests = openGate(11, {315, 455});
    ASSERT_NE(quests, nullptr);
    tapRow(6);  // "Pistol", done
    EXPECT_EQ(shown<QuestPopup>(), quests);
    EXPECT_EQ(GunIndex, Gun::Saw);
}

}  // namespace
