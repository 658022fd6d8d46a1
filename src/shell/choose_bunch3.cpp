/*
 * Lays out the level map and turns touches on it into popups, quest progress and a stored level
 * number. build() makes the two menus, then the sprites, and last starts a poll that runs for the
 * life of the map. A handler writes AlertIndex and its flags and calls openPopup(), which freezes
 * the map; CheckUpdate() thaws it once RingIndex reads Closed. These globals are the link between
 * the map and the popup, so they must be written before the popup is created.
 */
#include "shell/choose_bunch3.hpp"

#include <cstdio>

#include "common/game_state.hpp"
#include "common/interface_jni.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/sound_toggle.hpp"
#include "common/star_database.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"
#include "popups/ring_alert.hpp"
#include "save/store.hpp"

namespace {

constexpr SoundButtonPictures kSoundPictures{"PG2_BT_Sound_On.png", "PG2_BT_Sound_Off.png"};

// One picture serves both the normal and the pressed state. The point is in layout units, which
// GetPosition turns into screen units.
struct ButtonRow {
    const char* picture;
    float x, y;
};

// In the order of ChooseBunch3::ButtonId.
constexpr ButtonRow kButtons[] = {
    {"BT_Shop-ipad.png", 600, 690},         {"BT_Quests-ipad.png", 760, 690},
    {"BT_Library-ipad.png", 920, 690},      {"PG2_BT_Sound_On.png", 45, 710},
    {"CB_BT_Back-ipad.png", 70, 384},       {"BT_FB_Pg_2-ipad.png", 955, 300},
    {"BT_Twitter_Pg_2-ipad.png", 955, 170},
};

// Levels 5, 10 and 15 are the boss levels: their boards have pictures of their own and their star boards
// sit 40 units above the board.
struct BoardRow {
    const char* picture;
    eng::Vec2 board;
    eng::Vec2 starBoard;
};

// Indexed by level - 1, so level 5 is row 4. An extra row fails to compile, but a missing one
// would compile and leave a null picture at the end.
constexpr BoardRow kBoards[ChooseBunch3::kLevels] = {
    {"N_B_1_1.png", {90, 230}, {90, 230}},
    {"N_B_2_1.png", {207, 210}, {207, 210}},
    {"N_B_3_1.png", {245, 355}, {245, 355}},
    {"N_B_4_1.png", {370, 372}, {370, 372}},
    {"Boss_N_Bord_5_1.png", {497, 350}, {497, 390}},
    {"N_B_6_1.png", {617, 339}, {617, 339}},
    {"N_B_7_1.png", {720, 299}, {720, 299}},
    {"N_B_8_1.png", {827, 262}, {827, 262}},
    {"N_B_9_1.png", {763, 438}, {763, 438}},
    {"Boss_N_Bord_10_1.png", {880, 426}, {880, 466}},
    {"N_B_11_1.png", {315, 455}, {315, 455}},
    {"N_B_12_1.png", {335, 566}, {335, 566}},
    {"N_B_13_1.png", {244, 606}, {244, 606}},
    {"N_B_14_1.png", {223, 710}, {223, 710}},
    {"Boss_N_Bord_15_1.png", {370, 664}, {370, 704}},
};

// The three stars of a star board, in the board's own unscaled coordinates.
struct BoardStarRow {
    const char* picture;
    eng::Vec2 point;
};
constexpr BoardStarRow kBoardStars[3] = {
    {"Bord_Star__1.png", {12, 92}},
    {"Bord_Star__2.png", {38, 102}},
    {"Bord_Star__3.png", {60, 89}},
};

// The flying object circles from its start through these points, one second each, forever; the path dips
// below the bottom edge.
constexpr eng::Vec2 kFlyingStart{715, 30};
// The last point equals kFlyingStart, so every four-second lap follows the same path as the first.
constexpr eng::Vec2 kFlyingPath[] = {{820, 115}, {940, 30}, {820, -115}, {715, 30}};

}  // namespace

