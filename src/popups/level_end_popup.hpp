#pragma once

#include "engine/label.hpp"
#include "engine/menu.hpp"
#include "engine/sprite.hpp"
#include "popups/popup_mode.hpp"

// The victory and defeat popups. One panel slides in with the coins earned, the kills and the final combo
// of the level, and one OK button leads back to the level map. While it is built it also does the level-end
// bookkeeping: the kill, combo and weapon counters with their quests at every level end, and for a win the
// best stars in the star database, the stars shown growing on the panel with a burst, and the hero-3 marks
// with their "BonusLevel" reward.
class LevelEndPopup : public PopupMode {
  public:
    LevelEndPopup(RingAlert& frame, bool victory) : PopupMode(frame), victory_(victory) {}
    void build() override;

    // The victory's particle burst at a point of the popup.
    void ParticalStar(eng::Vec2 point, const std::string& descriptionFile);

  private:
    void recordStars();
    void countLevel();
    eng::RefPtr<eng::Label> addValueLabel(int value, const char* format, eng::Vec2 at);

    bool victory_;
    eng::RefPtr<eng::Sprite> panel_, starRow_;
};
