// The first-run defaults, the quest rule and the weapon and hero tables.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/tables.hpp"
#include "save/store.hpp"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty save folder of its own and opens the store on it. The store is one
// object reached through eng::Store::get(), so it outlives each test: SetUp and TearDown must open
// and close it in pairs, or one test's values would reach the next.
class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep test programs that run side by side out of each
        // other's folders.
        folder_ = fs::temp_directory_path() /
                  ("qf_state_" + std::to_string(::getpid()) + "_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A folder left by a run that died before TearDown would bring its saved values along, and
        // the first-run tests need none.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        eng::Store::get().open(folder_);
        resetGameState();
    }
    void TearDown() override {
        eng::Store::get().close();
        fs::remove_all(folder_);
    }
    // Closes and reopens the store, as a new launch does.
    void relaunch() {
        // Commits before closing, so that what the test has set is in the folder when the store
        // opens it again.
        eng::Store::get().commit();
        eng::Store::get().close();
        eng::Store::get().open(folder_);
        resetGameState();
    }
    eng::Store& store() { return eng::Store::get(); }
    fs::path folder_;
};

TEST_F(StoreTest, FirstLaunchWritesTheDefaultsAndLaterLaunchesKeepTheProgress) {
    writeFirstRunDefaults();
    EXPECT_EQ(store().getInt(key::IsFirstAttttttt), 1);
    EXPECT_TRUE(store().getBool(key::SoundOn));
    EXPECT_EQ(store().getInt(key::Coins), 0);
    EXPECT_TRUE(store().getBool(key::isCoinValue));
    EXPECT_TRUE(store().getBool(key::isFirstTime));
    for (int card = 1; card <= 6; ++card) {
        EXPECT_EQ(store().getInt(key::GunPower[card]), 0);
        EXPECT_EQ(store().getFloat(key::ProgressGun[card]), 0.0f);
        EXPECT_EQ(store().getString(key::TextGun[card]), "");
    }
    EXPECT_EQ(store().getInt(key::LevelNumber), 0);
    EXPECT_FALSE(store().getBool(key::CompleteLevel[1]));

    // The player plays: music off, coins, a gun, a hero, stars, kills.
    store().setBool(key::SoundOn, false);
    // The sound setting and the coins now differ from their defaults, true and 0, so a second
    // writing of the defaults would show.
    store().setInt(key::Coins, 2500);
    store().setBool(key::GunPurchase[2], true);
    store().setInt(key::GunPower[2], 3);
    store().setString(key::TextGun[2], "1000 $");
    store().setBool(key::CommandoPurchase[2], true);
    store().setInt(key::StarValue, 7);
    store().setInt(key::ZombieKillTotal, 120);
    relaunch();
    // The second call is the one under test: it finds the markers of the first in the reopened
    // store and must leave the progress as it is.
    writeFirstRunDefaults();

    EXPECT_FALSE(store().getBool(key::SoundOn));
    EXPECT_EQ(store().getInt(key::Coins), 2500);
    EXPECT_TRUE(store().getBool(key::GunPurchase[2]));
    EXPECT_EQ(store().getInt(key::GunPower[2]), 3);
    EXPECT_EQ(store().getString(key::TextGun[2]), "1000 $");
    EXPECT_TRUE(store().getBool(key::CommandoPurchase[2]));
    EXPECT_EQ(store().getInt(key::StarValue), 7);
    EXPECT_EQ(store().getInt(key::ZombieKillTotal), 120);
}

// Each marker guards its own step: a store in which only the sound marker was ever written gets the coin
// and shop defaults, but its sound setting is left alone.
TEST_F(StoreTest, EachFirstRunStepHasItsOwnMarker) {
    store().setInt(key::IsFirstAttttttt, 1);
    // 40 and 9 are there to be overwritten: the zeros below show that the coin and shop steps ran.
    store().setInt(key::Coins, 40);
    store().setInt(key::StarValue, 9);
    writeFirstRunDefaults();
    // False is what a setting that was never written reads as; had the sound step run, it would be
    // true.
    EXPECT_FALSE(store().getBool(key::SoundOn));
    EXPECT_EQ(store().getInt(key::Coins), 0);
    EXPECT_EQ(store().getInt(key::StarValue), 0);
    EXPECT_TRUE(store().getBool(key::isFirstTime));
}

TEST_F(StoreTest, AQuestPaysOnceAndOnlyWhenItsConditionHolds) {
    store().setInt(key::Coins, 100);
    // The balance is held twice, in CoinVal and in the store. Both start at 100, as the payment is
    // checked in both.
    CoinVal = 100;

    EXPECT_FALSE(completeQuest(Quest::Perfect, false));
    EXPECT_FALSE(isQuestDone(Quest::Perfect));
    EXPECT_EQ(store().getInt(key::Coins), 100);

    // The call that pays returns true, sets the quest's flag, adds 1500 coins (100 to 1600) and
    // counts one quest.
    EXPECT_TRUE(completeQuest(Quest::Perfect, true));
    EXPECT_TRUE(store().getBool(key::Perfect));
    EXPECT_EQ(CoinVal, 1600);
    EXPECT_EQ(store().getInt(key::Coins), 1600);
    EXPECT_EQ(store().getInt(key::CountQuest), 1);

    EXPECT_FALSE(completeQuest(Quest::Perfect, true));
    EXPECT_EQ(store().getInt(key::Coins), 1600);
    EXPECT_EQ(store().getInt(key::CountQuest), 1);

    // Eighteen quests, each under its own flag; all of them done pays 6850 coins in all and counts 18.
    for (const QuestRow& row : kQuests) completeQuest(row.quest);
    // Perfect was paid above, so the loop must pass it over. Its 1500 are part of the 6850; the
    // other seventeen quests bring 5350.
    EXPECT_EQ(store().getInt(key::CountQuest), kQuestCount);
    EXPECT_EQ(store().getInt(key::Coins), 100 + 6850);
}

