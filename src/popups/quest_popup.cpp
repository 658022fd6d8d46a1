#include "popups/quest_popup.hpp"

#include <cstdio>
#include <optional>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "popups/ring_alert.hpp"
#include "save/store.hpp"

namespace {

constexpr int kLastPage = 2;  // pages 0 to 2 here; the quest table counts them 1 to 3

// Where a row's three pictures stand, by slot (design points).
struct RowPlaces {
    eng::Vec2 picture, badge, icon;
};
constexpr std::array<RowPlaces, 6> kSlots = {{
    {{298, 550}, {450, 565}, {155, 563}},
    {{298, 368}, {450, 383}, {155, 381}},
    {{298, 185}, {450, 200}, {155, 198}},
    {{725, 550}, {877, 565}, {583, 563}},
    {{725, 368}, {877, 383}, {583, 381}},
    {{725, 185}, {877, 200}, {583, 198}},
}};

// The rows of the third page that stand apart from the grid. A done badge normally moves 5 units left and
// down from where it stands; these two go to a place of their own instead.
struct RowException {
    Quest quest;
    std::optional<eng::Vec2> badge;
    std::optional<float> iconX;
    std::optional<eng::Vec2> doneBadge;
};
const RowException kExceptions[] = {
    {Quest::Perfect, eng::Vec2{443, 200}, std::nullopt, eng::Vec2{445, 195}},
    {Quest::Zombies100, std::nullopt, 571.0f, std::nullopt},
    {Quest::Maddoctor, std::nullopt, 571.0f, std::nullopt},
    {Quest::BonusLevel, eng::Vec2{870, 200}, 571.0f, eng::Vec2{875, 195}},
};
constexpr float kDoneBadgeShift = 5.0f;

const RowException* exceptionOf(Quest quest) {
    for (const RowException& e : kExceptions)
        if (e.quest == quest) return &e;
    return nullptr;
}

RowPlaces placesOf(const QuestRow& row) {
    RowPlaces places = kSlots[row.slot - 1];
    if (const RowException* e = exceptionOf(row.quest)) {
        if (e->badge) places.badge = *e->badge;
        if (e->iconX) places.icon.x = *e->iconX;
    }
    return places;
}

// Where a gate's row sends the player. Rows that are not listed never answer a touch.
enum class Destination { LevelMap, Level, FirstLevelWithoutHero3Mark };
struct RowTrip {
    Quest quest;
    bool click;
    bool openShop;             // the new level map opens the shop at once
    bool reply;                // RingIndex 1 for the map (the rows that start a level do not set it)
    std::optional<Hero> hero;  // lent for the trip, whether bought or not
    std::optional<Gun> gun;
    Destination destination;
    int level = 0;
};
const RowTrip kTrips[] = {
    {Quest::Ufo, false, false, true, {}, {}, Destination::LevelMap},
    {Quest::Butcher, false, false, false, {}, Gun::Saw, Destination::Level, 4},
    {Quest::Stars, false, false, true, {}, {}, Destination::LevelMap},
    {Quest::GoldOiller, true, true, true, {}, {}, Destination::LevelMap},
    {Quest::Upgrade, true, true, true, {}, {}, Destination::LevelMap},
    {Quest::Zombies50, true, false, false, {}, {}, Destination::Level, 6},
    {Quest::Combo, true, false, false, {}, {}, Destination::Level, 6},
    {Quest::Mech, true, false, false, Hero::Mech, Gun::TwinGuns, Destination::Level, 8},
    {Quest::Pistol, true, false, false, {}, Gun::Pistol, Destination::Level, 6},
    {Quest::Gunner, true, false, false, {}, {}, Destination::Level, 10},
    {Quest::Shotgun, true, false, false, {}, Gun::Shotgun, Destination::Level, 13},
    {Quest::Destroyer, true, false, false, {}, Gun::Destroyer, Destination::Level, 8},
    {Quest::Perfect, true, false, false, {}, {}, Destination::LevelMap},
    {Quest::Maddoctor, true, false, false, Hero::Hero2, Gun::Destroyer, Destination::Level, 5},
    {Quest::BonusLevel, true, false, false, Hero::Hero3, {}, Destination::FirstLevelWithoutHero3Mark},
};

const RowTrip& tripOf(Quest quest) {
    for (const RowTrip& trip : kTrips)
        if (trip.quest == quest) return trip;
    return kTrips[0];  // every caller asks for a listed row
}

int firstLevelWithoutHero3Mark() {
    for (int level = 1; level <= 5; ++level)
        if (!eng::Store::get().getBool(key::Comp_L[level])) return level;
    return 1;
}

}  // namespace

