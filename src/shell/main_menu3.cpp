/*
 * Builds a screen of sprites and six buttons, then waits for callbacks. build() pairs each picture
 * row with a handler and starts a poll that runs every 0.1 s. GameRESET() switches the buttons off
 * and opens a popup over the screen; the answer comes back through RingIndex, where the poll finds
 * it and switches the buttons on again. Play leaves through SceneManager, while three other
 * buttons call InterfaceJNI.
 */
#include "shell/main_menu3.hpp"

#include <string>

#include "common/game_state.hpp"
#include "common/interface_jni.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/sound_toggle.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"
#include "popups/ring_alert.hpp"
#include "save/store.hpp"

namespace {

constexpr SoundButtonPictures kSoundPictures{"BT_Sound_On.png", "BT_Sound_Off.png"};

struct ButtonRow {
    const char* picture;
    float x, y;
};

// In the order of MainMenu3::ButtonId.
constexpr ButtonRow kButtons[] = {
    {"BT_Play-ipad.png", 680, 135},       {"BT_Reset.png", 105, 250}, {"BT_Sound_On.png", 940, 705},
    {"BT_More GAmes-ipad.png", 283, 130}, {"Info_p.png", 935, 580},   {"BT_Sharing.png", 150, 600},
};

}  // namespace

eng::RefPtr<MainMenu3> MainMenu3::create() {
    return createScreen<MainMenu3>();
}

bool MainMenu3::build() {
    background_ = eng::Sprite::create("BG_Splash-ipad.jpg");
    background_->setPosition(winSize.width / 2, winSize.height / 2);
    // Each axis takes its own factor, so the picture may be stretched; the other sprites use
    // scaleMin on both axes and keep their proportions.
    background_->setScaleX(scaleX);
    background_->setScaleY(scaleY);
    addChild(background_, 0);

    // The title drops onto the screen in the first half second and bounces twice.
    title_ = eng::Sprite::create("Title-ipad.png");
    title_->setPosition(GetPosition(580, 1200));
    title_->setScale(scaleMin);
    addChild(title_, 12);
    std::vector<eng::RefPtr<eng::Action>> drop;
    // Six moves of 0.5 s each, 3 s in all: from y 1200 down to 550, up to 565, down to 560, then
    // the same three stops again, coming to rest at 560.
    for (float y : {550.f, 565.f, 560.f, 550.f, 565.f, 560.f})
        drop.push_back(eng::actions::moveTo(0.5f, GetPosition(580, y)));
    title_->runAction(eng::actions::sequence(std::move(drop)));

    using Handler = void (MainMenu3::*)();
    // Indexed by the same id as kButtons, so both tables must change together: id 3 takes the
    // picture at (283, 130) and OnMoreGame.
    constexpr Handler kHandlers[] = {&MainMenu3::OnPlay,     &MainMenu3::GameRESET,    &MainMenu3::OnSound,
                                     &MainMenu3::OnMoreGame, &MainMenu3::OnGameCenter, &MainMenu3::OnSharing};
    for (int id = 0; id < kButtonCount; ++id) {
        const ButtonRow& row = kButtons[id];
        Handler handler = kHandlers[id];
        buttons_[id] = eng::MenuItemImage::create(row.picture, row.picture,
                                                  [this, handler](eng::MenuItem*) { (this->*handler)(); });
        buttons_[id]->setScale(scaleMin);
        buttons_[id]->setPosition(GetPosition(row.x, row.y));
    }
    menu_ = eng::Menu::create({buttons_[Sound], buttons_[Play], buttons_[MoreGames], buttons_[Reset],
                               buttons_[Sharing], buttons_[Info]});
    menu_->setPosition(0, 0);
    addChild(menu_, 15);

    character1_ = eng::Sprite::create("Charecter_1-ipad.png");
    character1_->setPosition(GetPosition(920, 225));
    character1_->setScale(scaleMin);
    addChild(character1_, 12);
    character2_ = eng::Sprite::create("Charecter_2-ipad.png");
    character2_->setPosition(GetPosition(166, 442));
    character2_->setScale(scaleMin);
    addChild(character2_, 12);

    schedule(
        "Update_Ads", [this](float) { Update_Ads(); }, 0.1f);

    killPlate_ = eng::Sprite::create("Dead_Zombie.png");
    killPlate_->setPosition(GetPosition(150, 700));
    killPlate_->setScale(0.8f * scaleMin);
    addChild(killPlate_, 0);
    killCount_ = eng::Label::create(std::to_string(eng::Store::get().getInt(key::ZombieKillTotal)),
                                    "LobsterTwo-Bold.otf", 40);
    // The label is a child of the plate: this point counts in the plate's own pixels and scales
    // with it, so GetPosition() is not applied.
    killCount_->setPosition(210, 53);
    killCount_->setTextColor({0, 0, 0, 255});
    killPlate_->addChild(killCount_, 0);

    // Needs buttons_[Sound], so it comes after the loop that fills the array.
    SoundCheck();
    return true;
}

void MainMenu3::setButtonsEnabled(bool enabled) {
    for (auto& item : buttons_) item->setEnabled(enabled);
}

void MainMenu3::OnPlay() {
    // Comes before the click, which would otherwise be cut off too.
    eng::audio::stopAllEffects();
    playEffectOnce(sound::Click);
    buttons_[Play]->setEnabled(false);  // a second tap must not build a second map
    SceneManager::goLevelSelect();
}

void MainMenu3::GameRESET() {
    playEffectOnce(sound::Click);
    setButtonsEnabled(false);
    // Clears an earlier reply; a stale Closed would make the next poll enable the buttons under
    // the open popup.
    RingIndex = PopupReply::None;
    AlertIndex = Popup::ResetConfirm;
    TouchEnable(false);
    // Without a popup no Closed reply would come, so the buttons are given back at once.
    if (eng::RefPtr<RingAlert> popup = RingAlert::create())
        addChild(popup, RingAlert::kZOrder);
    else
        setButtonsEnabled(true);
}

void MainMenu3::OnSound() {
    toggleSound(*buttons_[Sound], kSoundPictures);
}

void MainMenu3::SoundCheck() {
    soundCheck(*buttons_[Sound], kSoundPictures);
}

void MainMenu3::OnMoreGame() {
    playEffectOnce(sound::Click);
    InterfaceJNI::MoreGame();
}

void MainMenu3::OnGameCenter() {
    playEffectOnce(sound::Click);
    InterfaceJNI::InApp();
}

void MainMenu3::OnSharing() {
    playEffectOnce(sound::Click);
    InterfaceJNI::Share();
}

void MainMenu3::Update_Ads() {
    // The touch listener stays off: the menu reacts to taps only through its buttons.
    if (RingIndex != PopupReply::Closed) return;
    // Uses the reply up, so one closing enables the buttons once instead of at every later poll.
    RingIndex = PopupReply::None;
    setButtonsEnabled(true);
}
