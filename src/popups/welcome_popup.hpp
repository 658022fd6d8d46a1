#pragma once

#include "engine/menu.hpp"
#include "popups/popup_mode.hpp"

// The level-one welcome popup, opened by Level 1 when the player came from its board on the level map. Its
// OK button starts the play and its home button leaves for the main menu; both stay disabled for the first
// second, until Level 1 has paused the game loop behind it.
class WelcomePopup : public PopupMode {
  public:
    using PopupMode::PopupMode;
    void build() override;

    // Enables the two buttons (one second after opening).
    void OnTouchTrue();

  private:
    eng::RefPtr<eng::MenuItemImage> okButton_, homeButton_;
};