void QuestPopup::build() {
    menu_ = PageMenu::build(frame_);
    menu_.place(frame_, {80, 277}, {945, 277}, {915, 65});
    frame_.addSprite("BG_A_Quests-ipad.png", {512, 384});
    for (const QuestRow& quest : kQuests) {
        RowPlaces places = placesOf(quest);
        Row& row = rows_[static_cast<size_t>(quest.quest)];
        row.picture = frame_.addSprite(quest.rowPicture, places.picture);
        row.badge = frame_.addSprite(quest.rewardBadge, places.badge);
        row.icon = frame_.addSprite(quest.iconNotDone, places.icon);
        for (auto* sprite : {row.picture.get(), row.badge.get(), row.icon.get()})
            sprite->setVisible(quest.page == 1);
    }
    frame_.addSprite("Completed.png", {512, 70});
    counter_ = eng::Label::create("0/18", "SWEETASCANDY.TTF", 20);
    counter_->setPosition(frame_.GetPositionMin(690, 68));
    counter_->setScale(frame_.scaleMin);
    frame_.addChild(counter_);
    tick();

    if (SpentStatus) {
        // A gate shows the page of its level's quests and no page buttons.
        menu_.showPageButtons(false, false);
        int level = eng::Store::get().getInt(key::LevelNumber);
        if (level == 11) {
            page_ = 0;
            frame_.OnNext();
        }
        if (eng::Store::get().getInt(key::LevelNumber) == 15) {
            page_ = 1;
            frame_.OnNext();
        }
    } else {
        menu_.showPageButtons(false, true);
    }
}

void QuestPopup::refresh() {
    for (const QuestRow& quest : kQuests) {
        if (!isQuestDone(quest.quest)) continue;
        Row& row = rows_[static_cast<size_t>(quest.quest)];
        row.icon->setTexture(quest.iconDone);
        row.badge->setTexture("Done_Task.png");
        const RowException* e = exceptionOf(quest.quest);
        if (e && e->doneBadge) {
            row.badge->setPosition(frame_.GetPositionMin(*e->doneBadge));
        } else {
            // In the popup's own units: the shift does not scale with the window.
            row.badge->setPosition(row.badge->position() - eng::Vec2{kDoneBadgeShift, kDoneBadgeShift});
        }
    }
}

void QuestPopup::tick() {
    char text[32];
    std::snprintf(text, sizeof text, "%d/18", eng::Store::get().getInt(key::CountQuest));
    counter_->setString(text);
}

void QuestPopup::next() {
    if (page_ == kLastPage) return;
    showPage(page_ + 1);
}

void QuestPopup::back() {
    if (page_ == 0) return;
    showPage(page_ - 1);
}

void QuestPopup::showPage(int page) {
    page_ = page;
    for (const QuestRow& quest : kQuests) {
        Row& row = rows_[static_cast<size_t>(quest.quest)];
        bool shown = quest.page - 1 == page;
        for (auto* sprite : {row.picture.get(), row.badge.get(), row.icon.get()}) sprite->setVisible(shown);
    }
    // The gate of level 11 or 15 lands on its page with no way to leave it but the close button.
    int level = eng::Store::get().getInt(key::LevelNumber);
    bool gatePage = SpentStatus && ((page == 1 && level == 11) || (page == 2 && level == 15));
    if (gatePage)
        menu_.showPageButtons(false, false);
    else
        menu_.showPageButtons(page > 0, page < kLastPage);
}

void QuestPopup::touchDown(eng::Vec2 point) {
    if (!SpentStatus) return;
    for (const RowTrip& trip : kTrips) {
        const Row& row = rows_[static_cast<size_t>(trip.quest)];
        if (row.picture->boundingBox().containsPoint(point) && !isQuestDone(trip.quest) &&
            row.picture->isVisible()) {
            takeRow(trip.quest);
            return;
        }
    }
}

void QuestPopup::takeRow(Quest quest) {
    const RowTrip& trip = tripOf(quest);
    if (trip.click) RingAlert::playClick();
    if (trip.openShop) ShopAlertOpen = true;
    if (trip.reply) RingIndex = PopupReply::Closed;
    if (trip.hero) HeroIndex = *trip.hero;
    if (trip.gun) GunIndex = *trip.gun;

    // The popup stays alive until the opener's next step, so the switch below may still read the trip.
    frame_.detach();
    switch (trip.destination) {
        case Destination::LevelMap:
            SceneManager::goLevelSelect();
            break;
        case Destination::Level:
            SceneManager::OnLevel(trip.level);
            break;
        case Destination::FirstLevelWithoutHero3Mark:
            SceneManager::OnLevel(firstLevelWithoutHero3Mark());
            break;
    }
}
