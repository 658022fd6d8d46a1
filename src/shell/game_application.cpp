#include "shell/game_application.hpp"

#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/star_database.hpp"
#include "engine/audio.hpp"
#include "engine/director.hpp"
#include "engine/platform_services.hpp"
#include "save/store.hpp"

eng::Application* createGameApplication() {
    eng::log("Creating the game application");
    return new GameApplication();
}

void GameApplication::didFinishLaunching() {
    // The host made the window before it reported the launch, so there is no view to create here; the
    // director steps at a fixed 60 a second and draws no statistics, so there is nothing to set on it.
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    // The star file is kept along with the save: looked at as the save is, about once a second whether or
    // not game steps run, for a file gone from its folder and the wins still between the two files; and at
    // quit, where it is gone, written again first.
    eng::Store::keepAlong({.look = [] { StarDatabase::finishChangesUnderWay(); },
                           .beforeQuit = [] { return StarDatabase::writeAgainIfGone(); }});
    writeFirstRunDefaults();
    SceneManager::OnMainMenu();
}

void GameApplication::didEnterBackground() {
    eng::Director::get().stopAnimation();
    eng::audio::pauseBackgroundMusic();
    eng::audio::pauseAllEffects();
}

void GameApplication::willEnterForeground() {
    eng::Director::get().startAnimation();
    if (eng::Store::get().getBool(key::SoundOn)) {
        // Resume, not restart: the paused track goes on where it stopped.
        if (!eng::audio::isBackgroundMusicPlaying()) eng::audio::resumeBackgroundMusic();
    } else {
        eng::audio::pauseBackgroundMusic();
    }
    // Effects paused by the background step stay paused.
}
