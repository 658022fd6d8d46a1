#pragma once

#include <memory>
#include <string>

#include "common/game_state.hpp"
#include "common/screen.hpp"
#include "engine/menu.hpp"
#include "engine/sprite.hpp"

class PopupMode;

// The popup layer: one frame that every dialog of the game is built in. The opener writes AlertIndex (and
// whatever that mode reads), creates the frame with RingAlert::create() and adds it to itself at z-order
// 500; the frame dims the window, builds the mode that AlertIndex names and hands it the touches, the
// buttons' page flips and a 0.01 s tick. A mode ends the popup either in place (RingIndex 1 for the
// opener's poll, the game loop resumed, the frame removed) or by a scene switch.
//
// The modes themselves live in files of their own (shop, quests, library, level end, pause, welcome, reset,
// locked) behind the small PopupMode interface; this class only holds what they share.
class RingAlert : public Screen {
  public:
    static constexpr int kZOrder = 500;  // where openers add the popup

    static eng::RefPtr<RingAlert> create();
    RingAlert();
    ~RingAlert() override;

    // The popup's GetPositionMin scales by scaleMin and centres a 4:3 panel on a wider window (no vertical
    // offset is ever added).
    using Screen::GetPositionMin;
    eng::Vec2 GetPositionMin(eng::Vec2 design) const { return GetPositionMin(design.x, design.y); }

    // Reloads CoinVal and Star from their keys and lets the mode redraw its state.
    void Status();
    // The spending check, every 0.01 s in every mode.
    void CheckSpent1000(float dt);
    // Touch-down in the popup's node space (stored in touchPoint first).
    void TouchOnSprite();

    // Button handlers shared by several modes.
    void OnNext();
    void OnBack();
    void OnOk();        // victory and defeat: to the level map
    void OnHome();      // pause and welcome: to the main menu
    void OnRestart();   // pause: the running level again
    void OnMainNext();  // pause play, welcome OK, quest and library close

    // Ends the popup in place: RingIndex 1, game loop resumed, frame removed.
    void closeInPlace();
    // Takes the frame off its opener (its timers and actions stop), as before a scene switch. The opener
    // keeps it alive until its next step, so the button, timer or touch that got here can finish; still,
    // nothing should rely on the frame's nodes afterwards.
    void detach();

    // The click of every popup button.
    static void playClick();

    // Helpers the modes build with: a sprite child of the popup at a design point through GetPositionMin,
    // scaled by scaleMin; and an image button whose normal and pressed pictures are the same file.
    eng::RefPtr<eng::Sprite> addSprite(const std::string& file, eng::Vec2 design, int z = 0);
    static eng::RefPtr<eng::MenuItemImage> button(const std::string& file, eng::MenuItem::Callback cb);

    // The panel of the level-end and welcome popups: it drops in from above the window, bounces 16 units
    // and settles at the centre within 1.1 s.
    eng::RefPtr<eng::Sprite> addSlidingPanel(const std::string& file);

    // The mode built at set-up (AlertIndex then).
    Popup kind() const { return kind_; }
    PopupMode* mode() const { return mode_.get(); }

  protected:
    bool build() override;
    float positionMinOffset() const override;
    void touchesBegan(const std::vector<eng::Touch*>& touches) override;
    void onTouchEnded(eng::Vec2 point) override;

  private:
    Popup kind_ = Popup::None;
    std::unique_ptr<PopupMode> mode_;
    eng::RefPtr<eng::Sprite> backdrop_;
};
