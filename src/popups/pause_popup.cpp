/*
 * Puts five buttons on one panel picture. Restart, home and play go straight to the frame, while
 * sound and free coins are handled here.
 */
#include "popups/pause_popup.hpp"

#include "common/game_state.hpp"
#include "common/interface_jni.hpp"
#include "common/persisted_keys.hpp"
#include "common/sound_toggle.hpp"
#include "popups/ring_alert.hpp"
#include "save/store.hpp"

namespace {
constexpr SoundButtonPictures kSoundPictures{"Sound_On.png", "Sound_Off.png"};
constexpr int kFreeCoins = 50;
}  // namespace

void PausePopup::build() {
    auto panel = frame_.addSprite("BG_Pouse.png", {512, 384});
    soundButton_ = RingAlert::button(kSoundPictures.on, [this](eng::MenuItem*) { OnSound(); });
    // The menu is a child of the panel, so these positions are in the panel picture's coordinates
    // and scale with it.
    soundButton_->setPosition(308, 400);
    auto freeCoins = RingAlert::button("BT_Free Coin.png", [this](eng::MenuItem*) { OnFreeCoin(); });
    freeCoins->setPosition(178, 250);
    auto restart = RingAlert::button("BT_Restart.png", [this](eng::MenuItem*) { frame_.OnRestart(); });
    restart->setPosition(438, 250);
    auto home = RingAlert::button("P_BT_Home.png", [this](eng::MenuItem*) { frame_.OnHome(); });
    home->setPosition(178, 150);
    auto play = RingAlert::button("P_BT_Play.png", [this](eng::MenuItem*) { frame_.OnMainNext(); });
    play->setPosition(438, 150);
    // Needs soundButton_ to exist, since soundCheck() receives the dereferenced button.
    SoundCheck();
    panel->addChild(eng::Menu::create({play, home, soundButton_, freeCoins, restart}));
}

void PausePopup::SoundCheck() {
    soundCheck(*soundButton_, kSoundPictures);
}

void PausePopup::OnSound() {
    toggleSound(*soundButton_, kSoundPictures);
}

void PausePopup::OnFreeCoin() {
    InterfaceJNI::PostOnFaceBook();
    // A balance of 120 becomes 170. The sum must also reach the store, because the frame keeps
    // reloading CoinVal from there.
    CoinVal += kFreeCoins;
    eng::Store::get().setInt(key::Coins, CoinVal);
    frame_.closeInPlace();
    // Static, so it needs nothing from the popup that was just detached.
    RingAlert::playClick();
}
