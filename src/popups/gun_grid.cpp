/*
 * Builds the shop's gun cards once, then repaints them from the saved purchases, upgrade levels
 * and the coin count. A touch goes through one of the try methods, which test the cards in number
 * order and hand the first match to upgrade, buy or choose. Upgrading and buying take the price
 * from CoinVal, write the result to the store and tell the shop to update its score and status.
 * build has to run before the rest, since refresh uses the sprites and labels it creates without
 * checking them.
 */
#include "popups/gun_grid.hpp"

#include <string>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"
#include "popups/ring_alert.hpp"
#include "popups/shop_popup.hpp"
#include "save/store.hpp"

namespace {

constexpr float kPressScale = 0.85f;
constexpr float kPressTime = 0.1f;

std::string priceText(int coins) {
    return std::to_string(coins) + " $";
}

// Card 1 counts as owned without a look at the store, so no purchase flag has to be set for it.
bool isBought(int card) {
    return card == 1 || eng::Store::get().getBool(key::GunPurchase[card]);
}

// False for a sprite that was never made. Visibility is not tested here: a hidden button still has
// its box, so callers check isVisible themselves.
bool inside(const eng::RefPtr<eng::Sprite>& node, eng::Vec2 point) {
    return node && node->boundingBox().containsPoint(point);
}

}  // namespace

void GunGrid::build() {
    RingAlert& frame = shop_.frame();
    for (int number = 1; number <= shop::kGunCards; ++number) {
        const WeaponRow& weapon = gunCard(number);
        const shop::GunCardPlaces& at = shop::kGunCardPlaces[number];
        Card& card = cards_[number];
        card.picture = frame.addSprite(number == 1 ? weapon.colourPicture : weapon.greyPicture, at.picture);

        card.board = frame.addSprite("Text_Bord.png", at.board);
        card.boardLabel =
            eng::Label::create(priceText(shop::kUpgradePrice[number][0]), shop::kFont, shop::kFontSize);
        // The label is a child of the board, so it is placed relative to it and hides along with
        // it. The coin price further down hangs on the frame instead, and so needs its own scale
        // and its own hiding.
        card.boardLabel->setPosition(shop::kBoardLabel);
        card.board->addChild(card.boardLabel);

        // Card 1 has nothing to buy, so its buy and coinPrice stay null; loops that touch them
        // start at card 2.
        if (number != 1) {
            card.buy = frame.addSprite("Buy_Back.png", at.buy);
            card.coinPrice = eng::Label::create(priceText(weapon.coinPrice), shop::kFont, shop::kFontSize);
            card.coinPrice->setPosition(frame.GetPositionMin(at.coinPrice));
            card.coinPrice->setScale(frame.scaleMin);
            frame.addChild(card.coinPrice);
        }

        card.upgrade = frame.addSprite("BT_Plus_Sign.png", at.upgrade);
        card.barBack = frame.addSprite("Buy_1.png", at.bar);
        card.bar = eng::ProgressBar::create("Buy_1_2.png");
        // The bar is pinned at its left edge and changes in width only, so it fills from left to
        // right.
        card.bar->setMidpoint({0, 0.5f});
        card.bar->setBarChangeRate({1, 0});
        card.bar->setPercentage(0);
        card.bar->setPosition(frame.GetPositionMin(at.bar));
        card.bar->setScale(frame.scaleMin);
        frame.addChild(card.bar);

        // Upgrades show once the card is bought; the saw is owned from the start.
        bool owned = number == 1;
        card.board->setVisible(owned);
        card.upgrade->setVisible(owned);
        card.barBack->setVisible(owned);
        card.bar->setVisible(owned);
    }
}

// Buying only changes the store and the coins; the card's new look comes from here. A bought card
// swaps its buy button and price for the upgrade controls. An unbought one is coloured when the
// coins reach its price exactly or exceed it, and grey otherwise.
void GunGrid::refresh() {
    eng::Store& store = eng::Store::get();
    for (int number = 2; number <= shop::kGunCards; ++number) {
        const WeaponRow& weapon = gunCard(number);
        Card& card = cards_[number];
        if (isBought(number)) {
            card.picture->setTexture(weapon.colourPicture);
            card.buy->setVisible(false);
            card.coinPrice->setVisible(false);
            for (eng::Node* node : {card.upgrade.get(), card.barBack.get(), card.board.get()})
                node->setVisible(true);
            card.bar->setVisible(true);
        } else if (CoinVal >= weapon.coinPrice) {
            card.picture->setTexture(weapon.colourPicture);
            card.buy->setTexture("Buy.png");
        } else {
            card.picture->setTexture(weapon.greyPicture);
            card.buy->setTexture("Buy_Back.png");
        }
    }
    // Runs after the loop above, which shows the board of every bought card: a fully upgraded one
    // has to be hidden again here. Card 1 takes part too, as it can be upgraded.
    for (int number = 1; number <= shop::kGunCards; ++number) {
        Card& card = cards_[number];
        // A hidden bar keeps its value until the card is bought and the bar shows.
        card.bar->setPercentage(store.getFloat(key::ProgressGun[number]));
        std::string text = store.getString(key::TextGun[number]);
        // Nothing is stored until the upgrade button is first pressed; until then the label keeps
        // the first step's price from build.
        if (!text.empty()) card.boardLabel->setString(text);
        if (store.getInt(key::GunPower[number]) == kUpgradeLevels) card.board->setVisible(false);
    }
}

