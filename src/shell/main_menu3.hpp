#pragma once

#include <array>

#include "common/screen.hpp"
#include "engine/label.hpp"
#include "engine/menu.hpp"
#include "engine/sprite.hpp"

// The main menu: the first screen of every launch. A splash background, the title dropping in, two
// characters, the lifetime kill count and six buttons: play (to the level map), reset (the reset-confirm
// popup), sound, more games, info (the privacy policy) and sharing (calls into the host activity).
class MainMenu3 : public Screen {
  public:
    static eng::RefPtr<MainMenu3> create();

    // Buttons.
    void OnPlay();
    void GameRESET();
    void OnSound();
    void OnMoreGame();
    void OnGameCenter();  // the info button
    void OnSharing();

    // The popup-closed poll, every 0.1 s: gives the buttons back when a popup has closed in place.
    void Update_Ads();
    void SoundCheck();

    // The six buttons in the order they are built: play, reset, sound, more games, info, sharing.
    enum ButtonId { Play, Reset, Sound, MoreGames, Info, Sharing, kButtonCount };
    eng::MenuItemImage* button(ButtonId id) const { return buttons_[id].get(); }
    eng::Label* killCountLabel() const { return killCount_.get(); }
    eng::Sprite* title() const { return title_.get(); }

  protected:
    bool build() override;

  private:
    void setButtonsEnabled(bool enabled);

    eng::RefPtr<eng::Sprite> background_, title_, character1_, character2_, killPlate_;
    eng::RefPtr<eng::Label> killCount_;
    std::array<eng::RefPtr<eng::MenuItemImage>, kButtonCount> buttons_;
    eng::RefPtr<eng::Menu> menu_;
};
