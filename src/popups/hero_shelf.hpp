#pragma once

#include <array>

#include "engine/label.hpp"
#include "engine/sprite.hpp"
#include "popups/shop_catalog.hpp"

class ShopPopup;

// The shop's hero row: hero cards 1 to 5, bought with stars, each after the one before it, and from level 8
// on the robot card, the mech hero, bought with coins. Three cards show at a time, on two pages. A bought
// card's picture chooses its hero.
class HeroShelf {
  public:
    explicit HeroShelf(ShopPopup& shop) : shop_(shop) {}
    void build();
    void refresh();
    // Page 0: hero cards 1 to 3; page 1: hero cards 4 and 5 and the robot card.
    void showPage(int page);

    bool tryBuy(eng::Vec2 point);
    bool tryBuyRobot(eng::Vec2 point);
    bool tryChoose(eng::Vec2 point);
    bool tryChooseRobot(eng::Vec2 point);

    static constexpr int kRobot = 6;  // the robot card's number
    struct Card {
        eng::RefPtr<eng::Sprite> picture, buy, starIcon;  // card 1: `buy` is its done mark
        eng::RefPtr<eng::Label> price;
    };
    const Card& card(int number) const { return cards_[number]; }
    bool robotOffered() const { return robotOffered_; }

  private:
    const shop::HeroCardPlaces& placesOf(int card) const;
    void buy(int card);
    void buyRobot();
    void choose(int card);
    void chooseRobot();

    ShopPopup& shop_;
    std::array<Card, 7> cards_;  // index 1 to 5, then the robot card
    bool robotOffered_ = false;
};