eng::RefPtr<ChooseBunch3> ChooseBunch3::create() {
    return createScreen<ChooseBunch3>();
}

// kButtons and kHandlers are both indexed by the id, so a new ButtonId needs an entry at the same
// place in each. The callback keeps a plain pointer to this screen and must not run once the
// screen is gone.
eng::RefPtr<eng::MenuItemImage> ChooseBunch3::makeButton(ButtonId id) {
    using Handler = void (ChooseBunch3::*)();
    static constexpr Handler kHandlers[] = {
        &ChooseBunch3::OnShop, &ChooseBunch3::OnQuestes, &ChooseBunch3::OnLibrary, &ChooseBunch3::OnSound,
        &ChooseBunch3::OnBack, &ChooseBunch3::OnFB,      &ChooseBunch3::OnTwiter};
    const ButtonRow& row = kButtons[id];
    Handler handler = kHandlers[id];
    auto item = eng::MenuItemImage::create(row.picture, row.picture,
                                           [this, handler](eng::MenuItem*) { (this->*handler)(); });
    item->setScale(scaleMin);
    item->setPosition(GetPosition(row.x, row.y));
    // Kept here as well as in the menu, since SoundCheck(), OnSound() and OnBack() reach their
    // button by id.
    buttons_[id] = item;
    return item;
}

bool ChooseBunch3::build() {
    // The mech hero is chosen only until the player is back on the map.
    if (HeroIndex == Hero::Mech) {
        HeroIndex = Hero::Hero1;
        GunIndex = Gun::Saw;
    }

    background_ = eng::Sprite::create("BG_PG_2-ipad.jpg");
    background_->setPosition(GetPosition(512, 384));
    background_->setScaleX(scaleX);
    background_->setScaleY(scaleY);
    addChild(background_, 0);

    bottomMenu_ =
        eng::Menu::create({makeButton(Shop), makeButton(Library), makeButton(Quests), makeButton(Sound)});
    bottomMenu_->setPosition(0, 0);
    addChild(bottomMenu_, 0);

    sideMenu_ = eng::Menu::create({makeButton(Back), makeButton(Facebook), makeButton(Twitter)});
    sideMenu_->setPosition(0, 0);
    addChild(sideMenu_, 100);

    // Read first: QuestUpdate() compares this total with its star limits and LoadAllItem() prints
    // it in the counter.
    starTotal_ = GetStar();
    QuestUpdate();
    LoadAllItem();
    // Needs the Sound button, which makeButton() stored while the bottom menu was built.
    SoundCheck();
    CoinVal = eng::Store::get().getInt(key::Coins);
    schedule(
        "CheckUpdate", [this](float) { CheckUpdate(); }, 0.01f);

    // A one-shot request to show the shop on arrival. It is cleared before use, so the next map
    // opens without it, and it is handled last because openPopup() disables the menus made above.
    if (ShopAlertOpen) {
        ShopAlertOpen = false;
        OnShop();
    }
    return true;
}

int ChooseBunch3::GetStar() {
    return StarDatabase::totalStars();
}

