/*
 * Creates the three buttons as one menu on the popup and forwards their taps to the frame's
 * OnBack(), OnNext() and OnMainNext(). build() has to come first, because place() and
 * showPageButtons() dereference the buttons it creates.
 */
#include "popups/page_menu.hpp"

#include "popups/ring_alert.hpp"

namespace {
constexpr int kMenuZ = 2;  // above the pages
}

PageMenu PageMenu::build(RingAlert& frame) {
    PageMenu menu;
    RingAlert* popup = &frame;  // the buttons are children of the popup and die with it
    menu.back = RingAlert::button("R_BT_Back-ipad.png", [popup](eng::MenuItem*) { popup->OnBack(); });
    menu.back->setVisible(false);
    menu.next = RingAlert::button("BT_Next-ipad.png", [popup](eng::MenuItem*) { popup->OnNext(); });
    menu.close =
        RingAlert::button("BT_A_Library_Next-ipad.png", [popup](eng::MenuItem*) { popup->OnMainNext(); });
    for (auto* item : {menu.back.get(), menu.next.get(), menu.close.get()}) item->setScale(frame.scaleMin);
    frame.addChild(eng::Menu::create({menu.back, menu.next, menu.close}), kMenuZ);
    // The handlers captured the popup's pointer and not the address of this struct, so they stay
    // valid when it is returned by value and stored in a mode.
    return menu;
}

void PageMenu::place(RingAlert& frame, eng::Vec2 backAt, eng::Vec2 nextAt, eng::Vec2 closeAt) const {
    back->setPosition(frame.GetPositionMin(backAt));
    next->setPosition(frame.GetPositionMin(nextAt));
    close->setPosition(frame.GetPositionMin(closeAt));
}

void PageMenu::showPageButtons(bool showBack, bool showNext) const {
    back->setVisible(showBack);
    next->setVisible(showNext);
}
