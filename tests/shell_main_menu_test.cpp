// The main menu as a player meets it: its layout on a wide window, the sound toggle, the way to the
// level map, the reset popup's protocol and the host calls, which on the desktop answer with a message.

#include <gtest/gtest.h>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "harness/harness.hpp"
#include "popups/ring_alert.hpp"
#include "shell/choose_bunch3.hpp"
#include "shell/main_menu3.hpp"

namespace {

constexpr const char* kClick = "sound 2513 (sBtnClick_mc).mp3";
constexpr const char* kTrack = "sound 2515 (sGameTrack_mc).mp3";

template <class T>
T* screenOf(Harness& h) {
    if (!h.scene() || h.scene()->children().empty()) return nullptr;
    return dynamic_cast<T*>(h.scene()->children().front().get());
}

RingAlert* popupOn(eng::Node* screen) {
    for (auto& child : screen->children())
        if (auto* popup = dynamic_cast<RingAlert*>(child.get())) return popup;
    return nullptr;
}

TEST(MainMenuTest, LaysOutInDesignSpaceOnAWideWindow) {
    Harness h({.window = {1280, 720}});
    h.step();
    MainMenu3* menu = screenOf<MainMenu3>(h);
    ASSERT_NE(menu, nullptr);
    eng::MenuItemImage* play = menu->button(MainMenu3::Play);
    EXPECT_EQ(play->position(), (eng::Vec2{680 * 1.25f, 135 * 0.9375f}));
    EXPECT_FLOAT_EQ(play->scale(), 0.9375f);
    eng::Sprite* background = h.findSprite("BG_Splash-ipad.jpg");
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->position(), (eng::Vec2{640, 360}));
    EXPECT_FLOAT_EQ(background->scaleX(), 1.25f);
    EXPECT_FLOAT_EQ(background->scaleY(), 0.9375f);
    EXPECT_FLOAT_EQ(h.findSprite("Dead_Zombie.png")->scale(), 0.8f * 0.9375f);

    // The title drops in from above and settles after its bounces.
    EXPECT_GT(menu->title()->position().y, 720);
    h.seconds(3.1);
    EXPECT_EQ(menu->title()->position(), (eng::Vec2{580 * 1.25f, 560 * 0.9375f}));
}

TEST(MainMenuTest, TheSoundButtonPausesAndResumesTheSameTrack) {
    Harness h;
    h.step();
    MainMenu3* menu = screenOf<MainMenu3>(h);
    ASSERT_NE(menu, nullptr);
    eng::Vec2 sound = h.designCentre(menu->button(MainMenu3::Sound));

    h.tap(sound);
    EXPECT_FALSE(h.store().getBool(key::SoundOn));
    EXPECT_TRUE(h.sound().isMusicPaused());
    EXPECT_NE(h.findSprite("BT_Sound_Off.png"), nullptr);
    EXPECT_EQ(h.timesPlayed(kClick), 1);

    h.tap(sound);
    EXPECT_TRUE(h.store().getBool(key::SoundOn));
    EXPECT_FALSE(h.sound().isMusicPaused());
    EXPECT_NE(h.findSprite("BT_Sound_On.png"), nullptr);
    EXPECT_EQ(h.timesPlayed(kTrack), 1);
    EXPECT_EQ(h.timesPlayed(kClick), 2);

    // The setting outlives the process.
    h.tap(sound);
    h.restart();
    h.step();
    EXPECT_FALSE(h.store().getBool(key::SoundOn));
    EXPECT_TRUE(h.sound().isMusicPaused());
}

TEST(MainMenuTest, PlayGoesToTheLevelMapOnce) {
    Harness h;
    h.step();
    h.store().setInt(key::LevelNumber, 9);
    MainMenu3* menu = screenOf<MainMenu3>(h);
    eng::Vec2 play = h.designCentre(menu->button(MainMenu3::Play));
    eng::RefPtr<MainMenu3> keep(menu);  // the switch releases the menu at the end of the touch
    h.tap(play);
    EXPECT_FALSE(menu->button(MainMenu3::Play)->isEnabled());
    h.step();
    ASSERT_NE(screenOf<ChooseBunch3>(h), nullptr);
    EXPECT_EQ(h.store().getInt(key::LevelNumber), 0);
    EXPECT_EQ(h.timesPlayed(kClick), 1);
}

TEST(MainMenuTest, ResetOpensItsPopupAndTheMenuWaitsForItToClose) {
    Harness h;
    h.step();
    MainMenu3* menu = screenOf<MainMenu3>(h);
    RingIndex = PopupReply::DefeatShown;
    menu->GameRESET();
    EXPECT_EQ(AlertIndex, Popup::ResetConfirm);
    RingAlert* popup = popupOn(menu);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->zOrder(), RingAlert::kZOrder);
    for (int id = 0; id < MainMenu3::kButtonCount; ++id)
        EXPECT_FALSE(menu->button(MainMenu3::ButtonId(id))->isEnabled());

    // A popup that closes in place answers 1; within 0.1 s the menu takes it and its buttons work again.
    popup->removeFromParent();
    RingIndex = PopupReply::Closed;
    h.seconds(0.1);
    EXPECT_EQ(RingIndex, PopupReply::None);
    for (int id = 0; id < MainMenu3::kButtonCount; ++id)
        EXPECT_TRUE(menu->button(MainMenu3::ButtonId(id))->isEnabled());
}

TEST(MainMenuTest, HostButtonsAnswerWithATrueMessageOnTheDesktop) {
    Harness h;
    h.step();
    MainMenu3* menu = screenOf<MainMenu3>(h);
    h.tap(h.designCentre(menu->button(MainMenu3::Info)));
    h.tap(h.designCentre(menu->button(MainMenu3::MoreGames)));
    h.tap(h.designCentre(menu->button(MainMenu3::Sharing)));
    ASSERT_EQ(h.messages().size(), 3u);
    EXPECT_NE(h.messages()[0].text.find("Your progress stays on this computer"), std::string::npos);
    EXPECT_NE(h.messages()[0].text.find("Nothing is sent"), std::string::npos);
    EXPECT_EQ(h.timesPlayed(kClick), 3);
}

}  // namespace