void ChooseBunch3::LoadAllItem() {
    flyingObject_ = eng::Sprite::create("Gallexy.png");
    flyingObject_->setPosition(GetPosition(kFlyingStart.x, kFlyingStart.y));
    flyingObject_->setScale(scaleMin);
    addChild(flyingObject_, 0);
    std::vector<eng::RefPtr<eng::Action>> loop;
    for (eng::Vec2 point : kFlyingPath)
        loop.push_back(eng::actions::moveTo(1.0f, GetPosition(point.x, point.y)));
    flyingObject_->runAction(eng::actions::repeatForever(eng::actions::sequence(std::move(loop))));
    // Once its quest is done it keeps circling unseen.
    flyingObject_->setVisible(!isQuestDone(Quest::Ufo));

    starCounter_ = eng::Sprite::create("Star-ipad.png");
    starCounter_->setPosition(GetPositionMin(75, 605));
    starCounter_->setScale(scaleMin);
    addChild(starCounter_, 0);
    char text[32];
    std::snprintf(text, sizeof text, "%d/%d", starTotal_, StarDatabase::kMaxTotal);
    starCounterLabel_ = eng::Label::create(text, "LobsterTwo-Bold.otf", 30);
    // A child of the counter sprite, so this point is in the sprite's own space and the label
    // moves and scales with it.
    starCounterLabel_->setPosition(55, 38);
    starCounterLabel_->setTextColor({255, 255, 255, 255});
    starCounter_->addChild(starCounterLabel_);

    for (int i = 0; i < kLevels; ++i) {
        const BoardRow& row = kBoards[i];
        levelBoards_[i] = eng::Sprite::create(row.picture);
        levelBoards_[i]->setPosition(GetPosition(row.board.x, row.board.y));
        levelBoards_[i]->setScale(scaleMin);
        addChild(levelBoards_[i], 5);
        starBoards_[i] = eng::Sprite::create("Bord_Star.png");
        starBoards_[i]->setPosition(GetPosition(row.starBoard.x, row.starBoard.y));
        starBoards_[i]->setScale(scaleMin);
        addChild(starBoards_[i], 5);
    }
    // Runs last because the stars are attached to the star boards made in the loop above.
    AddStar();
}

// Creates all the star sprites, then shows as many per level as the star file gives. Each call
// adds a fresh set without removing the former one, so it belongs to a single set-up of the map.
void ChooseBunch3::AddStar() {
    for (int i = 0; i < kLevels; ++i) {
        for (int s = 0; s < 3; ++s) {
            boardStars_[i][s] = eng::Sprite::create(kBoardStars[s].picture);
            boardStars_[i][s]->setPosition(kBoardStars[s].point);
            starBoards_[i]->addChild(boardStars_[i][s], 5);
        }
    }
    const auto starCounts = StarDatabase::starsPerLevel();
    for (int i = 0; i < kLevels; ++i) {
        // A stored value outside 0 to 3 hides nothing.
        int shown = starCounts[i] >= 0 && starCounts[i] <= 3 ? starCounts[i] : 3;
        // With 2 stars, s = 0 and s = 1 are visible and s = 2 is hidden.
        for (int s = 0; s < 3; ++s) boardStars_[i][s]->setVisible(s < shown);
    }
}

// The limits are strict, so 10, 50 and 100 kills and 12 and 36 stars are the first values that
// count. With 50 kills the first two kill conditions hold and the third does not. starTotal_ must
// be set beforehand.
void ChooseBunch3::QuestUpdate() {
    eng::Store& store = eng::Store::get();
    CoinVal = store.getInt(key::Coins);
    completeQuest(Quest::Zombies10, store.getInt(key::ZombieKill) > 9);
    completeQuest(Quest::Stars, starTotal_ > 11);
    completeQuest(Quest::Zombies50, store.getInt(key::ZombieKill) > 49);
    completeQuest(Quest::Zombies100, store.getInt(key::ZombieKill) > 99);
    completeQuest(Quest::Perfect, starTotal_ > 35);
}

void ChooseBunch3::SoundCheck() {
    soundCheck(*buttons_[Sound], kSoundPictures);
}

void ChooseBunch3::OnSound() {
    toggleSound(*buttons_[Sound], kSoundPictures);
}

// Acts once for each closed popup: putting RingIndex back to None makes the following polls return
// at the first line until another popup closes.
void ChooseBunch3::CheckUpdate() {
    if (RingIndex != PopupReply::Closed) return;
    TouchEnable(true);
    bottomMenu_->setEnabled(true);
    sideMenu_->setEnabled(true);
    RingIndex = PopupReply::None;
}

