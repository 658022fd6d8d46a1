#include "shell/game_application.hpp"

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/star_database.hpp"
#include "engine/audio.hpp"
#include "engine/director.hpp"
#include "engine/platform_services.hpp"
#include "engine/store.hpp"

namespace {

// A save that another program put in the save's place, with other values than this run had, is what the game
// goes on from, as the next launch would: the balances kept in memory are read from it again, the hero and
// gun chosen (among those bought before) are a launch's, and the main menu is shown afresh, so that no screen
// shows, or writes back, what the save no longer holds.
void goOnFromReplacedSave() {
    writeFirstRunDefaults();
    CoinVal = eng::Store::get().getInt(key::Coins);
    Star = eng::Store::get().getInt(key::StarValue);
    HeroIndex = Hero::Hero1;
    GunIndex = Gun::Saw;
    eng::Director::get().resume();  // a popup may have paused the game loop
    SceneManager::OnMainMenu();
    // In the background the menu's music waits for the foreground, which resumes it.
    if (!eng::Director::get().isAnimating()) eng::audio::pauseBackgroundMusic();
}

}  // namespace

eng::Application* createGameApplication() {
    eng::log("Creating the game application");
    return new GameApplication();
}

GameApplication::~GameApplication() {
    eng::Store::get().setReplacedListener({});
}

void GameApplication::didFinishLaunching() {
    // The host made the window before it reported the launch, so there is no view to create here; the
    // director steps at a fixed 60 a second and draws no statistics, so there is nothing to set on it.
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    writeFirstRunDefaults();
    eng::Store::get().setReplacedListener(goOnFromReplacedSave);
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
