#pragma once

// The one place that puts a new screen on the display.
//
// Each operation records in "LevelNumber" which level the new screen belongs to (OnMainMenu writes
// nothing, goLevelSelect 0, OnLevelN N), creates the screen (which sets itself up at once, while the old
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
    // "LevelNumber"); the named ones are the same call.
    static void OnLevel(int level);
    static void OnLevel1() { OnLevel(1); }
    static void OnLevel2() { OnLevel(2); }
    static void OnLevel3() { OnLevel(3); }
    static void OnLevel4() { OnLevel(4); }
    static void OnLevel5() { OnLevel(5); }
    static void OnLevel6() { OnLevel(6); }
    static void OnLevel7() { OnLevel(7); }
    static void OnLevel8() { OnLevel(8); }
    static void OnLevel9() { OnLevel(9); }
    static void OnLevel10() { OnLevel(10); }
    static void OnLevel11() { OnLevel(11); }
    static void OnLevel12() { OnLevel(12); }
    static void OnLevel13() { OnLevel(13); }
    static void OnLevel14() { OnLevel(14); }
    static void OnLevel15() { OnLevel(15); }

    // Whether level N is built into the game.
    static bool hasLevel(int level);

    // The common last step: purge unused textures, wrap the layer in a new scene, show it.
    static void go(eng::RefPtr<eng::Layer> layer);
};