// Takes the touch even when the coins do not suffice or the gun is at its top level, since upgrade
// checks both itself. While the mech hero is chosen, no gun can be upgraded.
bool GunGrid::tryUpgrade(eng::Vec2 point) {
    for (int number = 1; number <= shop::kGunCards; ++number) {
        const Card& card = cards_[number];
        if (inside(card.upgrade, point) && card.upgrade->isVisible() && HeroIndex != Hero::Mech) {
            upgrade(number);
            return true;
        }
    }
    return false;
}

// Unlike tryUpgrade, this leaves the touch untaken when the coins are short.
bool GunGrid::tryBuy(eng::Vec2 point) {
    for (int number = 2; number <= shop::kGunCards; ++number) {
        const Card& card = cards_[number];
        if (inside(card.buy, point) && CoinVal >= gunCard(number).coinPrice && card.buy->isVisible()) {
            buy(number);
            return true;
        }
    }
    return false;
}

// No visibility test is needed, as this class never hides a card's picture. With the mech hero
// chosen the touch is refused, so the mech keeps its own gun.
bool GunGrid::tryChoose(eng::Vec2 point) {
    for (int number = 1; number <= shop::kGunCards; ++number) {
        if (inside(cards_[number].picture, point) && isBought(number) && HeroIndex != Hero::Mech) {
            choose(number);
            return true;
        }
    }
    return false;
}

void GunGrid::upgrade(int number) {
    RingAlert& frame = shop_.frame();
    Card& card = cards_[number];
    // The button shrinks and grows back over 0.2 seconds, whether or not the upgrade goes through.
    // The scales are absolute, hence the factor scaleMin, which returns it to its size in the
    // frame.
    card.upgrade->runAction(eng::actions::sequence({
        eng::actions::scaleTo(kPressTime, kPressScale * frame.scaleMin),
        eng::actions::scaleTo(kPressTime, frame.scaleMin),
    }));

    eng::Store& store = eng::Store::get();
    int level = store.getInt(key::GunPower[number]);
    // The level is the number of steps already bought and also the index of the next step's price.
    // At level 2 the price at index 2 is paid, the board then shows the price at index 3, and
    // level 3 is saved. The range test comes first because it guards the table lookup.
    if (level >= 0 && level < kUpgradeLevels && CoinVal >= shop::kUpgradePrice[number][level]) {
        int step = level + 1;
        int price = shop::kUpgradePrice[number][level];
        eng::audio::playEffect(sound::Upgrade, false, 1, 0, 1);
        if (step < kUpgradeLevels) {
            card.boardLabel->setString(priceText(shop::kUpgradePrice[number][step]));
        } else if (number <= 2) {
            card.board->setVisible(false);
        }
        CoinVal -= price;
        // The running total grows by what upgradeCounted gives for this step, not by the price
        // itself.
        store.setInt(key::SpentDoller, store.getInt(key::SpentDoller) + shop::upgradeCounted(number, step));
        store.setInt(key::Coins, CoinVal);
        shop_.SetScore();
        // The fifth step fills the bar by its own amount; the others share one.
        double fill = step == 5 ? shop::kBarStepFive : shop::kBarStep;
        card.bar->setPercentage(static_cast<float>(card.bar->percentage() + fill));
        level = step;
    }
    // Written back even when nothing was bought.
    store.setString(key::TextGun[number], card.boardLabel->string());
    store.setFloat(key::ProgressGun[number], card.bar->percentage());
    store.setInt(key::GunPower[number], level);
    frame.Status();
}

// Checks neither coins nor ownership: tryBuy must have done so, or CoinVal could fall below zero.
void GunGrid::buy(int number) {
    int price = gunCard(number).coinPrice;
    eng::Store& store = eng::Store::get();
    RingAlert::playClick();
    store.setBool(key::GunPurchase[number], true);
    CoinVal -= price;
    store.setInt(key::SpentDoller, store.getInt(key::SpentDoller) + price);
    store.setInt(key::Coins, CoinVal);
    shop_.SetScore();
    shop_.frame().Status();
}

void GunGrid::choose(int number) {
    shop_.showPreviewGun(true);
    RingAlert::playClick();
    // Set before the preview's picture is refreshed, so that the newly chosen gun is already
    // current by then.
    GunIndex = gunCard(number).gun;
    shop_.showPreviewGunPicture();
}
