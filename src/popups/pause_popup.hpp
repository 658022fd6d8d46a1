#pragma once

#include "engine/menu.hpp"
#include "popups/popup_mode.hpp"

// The pause popup that every level opens from its pause button, after it has paused the game loop. It
// offers: play on, the music toggle, free coins for a social post, restart the level, and the main menu.
class PausePopup : public PopupMode {
  public:
    using PopupMode::PopupMode;
    void build() override;

    void OnSound();
    void SoundCheck();
    // Pays 50 coins at every press (after the host's social post, whatever it did) and closes the popup.
    void OnFreeCoin();

  private:
    eng::RefPtr<eng::MenuItemImage> soundButton_;
};