void ChooseBunch3::openPopup() {
    // A closed reply still standing belongs to a popup gone before this one: the quest row that sent the
    // player here sets it as it leaves the old map. Left standing, the poll would give the map back under
    // the popup opened now.
    RingIndex = PopupReply::None;
    // Touches on the boards and presses on the two menus are stopped separately, so both must be
    // turned off here and both turned on again in CheckUpdate().
    TouchEnable(false);
    bottomMenu_->setEnabled(false);
    sideMenu_->setEnabled(false);
    eng::RefPtr<RingAlert> popup = RingAlert::create();
    if (!popup) {
        // Nothing to wait for: give the map back at once.
        TouchEnable(true);
        bottomMenu_->setEnabled(true);
        sideMenu_->setEnabled(true);
        return;
    }
    addChild(popup, RingAlert::kZOrder);
}

void ChooseBunch3::OnShop() {
    playEffectOnce(sound::Popup);
    AlertIndex = Popup::Shop;
    openPopup();
}

void ChooseBunch3::OnQuestes() {
    playEffectOnce(sound::Popup);
    AlertIndex = Popup::Quest;
    // False when the player asks for the quests; onBoardTouched() sets it to true when a level's
    // quest gate opens the same popup.
    SpentStatus = false;
    openPopup();
}

void ChooseBunch3::OnLibrary() {
    playEffectOnce(sound::Popup);
    AlertIndex = Popup::Library;
    openPopup();
}

void ChooseBunch3::OnBack() {
    buttons_[Back]->setEnabled(false);  // a second press must not build a second main menu
    eng::audio::stopAllEffects();
    playEffectOnce(sound::Click);
    SceneManager::OnMainMenu();
}

void ChooseBunch3::OnFB() {
    playEffectOnce(sound::Click);
    InterfaceJNI::PostOnFaceBook();
}

void ChooseBunch3::OnTwiter() {
    playEffectOnce(sound::Click);
    InterfaceJNI::PostOnTwitter();
}

// The argument is unused: TouchOnSprite() reads touchPoint, which must already hold this touch.
void ChooseBunch3::onTouchBegan(eng::Vec2) {
    TouchOnSprite();
}

// Tests the flying object before the boards, so where it passes over a board it takes the touch.
// Once hidden it is skipped, and the board beneath answers again. Where the boxes of two boards
// overlap, the lower level wins, because the loop stops at the first hit.
void ChooseBunch3::TouchOnSprite() {
    CoinVal = eng::Store::get().getInt(key::Coins);

    if (flyingObject_->isVisible() && flyingObject_->boundingBox().containsPoint(touchPoint)) {
        playEffectOnce(sound::Boom);
        flyingObject_->setVisible(false);
        completeQuest(Quest::Ufo);
        return;
    }

    for (int level = 1; level <= kLevels; ++level) {
        if (levelBoards_[level - 1]->boundingBox().containsPoint(touchPoint)) {
            onBoardTouched(level);
            return;
        }
    }
}

// Checks run from the lock to the quest gate to the loadout, and each outcome opens exactly one
// popup. A locked board leaves the stored LevelNumber as it was, while a board stopped by its
// quest gate has already stored its own.
void ChooseBunch3::onBoardTouched(int level) {
    eng::Store& store = eng::Store::get();
    playEffectOnce(sound::Click);

    // Level 1 has no level before it, so it skips both the lock and the quest gate.
    if (level == 1) {
        store.setInt(key::LevelNumber, 1);
        L1_Alert = true;
        AlertIndex = Popup::Shop;
        openPopup();
        return;
    }

    // The entry at level - 1 is that of the level before: touching board 7 reads CompleteLevel[6].
    if (!store.getBool(key::CompleteLevel[level - 1])) {
        AlertIndex = Popup::Locked;
        openPopup();
        return;
    }

    store.setInt(key::LevelNumber, level);
    // The first quest not yet done ends the check. A level with an empty gate passes straight on
    // to the shop popup.
    for (Quest quest : questGate(level)) {
        if (!isQuestDone(quest)) {
            playEffectOnce(sound::Popup);
            SpentStatus = true;
            AlertIndex = Popup::Quest;
            openPopup();
            return;
        }
    }
    AlertIndex = Popup::Shop;
    openPopup();
}
