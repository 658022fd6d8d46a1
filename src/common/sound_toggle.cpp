/*
 * Applies the stored sound setting to the background track and to a button's picture, at set-up
 * and on a press. soundCheck() has to come first: it gets the track started, and toggleSound()
 * only pauses or resumes it.
 */
#include "common/sound_toggle.hpp"

#include "common/persisted_keys.hpp"
#include "common/tables.hpp"
#include "engine/audio.hpp"
#include "save/store.hpp"

namespace {
constexpr float kMusicVolume = 0.7f;
constexpr float kEffectsVolume = 0.8f;

void showPicture(eng::MenuItemImage& button, const char* picture) {
    // Both states get the picture, so a held button does not show the old setting.
    button.setNormalImage(picture);
    button.setSelectedImage(picture);
}
}  // namespace

void playEffectOnce(const char* fileName) {
    eng::audio::playEffect(fileName, false, 1.0f, 0.0f, 1.0f);
}

void soundCheck(eng::MenuItemImage& button, SoundButtonPictures pictures) {
    if (eng::Store::get().getBool(key::SoundOn)) {
        if (!eng::audio::isBackgroundMusicPlaying()) eng::audio::playBackgroundMusic(sound::GameTrack, true);
        showPicture(button, pictures.on);
    } else {
        showPicture(button, pictures.off);
        // Started even with the sound off, because toggleSound() later resumes the track and never
        // starts it.
        eng::audio::playBackgroundMusic(sound::GameTrack, true);
        eng::audio::pauseBackgroundMusic();
    }
    eng::audio::setBackgroundMusicVolume(kMusicVolume);
    eng::audio::setEffectsVolume(kEffectsVolume);
}

void toggleSound(eng::MenuItemImage& button, SoundButtonPictures pictures) {
    // Comes before the setting is read, so the click plays whichever way it flips.
    playEffectOnce(sound::Click);
    eng::Store& store = eng::Store::get();
    if (store.getBool(key::SoundOn)) {
        store.setBool(key::SoundOn, false);
        store.flush();
        showPicture(button, pictures.off);
        eng::audio::pauseBackgroundMusic();
    } else {
        store.setBool(key::SoundOn, true);
        store.flush();
        if (!eng::audio::isBackgroundMusicPlaying()) eng::audio::resumeBackgroundMusic();
        showPicture(button, pictures.on);
    }
}
