#pragma once

#include <array>

#include "common/tables.hpp"
#include "engine/label.hpp"
#include "engine/sprite.hpp"
#include "popups/page_menu.hpp"
#include "popups/popup_mode.hpp"

// The quest popup: the 18 quests on three pages of six rows, each with its picture, its reward badge and
// whether it is done, and the number of quests done. It pays nothing itself.
//
// Opened by the level map's Quests button it is a list to browse. Opened by the quest gate of level 6, 11
// or 15 (SpentStatus) it shows the page of that level's gate quests without page buttons, and a touch on
// a row that is not done leaves for the place where that quest can be done.
class QuestPopup : public PopupMode {
  public:
    using PopupMode::PopupMode;
    void build() override;
    void refresh() override;
    void touchDown(eng::Vec2 point) override;
    void tick() override;
    void next() override;
    void back() override;

    int page() const { return page_; }

  private:
    struct Row {
        eng::RefPtr<eng::Sprite> picture, badge, icon;
    };

    void showPage(int page);
    void takeRow(Quest quest);

    PageMenu menu_;
    std::array<Row, kQuestCount> rows_;
    eng::RefPtr<eng::Label> counter_;
    int page_ = 0;
};
