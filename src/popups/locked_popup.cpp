/*
 * Supplies the one button, whose delayed handler detaches the popup from its opener.
 */
#include "popups/locked_popup.hpp"

#include "popups/ring_alert.hpp"

void LockedPopup::addButtons() {
    addButton("DU_BT_Ok.png", {235, 60}, "On_OkClear", [this] { frame_.closeInPlace(); });
}
