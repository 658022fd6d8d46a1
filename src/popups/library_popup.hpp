#pragma once

#include <array>

#include "engine/sprite.hpp"
#include "popups/page_menu.hpp"
#include "popups/popup_mode.hpp"

// The library popup: ten pictures on two pages, with page buttons and a close button back to the level
// map. It reads and writes no key and its pictures do not answer touches.
class LibraryPopup : public PopupMode {
  public:
    using PopupMode::PopupMode;
    void build() override;
    void next() override;
    void back() override;

    int page() const { return page_; }

  private:
    void showPage(int page);

    PageMenu menu_;
    std::array<eng::RefPtr<eng::Sprite>, 10> icons_;
    int page_ = 0;
};
