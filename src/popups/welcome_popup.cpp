/*
 * Builds the welcome panel with two buttons that start disabled and are enabled together by a
 * one-shot timer on the frame.
 */
#include "popups/welcome_popup.hpp"

#include "popups/ring_alert.hpp"

namespace {
constexpr float kButtonsLocked = 1.0f;
}

void WelcomePopup::build() {
    auto panel = frame_.addSlidingPanel("BG_W.png");
    okButton_ = RingAlert::button("BT_Ok.png", [this](eng::MenuItem*) { frame_.OnMainNext(); });
    // Positions are the panel's own coordinates, without GetPositionMin, because the menu is the
    // panel's child and slides in with it.
    okButton_->setPosition(420, 57);
    homeButton_ = RingAlert::button("BT_Home.png", [this](eng::MenuItem*) { frame_.OnHome(); });
    homeButton_->setPosition(93, 51);
    okButton_->setEnabled(false);
    homeButton_->setEnabled(false);
    frame_.scheduleOnce(
        "OnTouchTrue", [this](float) { OnTouchTrue(); }, kButtonsLocked);
    panel->addChild(eng::Menu::create({okButton_, homeButton_}));
}

void WelcomePopup::OnTouchTrue() {
    okButton_->setEnabled(true);
    homeButton_->setEnabled(true);
}
