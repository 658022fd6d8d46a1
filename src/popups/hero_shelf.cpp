/*
 * Lays out the shop's hero cards on two pages, with a robot card on the second that is offered
 * only from a certain level on. The heroes cost stars and open one after another, while the robot
 * costs coins and waits for no other card. build creates the sprites and fixes the layout, refresh
 * sets their look from purchases and funds, and showPage decides which are visible. The try
 * methods test a touch against visible cards and pass it on to buying or choosing, which update
 * the shared counters and selection and then the shop's display.
 */
#include "popups/hero_shelf.hpp"

#include <string>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "engine/platform_services.hpp"
#include "popups/ring_alert.hpp"
#include "popups/shop_popup.hpp"
#include "save/store.hpp"

namespace {

constexpr const char* kMechWarning = "If you die in this WAR then you have to again purchase.";

// Card 1 is owned from the start and has no flag to read.
bool isBought(int card) {
    return card == 1 || eng::Store::get().getBool(key::CommandoPurchase[card]);
}

// A hero card can be bought once the card before it is bought (card 2 always).
bool isOpen(int card) {
    return card == 2 || isBought(card - 1);
}

// A null sprite is never hit. Hidden sprites still are, so each caller also asks isVisible;
// otherwise cards of the other page would take touches.
bool inside(const eng::RefPtr<eng::Sprite>& node, eng::Vec2 point) {
    return node && node->boundingBox().containsPoint(point);
}

bool isOnFirstPage(int card) {
    return card <= 3;
}

}  // namespace

// Depends on robotOffered_, so build has to set that before it asks for any place.
const shop::HeroCardPlaces& HeroShelf::placesOf(int card) const {
    return robotOffered_ ? shop::kHeroPlacesWithRobot[card] : shop::kHeroPlacesWithoutRobot[card];
}

void HeroShelf::build() {
    RingAlert& frame = shop_.frame();
    // Decided once per build. refresh and showPage go by the same answer, so the layout stays
    // consistent even if the saved level changes meanwhile.
    robotOffered_ = eng::Store::get().getInt(key::LevelNumber) >= shop::kFirstMechLevel;

    cards_[1].picture = frame.addSprite(heroCard(1).colourPicture, placesOf(1).picture);
    // Card 1 holds its "Done" mark in the buy field and has neither price nor star icon; those two
    // stay null.
    cards_[1].buy = frame.addSprite("Done.png", placesOf(1).done);

    for (int number = 2; number <= kRobot; ++number) {
        const HeroRow& hero = heroCard(number);
        bool robot = number == kRobot;
        // The robot card is not placed at all where it is not offered; it stays hidden there.
        shop::HeroCardPlaces at = robot && !robotOffered_ ? shop::HeroCardPlaces{} : placesOf(number);
        Card& card = cards_[number];
        card.picture = frame.addSprite(hero.greyPicture, at.picture);
        card.buy = frame.addSprite(number == 2 ? "Buy_Back.png" : "Lock_Back.png", at.buy);
        // The robot's price is in coins and carries a "$"; the others show a bare number with a
        // star icon beside it.
        std::string price = robot ? std::to_string(hero.coinPrice) + " $" : std::to_string(hero.starPrice);
        card.price =
            eng::Label::create(price, shop::kFont, robot ? shop::kRobotPriceFontSize : shop::kFontSize);
        card.price->setPosition(frame.GetPositionMin(at.price));
        card.price->setScale(frame.scaleMin);
        frame.addChild(card.price);
        if (!robot) {
            card.starIcon = frame.addSprite("Star_Color.png", at.icon);
            card.starIcon->setScale(shop::kStarIconScale * frame.scaleMin);
        }
        // Starts on the first page, cards 1 to 3. Prices of bought cards are still shown at this
        // point; refresh hides them. The null test below is for the robot, which has no star icon.
        bool shown = isOnFirstPage(number);
        for (eng::Node* node : std::initializer_list<eng::Node*>{card.picture.get(), card.buy.get(),
                                                                 card.price.get(), card.starIcon.get()})
            if (node) node->setVisible(shown);
    }
}

// Changes pictures and button faces, and hides prices of bought cards, but never makes anything
// visible. It can therefore run on either page without revealing cards of the other.
void HeroShelf::refresh() {
    RingAlert& frame = shop_.frame();
    if (robotOffered_) {
        const HeroRow& robot = heroCard(kRobot);
        Card& card = cards_[kRobot];
        if (isBought(kRobot)) {
            card.picture->setTexture(robot.colourPicture);
            card.buy->setTexture("Done.png");
            // The "Done" mark has a place of its own, so the button sprite moves as well as
            // changing its picture.
            card.buy->setPosition(frame.GetPositionMin(placesOf(kRobot).done));
            card.price->setVisible(false);
        } else if (CoinVal >= robot.coinPrice) {
            card.picture->setTexture(robot.colourPicture);
            card.buy->setTexture("Buy.png");
        } else {
            card.picture->setTexture(robot.greyPicture);
            card.buy->setTexture("Buy_Back.png");
        }
    }
    // The robot is left out of this loop: it has no star icon and follows no buying order.
    for (int number = 2; number <= shop::kHeroCards; ++number) {
        const HeroRow& hero = heroCard(number);
        Card& card = cards_[number];
        if (isBought(number)) {
            card.picture->setTexture(hero.colourPicture);
            card.buy->setTexture("Done.png");
            card.buy->setPosition(frame.GetPositionMin(placesOf(number).done));
            card.price->setVisible(false);
            card.starIcon->setVisible(false);
        } else if (isOpen(number) && Star >= hero.starPrice) {
            card.picture->setTexture(hero.colourPicture);
            card.buy->setTexture("Buy.png");
        } else if (isOpen(number)) {
            // Open but too expensive gets the grey buy button; the lock is kept for cards whose
            // predecessor is not bought. With cards 1 and 2 bought, card 3 is open, while card 4
            // stays locked however many stars there are.
            card.picture->setTexture(hero.greyPicture);
            card.buy->setTexture("Buy_Back.png");
        } else {
            card.picture->setTexture(hero.greyPicture);
            card.buy->setTexture("Lock_Back.png");
        }
    }
}

