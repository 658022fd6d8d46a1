/*
 * The frame shared by the popups: it dims the screen, creates the mode that AlertIndex names, and
 * passes it timer ticks, touches and page events. Status(), the timer and the touch path reload
 * the coin balance from the store before they call the mode, so a mode works with the saved value.
 * A popup ends either through a SceneManager call that leads to another screen, or through
 * closeInPlace(), which resumes the director and detaches the popup from its opener.
 */
#include "popups/ring_alert.hpp"

#include <cstdio>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"
#include "engine/director.hpp"
#include "engine/platform_services.hpp"
#include "popups/level_end_popup.hpp"
#include "popups/library_popup.hpp"
#include "popups/locked_popup.hpp"
#include "popups/pause_popup.hpp"
#include "popups/popup_mode.hpp"
#include "popups/quest_popup.hpp"
#include "popups/reset_popup.hpp"
#include "popups/shop_popup.hpp"
#include "popups/welcome_popup.hpp"
#include "save/store.hpp"

namespace {

constexpr const char* kSpendingCheck = "CheckSpent1000";
constexpr int kBackdropOpacity = 130;
constexpr int kLastLevel = 15;

// Defeat and victory share one class and differ only in the flag passed to it.
std::unique_ptr<PopupMode> makeMode(Popup popup, RingAlert& frame) {
    switch (popup) {
        case Popup::Shop:
            return std::make_unique<ShopPopup>(frame);
        case Popup::Quest:
            return std::make_unique<QuestPopup>(frame);
        case Popup::Library:
            return std::make_unique<LibraryPopup>(frame);
        case Popup::Defeat:
        case Popup::Victory:
            return std::make_unique<LevelEndPopup>(frame, popup == Popup::Victory);
        case Popup::Pause:
            return std::make_unique<PausePopup>(frame);
        case Popup::Welcome:
            return std::make_unique<WelcomePopup>(frame);
        case Popup::ResetConfirm:
            return std::make_unique<ResetPopup>(frame);
        case Popup::Locked:
            return std::make_unique<LockedPopup>(frame);
        case Popup::None:
            break;
    }
    return nullptr;  // an unknown request builds nothing beyond the backdrop
}

}  // namespace

eng::RefPtr<RingAlert> RingAlert::create() {
    return createScreen<RingAlert>();
}

RingAlert::RingAlert() = default;
// Defined here, where PopupMode is a complete type, as destroying mode_ requires.
RingAlert::~RingAlert() = default;

bool RingAlert::build() {
    // Every popup starts from an empty texture cache, so its pictures are loaded afresh.
    eng::Director::get().textureCache().removeAllTextures();

    CoinVal = eng::Store::get().getInt(key::Coins);
    schedule(
        kSpendingCheck, [this](float dt) { CheckSpent1000(dt); }, 0.01f);

    backdrop_ = eng::Sprite::create("FullBlack.png");
    backdrop_->setPosition(GetPosition(512, 384));
    // Each axis has its own scale so that the backdrop stretches with the window, while sprites
    // from addSprite() keep their proportions through scaleMin.
    backdrop_->setScaleX(scaleX);
    backdrop_->setScaleY(scaleY);
    addChild(backdrop_, 0);
    backdrop_->setOpacity(kBackdropOpacity);

    // Kept as a copy because AlertIndex is a global that may change while the popup is open;
    // OnMainNext() later decides by kind_.
    kind_ = AlertIndex;
    mode_ = makeMode(kind_, *this);
    // mode_ has to be assigned before build() runs: the quest popup calls OnNext() from its
    // build(), and that call comes back through mode_.
    if (mode_) mode_->build();

    // Comes after build(), since refresh() works on the nodes that the mode has just created.
    Status();
    return true;
}

float RingAlert::positionMinOffset() const {
    // With scaleX 1.2 and scaleMin 1.0 this gives 0.2 * 512 = 102.4, half the width left over at
    // the smaller scale. When scaleX is the smaller scale, the offset is 0.
    return scaleX > scaleMin ? (scaleX - scaleMin) * 512 : 0;
}

