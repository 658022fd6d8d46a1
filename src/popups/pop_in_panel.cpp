/*
 * Animates a panel in, lets the derived class fill its menu through addButtons(), and delays each
 * button's handler until the panel has shrunk away.
 */
#include "popups/pop_in_panel.hpp"

#include <utility>

#include "engine/action.hpp"
#include "popups/ring_alert.hpp"

namespace {
constexpr float kPopIn = 0.3f;
constexpr float kSettle = 0.2f;
constexpr float kShrink = 0.3f;
// With scaleMin 0.8 the panel grows to 0.88 and then settles at 0.8.
constexpr double kOvershoot = 1.1;
}  // namespace

void PopInPanel::build() {
    panel_ = frame_.addSprite(picture_, {512, 384});
    panel_->setScale(0);
    float scale = frame_.scaleMin;
    panel_->runAction(eng::actions::sequence({
        eng::actions::scaleTo(kPopIn, static_cast<float>(kOvershoot * scale)),
        eng::actions::scaleTo(kSettle, scale),
    }));
    // The menu must exist before addButtons(), as addButton() adds its items to it.
    menu_ = eng::Menu::create();
    addButtons();
    panel_->addChild(menu_);
}

void PopInPanel::addButton(const std::string& file, eng::Vec2 at, const char* handlerName,
                           std::function<void()> handler) {
    auto item = RingAlert::button(file, [this, handlerName, handler = std::move(handler)](eng::MenuItem*) {
        RingAlert::playClick();
        // The shrink and the timer below share kShrink, so the handler comes due as the panel
        // reaches zero size.
        panel_->runAction(eng::actions::scaleTo(kShrink, 0));
        // The handler's first run ends the popup, and its timer with it; a repeated tap only sets the
        // same timer's interval again.
        frame_.schedule(
            handlerName, [handler](float) { handler(); }, kShrink);
    });
    item->setPosition(at);
    menu_->addItem(item);
}
