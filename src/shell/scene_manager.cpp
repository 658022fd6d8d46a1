/*
 * Switches between the menu, the level map and the levels. Each switch builds its layer first and
 * hands it to go(), which wraps it in a fresh scene. A null layer leaves the running scene in
 * place.
 */
#include "common/scene_manager.hpp"

#include <utility>

#include "common/persisted_keys.hpp"
#include "engine/director.hpp"
#include "engine/platform_services.hpp"
#include "save/store.hpp"
#include "shell/choose_bunch3.hpp"
#include "shell/level_registry.hpp"
#include "shell/main_menu3.hpp"

void SceneManager::OnMainMenu() {
    go(MainMenu3::create());
}

void SceneManager::goLevelSelect() {
    eng::Store::get().setInt(key::LevelNumber, 0);
    go(ChooseBunch3::create());
}

void SceneManager::OnLevel(int level) {
    LevelFactory factory = levelFactory(level);
    if (!factory) {
        // A level that is not part of this build: the player lands on the level map instead of a dead
        // button.
        eng::log("Level %d is not available", level);
        goLevelSelect();
        return;
    }
    // Stored before the factory runs, so the level can find its own number while it is being set
    // up.
    eng::Store::get().setInt(key::LevelNumber, level);
    go(factory());
}

bool SceneManager::hasLevel(int level) {
    return static_cast<bool>(levelFactory(level));
}

void SceneManager::go(eng::RefPtr<eng::Layer> layer) {
    if (!layer) {
        eng::log("The new screen could not be set up; the running one stays");
        return;
    }
    eng::Director& director = eng::Director::get();
    // The new layer is already built and the old scene still runs, so the textures of both are in
    // use during this purge.
    director.textureCache().removeUnusedTextures();
    eng::RefPtr<eng::Scene> scene = eng::Scene::create();
    scene->addChild(std::move(layer), 0);
    if (director.runningScene())
        director.replaceScene(scene);
    else
        director.runWithScene(scene);
}
