// Scene switching: what each switch writes to "LevelNumber", and that a level missing from the build
// leads to the level map rather than to nothing.

#include <gtest/gtest.h>

#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "harness/harness.hpp"
#include "shell/choose_bunch3.hpp"
#include "shell/main_menu3.hpp"

namespace {

eng::Node* shownScreen(Harness& h) {
    if (!h.scene() || h.scene()->children().empty()) return nullptr;
    return h.scene()->children().front().get();
}

TEST(SceneManagerTest, EachSwitchRecordsItsLevelAndReplacesTheScene) {
    Harness h;
    h.step();
    eng::RefPtr<eng::Scene> menuScene(h.scene());
    ASSERT_NE(dynamic_cast<MainMenu3*>(shownScreen(h)), nullptr);

    SceneManager::goLevelSelect();
    h.step();
    EXPECT_NE(h.scene(), menuScene.get());
    EXPECT_NE(dynamic_cast<ChooseBunch3*>(shownScreen(h)), nullptr);
    EXPECT_EQ(h.store().getInt(key::LevelNumber), 0);

    for (int level = 1; level <= 15; ++level) {
        SCOPED_TRACE(::testing::Message() << "level " << level);
        SceneManager::OnLevel(level);
        h.step();
        if (SceneManager::hasLevel(level)) {
            EXPECT_EQ(h.store().getInt(key::LevelNumber), level);
            EXPECT_EQ(dynamic_cast<ChooseBunch3*>(shownScreen(h)), nullptr);
            // Restarting the running level builds a second one in its place.
            eng::RefPtr<eng::Node> first(shownScreen(h));  // kept alive, so its address stays its own
            SceneManager::OnLevel(level);
            h.step();
            EXPECT_NE(shownScreen(h), first.get());
            EXPECT_EQ(h.store().getInt(key::LevelNumber), level);
        } else {
            EXPECT_NE(dynamic_cast<ChooseBunch3*>(shownScreen(h)), nullptr);
            EXPECT_EQ(h.store().getInt(key::LevelNumber), 0);
        }
    }

    // The main menu leaves "LevelNumber" as the last level set it.
    SceneManager::OnLevel(1);
    h.step();
    SceneManager::OnMainMenu();
    h.step();
    EXPECT_NE(dynamic_cast<MainMenu3*>(shownScreen(h)), nullptr);
    EXPECT_EQ(h.store().getInt(key::LevelNumber), SceneManager::hasLevel(1) ? 1 : 0);
}

}  // namespace
