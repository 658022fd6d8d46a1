#pragma once

#include <functional>
#include <string>

#include "engine/menu.hpp"
#include "engine/sprite.hpp"
#include "popups/popup_mode.hpp"

// The small confirmation panels (reset confirm, level locked): one picture that pops in from nothing, with
// buttons that shrink it back to nothing and run their real handler 0.3 s later. A second tap during the
// shrink plays the click again but still leads to one run of the handler.
class PopInPanel : public PopupMode {
  public:
    PopInPanel(RingAlert& frame, std::string picture) : PopupMode(frame), picture_(std::move(picture)) {}
    void build() override;

  protected:
    // The mode's buttons, added to the panel's menu after the pop-in has started.
    virtual void addButtons() = 0;
    // A button of the panel at a point of the panel's picture; `handler` runs once, after the shrink.
    void addButton(const std::string& file, eng::Vec2 at, const char* handlerName,
                   std::function<void()> handler);

  private:
    std::string picture_;
    eng::RefPtr<eng::Sprite> panel_;
    eng::RefPtr<eng::Menu> menu_;
};