// Page 0 is the first page and any other number the second. For card 2, page 0 compares true with
// true and shows it; page 1 compares true with false and hides it.
void HeroShelf::showPage(int page) {
    bool first = page == 0;
    for (int number = 1; number <= shop::kHeroCards; ++number) {
        Card& card = cards_[number];
        bool shown = isOnFirstPage(number) == first;
        card.picture->setVisible(shown);
        card.buy->setVisible(shown);
        // Card 1's price and star icon are null, so it must not reach the lines below.
        if (number == 1) continue;
        // A bought card shows no price.
        bool priced = shown && !isBought(number);
        card.price->setVisible(priced);
        card.starIcon->setVisible(priced);
    }
    Card& robot = cards_[kRobot];
    // Where the robot is not offered its sprites exist without a proper place, so they must stay
    // hidden on both pages.
    bool robotShown = !first && robotOffered_;
    robot.picture->setVisible(robotShown);
    robot.buy->setVisible(robotShown);
    robot.price->setVisible(robotShown && !isBought(kRobot));
}

// The ownership test matters because a bought card keeps its button sprite as the "Done" mark,
// which would otherwise sell the card again. A locked or unaffordable card leaves the touch
// untaken.
bool HeroShelf::tryBuy(eng::Vec2 point) {
    for (int number = 2; number <= shop::kHeroCards; ++number) {
        const Card& card = cards_[number];
        if (inside(card.buy, point) && Star >= heroCard(number).starPrice && !isBought(number) &&
            isOpen(number) && card.buy->isVisible()) {
            buy(number);
            return true;
        }
    }
    return false;
}

// The same tests as for the heroes, but against coins and without the buying order.
bool HeroShelf::tryBuyRobot(eng::Vec2 point) {
    const Card& card = cards_[kRobot];
    if (inside(card.buy, point) && eng::Store::get().getInt(key::Coins) >= heroCard(kRobot).coinPrice &&
        !isBought(kRobot) && card.buy->isVisible()) {
        buyRobot();
        return true;
    }
    return false;
}

// A touch on the picture of an unbought card is not taken.
bool HeroShelf::tryChoose(eng::Vec2 point) {
    for (int number = 1; number <= shop::kHeroCards; ++number) {
        const Card& card = cards_[number];
        if (inside(card.picture, point) && isBought(number) && card.picture->isVisible()) {
            choose(number);
            return true;
        }
    }
    return false;
}

bool HeroShelf::tryChooseRobot(eng::Vec2 point) {
    const Card& card = cards_[kRobot];
    if (inside(card.picture, point) && card.picture->isVisible() && isBought(kRobot)) {
        chooseRobot();
        return true;
    }
    return false;
}

// Relies on tryBuy for the checks. Only stars are spent, so the SpentDoller total is left alone,
// whereas buyRobot adds its coin price to it.
void HeroShelf::buy(int number) {
    RingAlert::playClick();
    eng::Store::get().setBool(key::CommandoPurchase[number], true);
    Star -= heroCard(number).starPrice;
    eng::Store::get().setInt(key::StarValue, Star);
    shop_.SetStar();
    shop_.frame().Status();
}

void HeroShelf::buyRobot() {
    eng::Store& store = eng::Store::get();
    int price = heroCard(kRobot).coinPrice;
    RingAlert::playClick();
    store.setBool(key::CommandoPurchase[kRobot], true);
    CoinVal -= price;
    store.setInt(key::Coins, CoinVal);
    store.setInt(key::SpentDoller, store.getInt(key::SpentDoller) + price);
    shop_.SetScore();
    shop_.frame().Status();
}

// Also ends the mech's hold on the gun: GunGrid refuses to change guns while the mech is chosen,
// so a new gun has to be set here. This comes before the preview is refreshed, and any other gun
// is kept.
void HeroShelf::choose(int number) {
    // Leaving the mech hero hands over the pistol, whether it was bought or not.
    if (GunIndex == Gun::TwinGuns) GunIndex = Gun::Pistol;
    shop_.showPreviewGun(true);
    RingAlert::playClick();
    HeroIndex = heroCard(number).hero;
    shop_.showPreviewGunPicture();
    shop_.showPreviewHeroPicture();
}

// Hero and gun are set as a pair, since the twin guns go with the mech. The separate gun preview
// is switched off, which is why its picture is not refreshed here. The warning appears each time
// the mech is chosen, not when it is bought.
void HeroShelf::chooseRobot() {
    shop_.showPreviewGun(false);
    RingAlert::playClick();
    HeroIndex = Hero::Mech;
    GunIndex = Gun::TwinGuns;
    shop_.showPreviewHeroPicture();
    eng::messageBox("", kMechWarning);
}
