/*
 * Builds all ten pictures once and turns pages by visibility alone, so browsing creates and frees
 * no sprites. The frame's page events arrive at next() and back(), which stop at the first and
 * last page. Otherwise they hand over to showPage(), which switches pictures and page buttons
 * together.
 */
#include "popups/library_popup.hpp"

#include <string>

#include "popups/ring_alert.hpp"

namespace {

struct LibraryIcon {
    eng::Vec2 at;  // design point
    int page;
};

// "Icon_1.png" to "Icon_10.png": two columns, three rows on the first page and two on the second.
constexpr std::array<LibraryIcon, 10> kIcons = {{
    {{288, 550}, 0},
    {{703, 550}, 0},
    {{288, 368}, 0},
    {{703, 368}, 0},
    {{288, 185}, 0},
    {{703, 185}, 0},
    {{288, 480}, 1},
    {{703, 480}, 1},
    {{288, 240}, 1},
    {{703, 240}, 1},
}};

constexpr int kLastPage = 1;

}  // namespace

void LibraryPopup::build() {
    menu_ = PageMenu::build(frame_);
    menu_.showPageButtons(false, true);
    menu_.place(frame_, {83, 350}, {940, 350}, {915, 65});
    frame_.addSprite("BG_A_Library-ipad.png", {512, 384});
    for (size_t i = 0; i < kIcons.size(); ++i) {
        icons_[i] = frame_.addSprite("Icon_" + std::to_string(i + 1) + ".png", kIcons[i].at);
        icons_[i]->setVisible(kIcons[i].page == 0);
    }
}

void LibraryPopup::next() {
    if (page_ == kLastPage) return;
    showPage(page_ + 1);
}

void LibraryPopup::back() {
    if (page_ == 0) return;
    showPage(page_ - 1);
}

void LibraryPopup::showPage(int page) {
    page_ = page;
    for (size_t i = 0; i < kIcons.size(); ++i) icons_[i]->setVisible(kIcons[i].page == page);
    // Page 0 passes (false, true) and page 1 passes (true, false), so neither end offers a button
    // that leads nowhere.
    menu_.showPageButtons(page > 0, page < kLastPage);
}
