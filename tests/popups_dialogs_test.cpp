// The small dialogs: pause, the level-one welcome, level locked, the library; and the popup frame on
// windows of other shapes.

#include <gtest/gtest.h>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/tables.hpp"
#include "engine/director.hpp"
#include "harness/harness.hpp"
#include "players/screen_lookup.hpp"
#include "popups/library_popup.hpp"
#include "popups/ring_alert.hpp"
#include "popups/shop_popup.hpp"

namespace {

// gtest builds the fixture anew for each test, so each one runs in a Harness of its own.
class Dialogs : public ::testing::Test {
  protected:
    // Opens a popup over whatever screen runs, as a level opens its own.
    RingAlert* openOver(Popup popup) {
        // create() takes no argument, so the kind of popup travels in this global and has to be
        // set first.
        AlertIndex = popup;
        eng::RefPtr<RingAlert> alert = RingAlert::create();
        h.scene()->children().front()->addChild(alert, RingAlert::kZOrder);
        // The local reference ends here and the screen's child list keeps the popup alive, so the
        // returned pointer is good only until the popup closes.
        return alert.get();
    }
    RingAlert* shown() { return findPopup(h.scene()); }
    eng::Director& director() { return eng::Director::get(); }

    Harness h;
};

// The pause panel (616 x 520) at the centre: its buttons at (178 | 438, 150 | 250) and sound at (308, 400).
constexpr eng::Vec2 kFreeCoins{382, 374}, kRestart{642, 374}, kHome{382, 274}, kPlay{642, 274},
    kSound{512, 524};

TEST_F(Dialogs, FreeCoinsPayAtEveryPressAndClose) {
    h.store().setInt(key::Coins, 100);
    // The second round shows that the reward is not a one-off: 100 coins become 150, then 200.
    for (int press = 1; press <= 2; ++press) {
        director().pause();
        openOver(Popup::Pause);
        h.step();
        h.tap(kFreeCoins);
        EXPECT_EQ(shown(), nullptr);
        EXPECT_EQ(RingIndex, PopupReply::Closed);
        // The popup is gone right after the tap, but the game is expected to run again only after
        // another step.
        h.step();
        EXPECT_FALSE(director().isPaused());
        EXPECT_EQ(h.store().getInt(key::Coins), 100 + 50 * press);
    }
    EXPECT_FALSE(h.messages().empty());  // the desktop's answer to the social post
}

TEST_F(Dialogs, PauseSoundToggleAndPlay) {
    director().pause();
    openOver(Popup::Pause);
    h.step();
    h.tap(kSound);
    EXPECT_FALSE(h.store().getBool(key::SoundOn));
    EXPECT_TRUE(h.sound().isMusicPaused());
    EXPECT_FALSE(h.visibleSprites("Sound_Off.png").empty());
    ASSERT_NE(shown(), nullptr);  // the popup stays

    h.tap(kPlay);
    EXPECT_EQ(shown(), nullptr);
    h.step();
    EXPECT_FALSE(director().isPaused());

    // Opened again, it shows the sound as off from the start.
    director().pause();
    openOver(Popup::Pause);
    EXPECT_FALSE(h.visibleSprites("Sound_Off.png").empty());
}

TEST_F(Dialogs, PauseRestartNeedsALevelAndHomeLeavesForTheMainMenu) {
    SceneManager::goLevelSelect();  // "LevelNumber" 0: no level to restart
    h.step();
    director().pause();
    RingAlert* pause = openOver(Popup::Pause);
    // Forgets the sounds so far, so that the single click counted below belongs to the restart
    // tap.
    h.sound().clear();
    h.tap(kRestart);
    h.step();
    // Compares with the pointer from before the tap: the same popup must still be up, not a new
    // one in its place.
    EXPECT_EQ(shown(), pause);
    EXPECT_EQ(h.timesPlayed(sound::Click), 1);

    h.tap(kHome);
    h.step();
    EXPECT_EQ(shown(), nullptr);
    EXPECT_FALSE(director().isPaused());
    EXPECT_NE(h.findSprite("BT_Reset.png"), nullptr);  // the main menu
}

TEST_F(Dialogs, TheWelcomeButtonsWaitForTheLevelsPause) {
    // The welcome panel (514 x 400) stops a few units above the centre when the level pauses at 1 s;
    // OK stands at (420, 57) on it.
    constexpr eng::Vec2 kWelcomeOk{675, 246};
    RingAlert* welcome = openOver(Popup::Welcome);
    eng::Node* level = welcome->parent();
    // Stands in for the pause a level makes itself. It is scheduled on the popup's parent, so it
    // comes after one second of running game.
    level->scheduleOnce(
        "pause after the welcome", [](float) { eng::Director::get().pause(); }, 1.0f);
    h.seconds(0.5);
    h.tap(kWelcomeOk);
    EXPECT_EQ(shown(), welcome);  // still locked
    // 0.5 + 0.6 = 1.1 s, just past the pause at 1 s, so the same tap that was ignored before must
    // now work.
    h.seconds(0.6);
    EXPECT_TRUE(director().isPaused());
    // A centred panel would have its corner at (255, 184) and OK at (675, 241); the tap goes 5
    // units higher because the panel stops above the centre.
    h.tap(kWelcomeOk);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(RingIndex, PopupReply::Closed);
    h.step();
    EXPECT_FALSE(director().isPaused());
}

TEST_F(Dialogs, ALockedLevelSaysSoAndGivesTheMapBack) {
    constexpr eng::Vec2 kLevel3Board{245, 355}, kLockedOk{512, 304};
    SceneManager::goLevelSelect();
    h.step();
    h.tap(kLevel3Board);
    ASSERT_NE(shown(), nullptr);
    // Gives the popup time to finish appearing before its button is tapped.
    h.seconds(0.6);
    h.tap(kLockedOk);
    EXPECT_NE(shown(), nullptr);  // it shrinks first
    h.seconds(0.4);
    EXPECT_EQ(shown(), nullptr);
    // The popup's removal and the map's reading of the reply are separate steps, so the reply gets
    // a little longer to be taken.
    h.seconds(0.1);
    EXPECT_EQ(RingIndex, PopupReply::None);  // the map's poll took the reply

    h.tap(kLevel3Board);  // the map answers touches again
    EXPECT_NE(shown(), nullptr);
}

TEST_F(Dialogs, TheLibraryFlipsItsTwoPagesAndClosesToANewMap) {
    SceneManager::goLevelSelect();
    h.step();
    h.tap({920, 690});
    // The RingAlert is the common frame; what is particular to the library, such as its page, sits
    // in the mode object inside it.
    auto* library = dynamic_cast<LibraryPopup*>(shown()->mode());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(h.visibleSprites("Icon_1.png").size(), 1u);
    EXPECT_TRUE(h.visibleSprites("Icon_7.png").empty());
    EXPECT_TRUE(h.visibleSprites("R_BT_Back-ipad.png").empty());

    // Drops the click of opening the library, leaving one for each of the two page flips.
    h.sound().clear();
    h.tap({940, 350});
    EXPECT_EQ(library->page(), 1);
    EXPECT_TRUE(h.visibleSprites("Icon_1.png").empty());
    EXPECT_EQ(h.visibleSprites("Icon_10.png").size(), 1u);
    h.tap({83, 350});
    EXPECT_EQ(library->page(), 0);
    EXPECT_EQ(h.visibleSprites("Icon_6.png").size(), 1u);
    EXPECT_EQ(h.timesPlayed(sound::Click), 2);

    h.tap({915, 65});
    h.step();
    EXPECT_EQ(shown(), nullptr);
    // The map's shop button shows that a level map is running once the library has gone.
    EXPECT_NE(h.findSprite("BT_Shop-ipad.png"), nullptr);
}

struct WindowCase {
    eng::Size window;
};

// Has no Harness member, unlike Dialogs, because the window size comes from the parameter and each
// test body builds its own.
class PopupWindows : public ::testing::TestWithParam<WindowCase> {};

TEST_P(PopupWindows, TheBackdropCoversTheWindowAndThePanelIsCentredAndTappable) {
    const eng::Size window = GetParam().window;
    Harness h({.window = window});
    // Set before the shop opens, so that the purchase at the end can be paid for.
    h.store().setInt(key::Coins, 1500);
    SceneManager::goLevelSelect();
    h.step();
    h.tap({600, 690});
    RingAlert* popup = findPopup(h.scene());
    ASSERT_NE(popup, nullptr);

    ASSERT_NE(h.findSprite("FullBlack.png"), nullptr);
    ASSERT_NE(h.findSprite("BG_A_Shop-ipad.png"), nullptr);
    eng::Rect backdrop = h.worldBox(h.findSprite("FullBlack.png"));
    EXPECT_NEAR(backdrop.minX(), 0, 0.5);
    EXPECT_NEAR(backdrop.minY(), 0, 0.5);
    EXPECT_NEAR(backdrop.maxX(), window.width, 0.5);
    EXPECT_NEAR(backdrop.maxY(), window.height, 0.5);

    eng::Rect shop = h.worldBox(h.findSprite("BG_A_Shop-ipad.png"));
    EXPECT_NEAR(shop.midX(), window.width / 2, 0.5);
    // The 1024 x 768 design is scaled by the tighter side and the panel is centred in its height,
    // not the window's. For 2400 x 1080 the scale is 1080 / 768 = 1.40625 and the middle 540, half
    // the window; for 768 x 1024 it is 0.75 and the middle 288, well below the window's 512.
    float scaleMin = std::min(window.width / 1024, window.height / 768);
    EXPECT_NEAR(shop.midY(), 384 * scaleMin, 0.5);

    auto* shopPopup = dynamic_cast<ShopPopup*>(popup->mode());
    // Taps are given in design units, so the button's centre is converted to them and the same
    // line works for every window shape.
    h.tap(h.designCentre(shopPopup->guns().card(2).buy.get()));
    EXPECT_TRUE(h.store().getBool(key::GunPurchase[2]));
}

// The design's own shape, two wider ones and a portrait one, so both width and height get to be
// the side that limits the scale.
INSTANTIATE_TEST_SUITE_P(Shapes, PopupWindows,
                         ::testing::Values(WindowCase{{1024, 768}}, WindowCase{{1280, 720}},
                                           WindowCase{{2400, 1080}}, WindowCase{{768, 1024}}));

}  // namespace
