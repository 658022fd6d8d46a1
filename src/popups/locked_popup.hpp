#pragma once

#include "popups/pop_in_panel.hpp"

// The level-locked popup: the level map opens it when the picked level's previous level is not won yet.
// Its one OK button closes it in place and gives the map back its touches.
class LockedPopup : public PopInPanel {
  public:
    explicit LockedPopup(RingAlert& frame) : PopInPanel(frame, "BG_A_Clear_Level.png") {}

  protected:
    void addButtons() override;
};
