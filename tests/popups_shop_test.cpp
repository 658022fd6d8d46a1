// The shop as a player uses it from the level map: buying guns and heroes, upgrading, choosing the
// loadout, and what of it survives a restart.

#include <gtest/gtest.h>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/tables.hpp"
#include "harness/harness.hpp"
#include "players/screen_lookup.hpp"
#include "popups/ring_alert.hpp"
#include "popups/shop_popup.hpp"

namespace {

class Shop : public ::testing::Test {
  protected:
    // The level map, then its Shop button (or the pick of a level board).
    ShopPopup* open(eng::Vec2 designTap = kShopButton) {
        SceneManager::goLevelSelect();
        h.step();
        h.tap(designTap);
        h.step();
        RingAlert* popup = findPopup(h.scene());
        return popup ? dynamic_cast<ShopPopup*>(popup->mode()) : nullptr;
    }
    void tapNode(const eng::Node* node) {
        h.tap(h.designCentre(node));
        h.step();
    }
    int coins() { return h.store().getInt(key::Coins); }

    static constexpr eng::Vec2 kShopButton{600, 690};
    static constexpr eng::Vec2 kLevel8Board{827, 262};
    static constexpr eng::Vec2 kBackButton{120, 240}, kNextButton{910, 240}, kPlayButton{910, 70};
    Harness h;
};

TEST_F(Shop, BuyingTheExactPriceBuysAndTheSpendingQuestPaysAtOnce) {
    h.store().setInt(key::Coins, 1500);
    ShopPopup* shop = open();
    ASSERT_NE(shop, nullptr);
    const GunGrid::Card& pistol = shop->guns().card(2);
    const GunGrid::Card& blueGun = shop->guns().card(3);
    EXPECT_EQ(pictureOf(pistol.buy.get()), "Buy.png");
    EXPECT_EQ(pictureOf(pistol.picture.get()), "Gun_Yellow_5.png");
    EXPECT_EQ(pictureOf(blueGun.buy.get()), "Buy_Back.png");

    tapNode(blueGun.buy.get());  // too few coins: nothing happens
    EXPECT_FALSE(h.store().getBool(key::GunPurchase[3]));

    h.sound().clear();
    tapNode(pistol.buy.get());
    EXPECT_TRUE(h.store().getBool(key::GunPurchase[2]));
    EXPECT_EQ(h.timesPlayed(sound::Click), 1);
    EXPECT_FALSE(pistol.buy->isVisible());
    EXPECT_TRUE(pistol.upgrade->isVisible());
    EXPECT_TRUE(pistol.board->isVisible());
    EXPECT_EQ(h.store().getInt(key::SpentDoller), 1500);
    // 1500 counted as spent: "GoldOiller" pays 50 within one check of the open shop.
    h.step(2);
    EXPECT_TRUE(h.store().getBool(key::GoldOiller));
    EXPECT_EQ(coins(), 50);
    EXPECT_EQ(h.store().getInt(key::CountQuest), 1);
    EXPECT_EQ(shop->coinLabel()->string(), "50");
    // Buying does not choose.
    EXPECT_EQ(GunIndex, Gun::Saw);
    tapNode(pistol.picture.get());
    EXPECT_EQ(GunIndex, Gun::Pistol);
    EXPECT_EQ(pictureOf(shop->gunPreview()), "H_1_G_1.png");

    h.restart();
    EXPECT_TRUE(h.store().getBool(key::GunPurchase[2]));
    EXPECT_EQ(h.store().getInt(key::Coins), 50);
    EXPECT_EQ(GunIndex, Gun::Saw);  // the choice lives in memory only
}

TEST_F(Shop, SixUpgradeStepsFillTheBarTo99Point3AndAFullGunTakesNoMore) {
    h.store().setInt(key::Coins, 100000);
    ShopPopup* shop = open();
    ASSERT_NE(shop, nullptr);
    const GunGrid::Card& saw = shop->guns().card(1);
    EXPECT_EQ(saw.boardLabel->string(), "200 $");
    h.sound().clear();
    for (int tap = 0; tap < 7; ++tap) {
        tapNode(saw.upgrade.get());
        h.seconds(0.3);  // the press animation
    }
    EXPECT_EQ(h.timesPlayed(sound::Upgrade), 6);
    EXPECT_EQ(h.store().getInt(key::GunPower[1]), 6);
    EXPECT_NEAR(h.store().getFloat(key::ProgressGun[1]), 99.3f, 1e-3);
    EXPECT_EQ(h.store().getString(key::TextGun[1]), "1000 $");
    EXPECT_FALSE(saw.board->isVisible());
    EXPECT_TRUE(saw.upgrade->isVisible());
    // 200 + 300 + 400 + 600 + 800 + 1000 paid; only the saw's own small amounts count as spent.
    EXPECT_EQ(coins(), 100000 - 3300);
    EXPECT_EQ(h.store().getInt(key::SpentDoller), 25 + 50 + 100 + 150 + 200 + 300);

    // The destroyer's upgrades count nothing; the shotgun's count their price.
    h.store().setBool(key::GunPurchase[6], true);
    h.store().setBool(key::GunPurchase[4], true);
    shop = open();
    int spent = h.store().getInt(key::SpentDoller);
    tapNode(shop->guns().card(6).upgrade.get());
    EXPECT_EQ(h.store().getInt(key::GunPower[6]), 1);
    EXPECT_EQ(h.store().getInt(key::SpentDoller), spent);
    h.seconds(0.3);
    tapNode(shop->guns().card(4).upgrade.get());
    EXPECT_EQ(h.store().getInt(key::SpentDoller), spent + 1000);

    // Reopened, the shop shows the stored bar and label.
    h.restart();
    shop = open();
    EXPECT_NEAR(shop->guns().card(1).bar->percentage(), 99.3f, 1e-3);
    EXPECT_FALSE(shop->guns().card(1).board->isVisible());
    EXPECT_EQ(shop->guns().card(6).boardLabel->string(), "2400 $");
}

TEST_F(Shop, UpgradeWithTooFewCoinsOnlyPresses) {
    h.store().setInt(key::Coins, 199);
    ShopPopup* shop = open();
    ASSERT_NE(shop, nullptr);
    h.sound().clear();
    tapNode(shop->guns().card(1).upgrade.get());
    EXPECT_EQ(h.store().getInt(key::GunPower[1]), 0);
    EXPECT_EQ(coins(), 199);
    EXPECT_EQ(h.sound().effects().size(), 0u);
    EXPECT_EQ(h.store().getString(key::TextGun[1]), "200 $");  // written back unchanged
}

TEST_F(Shop, HeroCardsNeedTheirStarsAndTheCardBefore) {
    h.store().setInt(key::StarValue, 14);
    ShopPopup* shop = open();
    ASSERT_NE(shop, nullptr);
    const HeroShelf& heroes = shop->heroes();
    EXPECT_EQ(pictureOf(heroes.card(2).buy.get()), "Buy.png");
    EXPECT_EQ(pictureOf(heroes.card(3).buy.get()), "Lock_Back.png");

    tapNode(heroes.card(3).buy.get());  // locked, whatever the stars
    EXPECT_FALSE(h.store().getBool(key::CommandoPurchase[3]));

    tapNode(heroes.card(2).buy.get());
    EXPECT_TRUE(h.store().getBool(key::CommandoPurchase[2]));
    EXPECT_EQ(h.store().getInt(key::StarValue), 8);
    EXPECT_EQ(shop->starLabel()->string(), "8");
    EXPECT_EQ(pictureOf(heroes.card(2).buy.get()), "Done.png");
    EXPECT_FALSE(heroes.card(2).price->isVisible());
    EXPECT_EQ(pictureOf(heroes.card(3).buy.get()), "Buy.png");

    tapNode(heroes.card(3).buy.get());
    EXPECT_EQ(h.store().getInt(key::StarValue), 0);
    EXPECT_EQ(HeroIndex, Hero::Hero1);  // buying does not choose

    tapNode(heroes.card(3).picture.get());
    EXPECT_EQ(HeroIndex, Hero::Hero3);
    EXPECT_EQ(pictureOf(shop->heroPreview()), "H_3_B_1.png");
    EXPECT_EQ(pictureOf(shop->gunPreview()), "H_3_G_6.png");
}

TEST_F(Shop, TheMechHeroFromLevelEightThenAHeroCardHandsOverThePistol) {
    h.store().setBool(key::CompleteLevel[7], true);
    h.store().setInt(key::Coins, 4000);
    ShopPopup* shop = open(kLevel8Board);
    ASSERT_NE(shop, nullptr);
    const HeroShelf& heroes = shop->heroes();
    EXPECT_TRUE(heroes.robotOffered());
    EXPECT_FALSE(heroes.card(HeroShelf::kRobot).buy->isVisible());

    h.tap(kNextButton);
    h.step();
    EXPECT_EQ(shop->page(), 1);
    const HeroShelf::Card& robot = heroes.card(HeroShelf::kRobot);
    ASSERT_TRUE(robot.buy->isVisible());
    EXPECT_FALSE(heroes.card(2).picture->isVisible());

    tapNode(robot.buy.get());
    EXPECT_TRUE(h.store().getBool(key::CommandoPurchase[6]));
    EXPECT_EQ(h.store().getInt(key::SpentDoller), 4000);
    EXPECT_EQ(coins(), 50);  // all 4000 paid, then "GoldOiller" for the spending
    EXPECT_EQ(pictureOf(robot.buy.get()), "Done.png");

    tapNode(robot.picture.get());
    EXPECT_EQ(HeroIndex, Hero::Mech);
    EXPECT_EQ(GunIndex, Gun::TwinGuns);
    EXPECT_FALSE(shop->gunPreview()->isVisible());
    ASSERT_FALSE(h.messages().empty());
    EXPECT_EQ(h.messages().back().title, "If you die in this WAR then you have to again purchase.");

    // With the mech hero chosen, upgrades and gun pictures ignore touches.
    h.store().setInt(key::Coins, 1000);
    tapNode(shop->guns().card(1).upgrade.get());
    tapNode(shop->guns().card(1).picture.get());
    EXPECT_EQ(h.store().getInt(key::GunPower[1]), 0);
    EXPECT_EQ(GunIndex, Gun::TwinGuns);

    // Back to the first page and hero card 1: the pistol, although it was never bought.
    h.tap(kBackButton);
    h.step();
    EXPECT_EQ(shop->page(), 0);
    tapNode(heroes.card(1).picture.get());
    EXPECT_EQ(HeroIndex, Hero::Hero1);
    EXPECT_EQ(GunIndex, Gun::Pistol);
}

TEST_F(Shop, FromTheShopButtonPlayAndBackBothReturnToTheMap) {
    ShopPopup* shop = open();
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(shop->heroes().robotOffered());
    // Without the robot card, cards 4 and 5 stand centred on the second page.
    EXPECT_EQ(h.designCentre(shop->heroes().card(4).picture.get()).x, 370);

    h.tap(kPlayButton);
    h.step();
    EXPECT_EQ(findPopup(h.scene()), nullptr);
    EXPECT_EQ(h.store().getInt(key::LevelNumber), 0);

    shop = open();
    ASSERT_NE(shop, nullptr);
    h.tap(kBackButton);  // on the first page
    h.step();
    EXPECT_EQ(findPopup(h.scene()), nullptr);
}

}  // namespace
