#pragma once

#include "engine/label.hpp"
#include "engine/menu.hpp"
#include "engine/sprite.hpp"
#include "popups/gun_grid.hpp"
#include "popups/hero_shelf.hpp"
#include "popups/popup_mode.hpp"

class RingAlert;

// The shop, which is also the loadout before a level: the preview of the chosen hero and gun, the gun grid,
// the hero row on two pages, the balance of coins and stars, and the back, next and play buttons. A touch
// buys, upgrades or chooses; play starts the level in "LevelNumber" (or shows the level map when the shop
// was opened from the map's Shop button). While it is open it pays the two spending quests.
//
// Every purchase is stored at once; the chosen hero and gun live only in HeroIndex and GunIndex.
class ShopPopup : public PopupMode {
  public:
    explicit ShopPopup(RingAlert& frame) : PopupMode(frame), guns_(*this), heroes_(*this) {}
    void build() override;
    void refresh() override;
    void touchDown(eng::Vec2 point) override;
    void tick() override;
    void next() override;
    void back() override;

    // The play button.
    void OnNext_A_1();
    // The balance labels, rewritten after coins or stars change.
    void SetScore();
    void SetStar();

    void showPreviewGun(bool shown);
    void showPreviewGunPicture();
    void showPreviewHeroPicture();

    RingAlert& frame() const { return frame_; }
    int page() const { return page_; }
    const GunGrid& guns() const { return guns_; }
    const HeroShelf& heroes() const { return heroes_; }
    eng::Label* coinLabel() const { return coinLabel_.get(); }
    eng::Label* starLabel() const { return starLabel_.get(); }
    eng::Sprite* heroPreview() const { return heroPreview_.get(); }
    eng::Sprite* gunPreview() const { return gunPreview_.get(); }

  private:
    GunGrid guns_;
    HeroShelf heroes_;
    eng::RefPtr<eng::MenuItemImage> backButton_, nextButton_, playButton_;
    eng::RefPtr<eng::Sprite> heroPreview_, gunPreview_;
    eng::RefPtr<eng::Label> coinLabel_, starLabel_;
    int page_ = 0;
};
