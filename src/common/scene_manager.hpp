#pragma once

// The one place that puts a new screen on the display.
//
// Each operation records in "LevelNumber" which level the new screen belongs to (OnMainMenu writes
// nothing, goLevelSelect 0, OnLevel N), creates the screen (which sets itself up at once, while the old
// scene still runs), then go() purges the textures nothing uses, wraps the screen in a new scene and
// replaces the running scene (or runs it, at launch), without a transition. Popups are not scenes: an
// opener adds RingAlert to itself and it never passes through here.
//
// Declared here so that every folder can switch screens; defined in the shell, which knows the screens.
// A level that is not built into the game is not offered: OnLevel of it shows the level map instead.

#include "engine/layer.hpp"

class SceneManager {
  public:
    SceneManager() = delete;

    static void OnMainMenu();
    static void goLevelSelect();

    // Level 1 to 15 by number (the shop's play button and the pause popup's restart choose by
    // "LevelNumber").
    static void OnLevel(int level);

    // Whether level N is built into the game.
    static bool hasLevel(int level);

    // The common last step: purge unused textures, wrap the layer in a new scene, show it.
    static void go(eng::RefPtr<eng::Layer> layer);
};