void RingAlert::Status() {
    CoinVal = eng::Store::get().getInt(key::Coins);
    Star = eng::Store::get().getInt(key::StarValue);
    if (mode_) mode_->refresh();
}

void RingAlert::CheckSpent1000(float) {
    CoinVal = eng::Store::get().getInt(key::Coins);
    if (mode_) mode_->tick();
}

void RingAlert::TouchOnSprite() {
    CoinVal = eng::Store::get().getInt(key::Coins);
    if (mode_) mode_->touchDown(touchPoint);
}

void RingAlert::touchesBegan(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    // Only the first touch of the event counts; the others are ignored.
    touchPoint = pointOf(*touches.front());
    TouchOnSprite();
}

void RingAlert::onTouchEnded(eng::Vec2 point) {
    eng::log("X=%f ,Y=%f", point.x, point.y);
}

void RingAlert::OnNext() {
    playClick();
    if (mode_) mode_->next();
}

void RingAlert::OnBack() {
    playClick();
    if (mode_) mode_->back();
}

void RingAlert::OnOk() {
    eng::Director::get().resume();
    playClick();
    SceneManager::goLevelSelect();
}

void RingAlert::OnHome() {
    eng::Director::get().resume();
    playClick();
    SceneManager::OnMainMenu();
}

void RingAlert::OnRestart() {
    playClick();
    int level = eng::Store::get().getInt(key::LevelNumber);
    // A stored number outside 1 to 15 starts no level, and the press then only plays the click.
    if (level >= 1 && level <= kLastLevel) SceneManager::OnLevel(level);
}

void RingAlert::OnMainNext() {
    eng::audio::stopAllEffects();
    playClick();
    // The quest and library popups go on to a level map through SceneManager; the other kinds
    // uncover the screen that opened them.
    if (kind_ == Popup::Quest || kind_ == Popup::Library) {
        RingIndex = PopupReply::Closed;
        SceneManager::goLevelSelect();
    } else {
        closeInPlace();
    }
}

void RingAlert::closeInPlace() {
    RingIndex = PopupReply::Closed;
    eng::Director::get().resume();
    detach();
}

void RingAlert::detach() {
    // The opener may hold the last reference, and the call that got here (a button, a timer, a touch of
    // this popup) is still on the stack; the opener keeps the popup until its next step.
    eng::Node* opener = parent();
    // A popup without a parent is already detached, so a repeated call ends here.
    if (!opener) return;
    eng::RefPtr<RingAlert> self(this);
    // The address makes the key distinct for each live popup, so two popups released by the same
    // opener do not share a timer.
    char timerKey[48];
    std::snprintf(timerKey, sizeof timerKey, "release popup %p", static_cast<void*>(this));
    // The lambda's copy of self holds a reference after this function returns. It must be
    // scheduled before the removal below, which may drop the opener's reference.
    opener->scheduleOnce(
        timerKey, [self](float) {}, 0);
    removeFromParent();
}

void RingAlert::playClick() {
    eng::audio::playEffect(sound::Click, false, 1, 0, 1);
}

eng::RefPtr<eng::Sprite> RingAlert::addSprite(const std::string& file, eng::Vec2 design, int z) {
    auto sprite = eng::Sprite::create(file);
    sprite->setPosition(GetPositionMin(design));
    sprite->setScale(scaleMin);
    addChild(sprite, z);
    return sprite;
}

eng::RefPtr<eng::MenuItemImage> RingAlert::button(const std::string& file, eng::MenuItem::Callback cb) {
    return eng::MenuItemImage::create(file, file, std::move(cb));
}

eng::RefPtr<eng::Sprite> RingAlert::addSlidingPanel(const std::string& file) {
    auto panel = addSprite(file, {512, 1000});
    // The panel starts above the centre at height 1000, drops to 384 in 0.5 s, bounces up to 400
    // and returns to 384, taking 1.1 s in all.
    panel->runAction(eng::actions::sequence({
        eng::actions::moveTo(0.5f, GetPositionMin({512, 384})),
        eng::actions::moveTo(0.3f, GetPositionMin({512, 400})),
        eng::actions::moveTo(0.3f, GetPositionMin({512, 384})),
    }));
    return panel;
}
