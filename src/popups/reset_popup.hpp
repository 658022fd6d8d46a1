#pragma once

#include "popups/pop_in_panel.hpp"

// The reset-confirm popup of the main menu. OK runs the full progress reset and says how it went; close
// changes nothing. Either way a new main menu follows.
class ResetPopup : public PopInPanel {
  public:
    explicit ResetPopup(RingAlert& frame) : PopInPanel(frame, "DU_BG_A.png") {}

  protected:
    void addButtons() override;

  private:
    static void On_R_Ok();
    static void On_R_Close();
};