TEST(Tables, WeaponsGiveTheHitPointsDelaysAndReloadsOfTheirUpgradeLevel) {
    struct Case {
        Gun gun;
        int level;
        float kind1, kind7, boss1, boss3, delay, reload;
    };
    // The values don't all move one way with the level: the pistol's kind1 goes 5, 4, 5 at levels
    // 0, 4 and 6, while its kind7 stays 11. Bosses 1 and 3 differ only for the last three guns. A
    // delay of 0 is a valid entry, as for the saw and the twin guns.
    const Case cases[] = {
        {Gun::Saw, 0, 9, 9, 150, 150, 0, 0},
        {Gun::Saw, 1, 8, 8, 150, 150, 0, 0},
        {Gun::Saw, 6, 3, 3, 150, 150, 0, 0},
        {Gun::Pistol, 0, 5, 11, 50, 50, 0.7f, 1.8f},
        {Gun::Pistol, 4, 4, 11, 50, 50, 0.5f, 1.1f},
        {Gun::Pistol, 6, 5, 11, 50, 50, 0.4f, 0.7f},
        {Gun::BlueGun, 1, 4, 10, 60, 60, 0.61f, 1.7f},
        {Gun::Shotgun, 5, 3, 9, 70, 70, 0.35f, 0.9f},
        {Gun::VioletGun, 3, 2, 8, 100, 140, 0.55f, 1.3f},
        {Gun::Destroyer, 7, 1, 7, 120, 170, 0.7f, 1.8f},
        {Gun::TwinGuns, 0, 3, 14, 200, 300, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << weaponRow(c.gun).name << " at upgrade level " << c.level);
        HitPoints hp = weaponHitPoints(c.gun, c.level);
        EXPECT_EQ(hp.kind[1], c.kind1);
        EXPECT_EQ(hp.kind[7], c.kind7);
        EXPECT_EQ(hp.boss[1], c.boss1);
        EXPECT_EQ(hp.boss[3], c.boss3);
        EXPECT_FLOAT_EQ(fireDelay(c.gun, c.level), c.delay);
        EXPECT_FLOAT_EQ(reloadTime(c.gun, c.level), c.reload);
    }
    // The pistol's full bar is six shots, the destroyer's thirty.
    double bar = 100;
    // The loop stops at 1, not 0, because six shots leave a remainder: 100 - 6 * 16.666 = 0.004.
    // Tested against 0, that remainder would allow a seventh shot.
    int shots = 0;
    while (bar > 1) bar -= weaponRow(Gun::Pistol).ammoCost, ++shots;
    EXPECT_EQ(shots, 6);
    EXPECT_NEAR(bar, 0.004, 1e-9);
}

TEST(Tables, ShopCardsChooseTheirHeroesAndGuns) {
    const Gun guns[] = {Gun::Saw, Gun::Pistol, Gun::BlueGun, Gun::Shotgun, Gun::VioletGun, Gun::Destroyer};
    // Cards don't follow the heroes' numbers: card 2 is Hero5 and card 5 is Hero2. Cards count
    // from 1, hence the card - 1 below.
    const Hero heroes[] = {Hero::Hero1, Hero::Hero5, Hero::Hero3, Hero::Hero4, Hero::Hero2, Hero::Mech};
    for (int card = 1; card <= 6; ++card) {
        EXPECT_EQ(gunCard(card).gun, guns[card - 1]);
        // Checks the way back as well: the weapon's row must name the card that leads to it.
        EXPECT_EQ(weaponRow(guns[card - 1]).card, card);
        EXPECT_EQ(heroCard(card).hero, heroes[card - 1]);
    }
    EXPECT_EQ(heroCard(2).starPrice, 6);
    EXPECT_EQ(heroCard(5).starPrice, 12);
    EXPECT_EQ(heroCard(6).coinPrice, 4000);
    EXPECT_FLOAT_EQ(heroRow(Hero::Hero2).biteDivisor, 5.5f);
    EXPECT_FLOAT_EQ(heroRow(Hero::Mech).biteDivisor, 4.5f);
}

TEST(Tables, QuestGatesNameTheirLevelsQuestsInOrder) {
    // Copies the gate into a vector, so that a comparison covers both order and length. The two
    // ends come from separate calls, so questGate must give the same lasting range each time, not
    // a new container.
    auto gate = [](int level) {
        return std::vector<Quest>(questGate(level).begin(), questGate(level).end());
    };
    EXPECT_EQ(gate(6), (std::vector{Quest::Ufo, Quest::Butcher, Quest::Stars, Quest::GoldOiller}));
    EXPECT_EQ(gate(11),
              (std::vector{Quest::Gunner, Quest::Zombies50, Quest::Combo, Quest::Mech, Quest::Pistol}));
    EXPECT_EQ(gate(15), (std::vector{Quest::Shotgun, Quest::Destroyer, Quest::Perfect, Quest::Maddoctor,
                                     Quest::BonusLevel}));
    // A level without a gate gives an empty range.
    EXPECT_TRUE(gate(5).empty());
    // Each gate's quests sit on one page of the quest popup: 6 on page 1, 11 on page 2, 15 on page 3.
    for (int level : {6, 11, 15})
        for (Quest quest : questGate(level))
            EXPECT_EQ(questRow(quest).page, level == 6 ? 1 : level == 11 ? 2 : 3);
}

}  // namespace
