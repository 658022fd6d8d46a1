// Start-up and the application's life cycle: a new player's first launch, a later launch, and the
// background and foreground.

#include <gtest/gtest.h>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/star_database.hpp"
#include "harness/harness.hpp"
#include "shell/main_menu3.hpp"

namespace {

constexpr const char* kTrack = "sound 2515 (sGameTrack_mc).mp3";

MainMenu3* mainMenu(Harness& h) {
    if (!h.scene() || h.scene()->children().empty()) return nullptr;
    return dynamic_cast<MainMenu3*>(h.scene()->children().front().get());
}

TEST(LaunchTest, FirstLaunchShowsTheMainMenuWithMusicAndANewSave) {
    Harness h;
    h.step();
    ASSERT_NE(mainMenu(h), nullptr);
    EXPECT_EQ(mainMenu(h)->killCountLabel()->string(), "0");
    EXPECT_FALSE(h.visibleSprites("BG_Splash-ipad.jpg").empty());
    EXPECT_EQ(h.sound().music(), kTrack);
    EXPECT_FALSE(h.sound().isMusicPaused());
    EXPECT_FLOAT_EQ(h.sound().musicVolume(), 0.7f);
    EXPECT_FLOAT_EQ(h.sound().effectsVolume(), 0.8f);

    EXPECT_EQ(h.store().getInt(key::IsFirstAttttttt), 1);
    EXPECT_TRUE(h.store().getBool(key::SoundOn));
    EXPECT_TRUE(h.store().getBool(key::isFirstTime));
    EXPECT_EQ(h.store().getInt(key::Coins), 0);
    EXPECT_EQ(StarDatabase::totalStars(), 0);
    EXPECT_TRUE(std::filesystem::exists(h.saveFolder() / "Hidden.db"));

    // A fresh process: hero 1 and the saw, no popup asked for.
    EXPECT_EQ(HeroIndex, Hero::Hero1);
    EXPECT_EQ(GunIndex, Gun::Saw);
    EXPECT_EQ(AlertIndex, Popup::None);
}

TEST(LaunchTest, ALaterLaunchKeepsTheProgressAndTheSoundSetting) {
    Harness h;
    h.step();
    h.store().setInt(key::Coins, 1234);
    h.store().setInt(key::ZombieKillTotal, 77);
    h.store().setBool(key::SoundOn, false);
    StarDatabase::recordWin(4, 3);
    h.step();

    ::testing::internal::CaptureStderr();
    h.restart();
    h.step();
    std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(log.find("create table failed,number1"), std::string::npos);
    EXPECT_EQ(h.store().getInt(key::Coins), 1234);
    EXPECT_EQ(StarDatabase::starsPerLevel()[3], 3);
    ASSERT_NE(mainMenu(h), nullptr);
    EXPECT_EQ(mainMenu(h)->killCountLabel()->string(), "77");
    // With the sound off the track is loaded and waits paused.
    EXPECT_EQ(h.sound().music(), kTrack);
    EXPECT_TRUE(h.sound().isMusicPaused());
    EXPECT_FALSE(h.store().getBool(key::SoundOn));
}

TEST(LaunchTest, BackgroundPausesEverythingAndForegroundResumesOnlyTheMusicItsSettingAllows) {
    Harness h;
    h.step();
    h.enterBackground();
    EXPECT_TRUE(h.sound().isMusicPaused());
    EXPECT_EQ(h.sound().effectPauses(), 1);
    EXPECT_FALSE(eng::Director::get().isAnimating());
    int before = h.sound().timesPlayed(kTrack);

    h.enterForeground();
    EXPECT_TRUE(eng::Director::get().isAnimating());
    EXPECT_FALSE(h.sound().isMusicPaused());
    EXPECT_EQ(h.sound().timesPlayed(kTrack), before);  // resumed, not restarted

    // Music switched off by the player: it stays off across the background.
    mainMenu(h)->OnSound();
    h.enterBackground();
    h.enterForeground();
    EXPECT_TRUE(h.sound().isMusicPaused());
}

}  // namespace
