#pragma once

#include <array>

#include "engine/label.hpp"
#include "engine/progress_bar.hpp"
#include "engine/sprite.hpp"
#include "popups/shop_catalog.hpp"

class ShopPopup;

// The shop's gun grid: cards 1 to 6, always shown. A card that is bought shows its upgrade button, its
// upgrade bar and the price board of its next step; one that is not shows its buy button, greyed while the
// coins do not suffice. The card picture chooses the gun once it is bought (the saw always).
class GunGrid {
  public:
    explicit GunGrid(ShopPopup& shop) : shop_(shop) {}
    void build();
    void refresh();

    // The touch tests of the shop, each true when it took the touch.
    bool tryUpgrade(eng::Vec2 point);
    bool tryBuy(eng::Vec2 point);
    bool tryChoose(eng::Vec2 point);

    struct Card {
        eng::RefPtr<eng::Sprite> picture, board, buy, upgrade, barBack;
        eng::RefPtr<eng::Label> boardLabel, coinPrice;
        eng::RefPtr<eng::ProgressBar> bar;
    };
    const Card& card(int number) const { return cards_[number]; }

  private:
    void upgrade(int card);
    void buy(int card);
    void choose(int card);

    ShopPopup& shop_;
    std::array<Card, 7> cards_;  // index 1 to 6
};
