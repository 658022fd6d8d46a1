#pragma once

#include "engine/menu.hpp"

class RingAlert;

// The back, next and close buttons of the quest and library popups, in one menu above their pages. Back
// starts hidden; each mode places the three itself.
struct PageMenu {
    eng::RefPtr<eng::MenuItemImage> back, next, close;

    static PageMenu build(RingAlert& frame);
    void place(RingAlert& frame, eng::Vec2 backAt, eng::Vec2 nextAt, eng::Vec2 closeAt) const;
    // Shows or hides the two page buttons (close is always shown).
    void showPageButtons(bool showBack, bool showNext) const;
};
