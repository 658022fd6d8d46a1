// The main menu's reset button: the reset-confirm popup, the full progress reset and what it keeps.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/star_database.hpp"
#include "common/tables.hpp"
#include "harness/faulty_disk.hpp"
#include "harness/harness.hpp"
#include "harness/other_programs.hpp"
#include "players/screen_lookup.hpp"
#include "popups/ring_alert.hpp"

namespace {

namespace fs = std::filesystem;

constexpr eng::Vec2 kResetButton{105, 250};
// The panel (470 x 280) stands at the centre; its OK button at (235, 60) and close at (447, 250).
constexpr eng::Vec2 kOk{512, 304};
constexpr eng::Vec2 kClose{724, 494};

class Reset : public ::testing::Test {
  protected:
    void SetUp() override {
        StarDatabase::recordWin(3, 2);
        eng::Store& store = h.store();
        store.setInt(key::Coins, 5000);
        store.setInt(key::StarValue, 20);
        store.setBool(key::CompleteLevel[7], true);
        store.setBool(key::CompleteLevel[15], true);
        store.setBool(key::GunPurchase[3], true);
        store.setInt(key::GunPower[3], 4);
        store.setString(key::TextGun[3], "1800 $");
        store.setBool(key::CommandoPurchase[6], true);
        store.setBool(key::Zombies10, true);
        store.setInt(key::CountQuest, 1);
        store.setInt(key::ZombieKill, 12);
        store.setInt(key::ZombieKillTotal, 77);
        store.setInt(key::SpentDoller, 900);
        store.setBool(key::Comp_L[1], true);
        HeroIndex = Hero::Hero3;
        h.step();
    }

    // Opens the popup from the main menu, lets it pop in and taps one of its buttons.
    void answer(eng::Vec2 button) {
        h.tap(kResetButton);
        h.step();
        ASSERT_NE(findPopup(h.scene()), nullptr);
        h.seconds(0.6);
        h.tap(button);
        h.tap(button);  // a second tap during the shrink runs the handler once all the same
        h.seconds(0.4);
    }

    // Everything the reset must leave alone.
    void expectKept() {
        eng::Store& store = h.store();
        EXPECT_EQ(store.getInt(key::Coins), 5000);
        EXPECT_EQ(store.getInt(key::ZombieKillTotal), 77);
        EXPECT_TRUE(store.getBool(key::CompleteLevel[15]));
        EXPECT_TRUE(store.getBool(key::Comp_L[1]));
        EXPECT_TRUE(store.getBool(key::SoundOn));
        EXPECT_EQ(HeroIndex, Hero::Hero3);
    }

    Harness h;
};

TEST_F(Reset, OkClearsProgressButKeepsCoinsLifetimeKillsAndTheHeroMarks) {
    answer(kOk);
    eng::Store& store = h.store();
    EXPECT_EQ(store.getInt(key::StarValue), 0);
    EXPECT_FALSE(store.getBool(key::CompleteLevel[7]));
    EXPECT_FALSE(store.getBool(key::GunPurchase[3]));
    EXPECT_EQ(store.getInt(key::GunPower[3]), 0);
    EXPECT_EQ(store.getString(key::TextGun[3]), "");
    EXPECT_FALSE(store.getBool(key::CommandoPurchase[6]));
    EXPECT_FALSE(store.getBool(key::Zombies10));
    EXPECT_EQ(store.getInt(key::CountQuest), 0);
    EXPECT_EQ(store.getInt(key::ZombieKill), 0);
    EXPECT_EQ(store.getInt(key::SpentDoller), 0);
    EXPECT_EQ(StarDatabase::totalStars(), 0);
    expectKept();

    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].text, "RESET Successfully");
    EXPECT_EQ(h.messages()[0].title, "Quenderfall");
    EXPECT_EQ(findPopup(h.scene()), nullptr);  // a new main menu
    h.restart();
    EXPECT_FALSE(h.store().getBool(key::GunPurchase[3]));
    EXPECT_EQ(h.store().getInt(key::Coins), 5000);
}

TEST_F(Reset, StarsThatCannotBeClearedLeaveEveryKeyAndSaySo) {
    WriteLock other(StarDatabase::path());  // another program holds the star file
    answer(kOk);
    eng::Store& store = h.store();
    EXPECT_EQ(store.getInt(key::StarValue), 20);
    EXPECT_TRUE(store.getBool(key::CompleteLevel[7]));
    EXPECT_TRUE(store.getBool(key::GunPurchase[3]));
    EXPECT_TRUE(store.getBool(key::Zombies10));
    EXPECT_EQ(store.getInt(key::ZombieKill), 12);
    expectKept();
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_NE(h.messages()[0].text, "RESET Successfully");
    EXPECT_NE(h.messages()[0].text.find("failed"), std::string::npos);
    EXPECT_EQ(findPopup(h.scene()), nullptr);
}

// A reset that the save cannot take leaves the star file alone too, and says so: clearing it would take the
// stars from the progress that the reset cannot change.
TEST_F(Reset, AResetThatCannotBeSavedClearsNoStarsAndSaysSo) {
    const fs::path save = h.saveFolder() / "progress.db";
    std::unique_ptr<RunningCopy> firstCopy;
    std::unique_ptr<WriteLock> otherProgram;
    std::unique_ptr<FaultyDisk> disk;
    struct Case {
        const char* what;
        std::function<void()> spoil, mend;
    };
    const Case cases[] = {
        {"a second running copy",
         [&] {
             h.store().close();
             firstCopy = std::make_unique<RunningCopy>(h.saveFolder());
             h.store().open(h.saveFolder());
         },
         [&] {
             h.store().close();
             firstCopy.reset();
         }},
        {"the save held by another program", [&] { otherProgram = std::make_unique<WriteLock>(save); },
         [&] {
             otherProgram.reset();  // the lock goes; the game saves what it has
             h.store().close();
         }},
        {"the save's disk full",
         [&] {
             h.store().close();
             disk = std::make_unique<FaultyDisk>();
             h.store().open(h.saveFolder());
             disk->failWrites("progress.db");
         },
         [&] {
             h.store().close();
             disk.reset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        answer(kOk);
        EXPECT_EQ(StarDatabase::totalStars(), 2);
        ASSERT_FALSE(h.messages().empty());
        EXPECT_EQ(h.messages().back().text,
                  "RESET failed: the progress could not be cleared, so nothing was changed.");
        c.mend();
        h.restart();
        EXPECT_EQ(StarDatabase::totalStars(), 2);
        EXPECT_EQ(h.store().getInt(key::StarValue), 20);
        EXPECT_TRUE(h.store().getBool(key::CompleteLevel[7]));
        EXPECT_TRUE(h.store().getBool(key::GunPurchase[3]));
    }
}

TEST_F(Reset, CloseChangesNothing) {
    answer(kClose);
    EXPECT_EQ(h.store().getInt(key::StarValue), 20);
    EXPECT_TRUE(h.store().getBool(key::GunPurchase[3]));
    EXPECT_EQ(StarDatabase::starsPerLevel()[2], 2);
    EXPECT_TRUE(h.messages().empty());
    EXPECT_EQ(findPopup(h.scene()), nullptr);
}

}  // namespace
