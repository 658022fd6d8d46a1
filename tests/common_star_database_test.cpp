// The star database as the game uses it: seeding at every launch, the map's reads, the victory popup's
// record of a won level (paid into "StarValue" only once the row holds it) and the reset's clear.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "common/persisted_keys.hpp"
#include "common/star_database.hpp"
#include "engine/platform_services.hpp"
#include "harness/faulty_disk.hpp"
#include "harness/harness.hpp"
#include "harness/other_programs.hpp"
#include "harness/save_session.hpp"
#include "save/store.hpp"

namespace fs = std::filesystem;

namespace {

class StarDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("qf_stars_" + std::to_string(::getpid()) + "_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        eng::setWritablePath(folder_.string() + "/");
        eng::Store::get().open(folder_);
    }
    void TearDown() override {
        eng::Store::get().close();
        fs::remove_all(folder_);
    }

    static int starValue() { return eng::Store::get().getInt(key::StarValue); }

    // Runs statements on the star file as another program would.
    void execStars(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open((folder_ / "Hidden.db").c_str(), &db);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    static std::string fileBytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Stores `stars` for `level` the way a first win would.
    static void storeStars(int level, int stars) {
        ASSERT_TRUE(StarDatabase::recordWin(level, stars).rowUpdated);
    }

    // Stars for every level, none alike in a row and Level 15 among those with the most: 1 2 3 0 1 2 3 0 ...
    static std::vector<int> everyLevel() {
        std::vector<int> stars;
        for (int level = 1; level <= StarDatabase::kLevels; ++level) stars.push_back(level % 4);
        return stars;
    }
    static constexpr int kEveryLevelTotal = 24;
    // Wins every level with everyLevel()'s stars; they are then what the game holds.
    static void storeEveryLevel() {
        for (int level = 1; level <= StarDatabase::kLevels; ++level)
            if (level % 4 != 0) storeStars(level, level % 4);
    }
    static std::vector<int> with(std::vector<int> stars, int level, int value) {
        stars[level - 1] = value;
        return stars;
    }
    static std::vector<int> asVector(const std::array<int, StarDatabase::kLevels>& stars) {
        return {stars.begin(), stars.end()};
    }

    // Levels 1 to 15 as the star file holds them, read without making a file where there is none: empty
    // when there is no file, or no table of stars in it.
    std::vector<int> levelsInFile() const {
        std::vector<int> stars;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((folder_ / "Hidden.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_exec(
                db, "SELECT Star FROM DataZKW WHERE LevelNo BETWEEN 1 AND 15 ORDER BY LevelNo",
                [](void* to, int, char** values, char**) {
                    static_cast<std::vector<int>*>(to)->push_back(values[0] ? std::atoi(values[0]) : -1);
                    return 0;
                },
                &stars, nullptr);
        sqlite3_close(db);
        return stars;
    }

    // Whatever the game kept aside as a damaged star file.
    std::vector<std::string> keptAsDamaged() const {
        std::vector<std::string> kept;
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().filename().string().starts_with("Hidden.db.damaged"))
                kept.push_back(entry.path().filename().string());
        return kept;
    }

    fs::path folder_;
};

TEST_F(StarDatabaseTest, FirstLaunchSeedsFifteenEmptyLevelsAndLaterLaunchesKeepTheStars) {
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    EXPECT_TRUE(fs::exists(folder_ / "Hidden.db"));
    EXPECT_EQ(StarDatabase::totalStars(), 0);
    for (int stars : StarDatabase::starsPerLevel()) EXPECT_EQ(stars, 0);

    storeStars(3, 2);
    storeStars(15, 3);

    ::testing::internal::CaptureStderr();
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("create table failed,number1"), std::string::npos) << log;

    auto stars = StarDatabase::starsPerLevel();
    EXPECT_EQ(stars[2], 2);
    EXPECT_EQ(stars[14], 3);
    EXPECT_EQ(StarDatabase::totalStars(), 5);
}

TEST_F(StarDatabaseTest, PerLevelReadLogsEachLevel) {
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    storeStars(7, 2);
    ::testing::internal::CaptureStderr();
    StarDatabase::starsPerLevel();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Star-1 0"), std::string::npos) << log;
    EXPECT_NE(log.find("Star-7 2"), std::string::npos) << log;
    EXPECT_NE(log.find("Star-15 0"), std::string::npos) << log;
}

TEST_F(StarDatabaseTest, AWinKeepsTheBestResultAndPaysOnlyTheGain) {
    struct Case {
        int stored, won, rowAfter, gained;
    };
    const Case cases[] = {
        {3, 2, 3, 0},  // a worse result changes nothing
        {1, 3, 3, 2},  // a better one pays the difference
        {2, 2, 2, 0},  // the same one rewrites the row and pays nothing
        {0, 1, 1, 1},  // the first win
    };
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stored " << c.stored << ", won " << c.won);
        ASSERT_TRUE(StarDatabase::clearAllStars());
        if (c.stored > 0) storeStars(3, c.stored);
        eng::Store::get().setInt(key::StarValue, 10);

        ::testing::internal::CaptureStderr();
        StarDatabase::WinRecord record = StarDatabase::recordWin(3, c.won);
        std::string log = ::testing::internal::GetCapturedStderr();

        EXPECT_NE(log.find("High_SCORE=" + std::to_string(c.stored)), std::string::npos) << log;
        EXPECT_EQ(record.storedStars, c.stored);
        EXPECT_EQ(record.starsGained, c.gained);
        EXPECT_EQ(StarDatabase::starsPerLevel()[2], c.rowAfter);
        EXPECT_EQ(starValue(), 10 + c.gained);
    }
}

// A star file gone, damaged or unusable since the launch is made again when a win or the reset needs it (a
// damaged or unusable one kept aside as Hidden.db.damaged-1, the player told), and the win is stored and
// paid; one that cannot be opened at all stores and pays nothing, and the reset reports failure.
TEST_F(StarDatabaseTest, AStarFileGoneOrDamagedInPlayIsMadeAfreshAndOneThatCannotBeOpenedPaysNothing) {
    struct Case {
        const char* what;
        void (*prepare)(const fs::path& file);
        bool madeAfresh, keptAside;
    };
    const Case cases[] = {
        {"gone", [](const fs::path&) {}, true, false},
        {"garbage",
         [](const fs::path& file) {
             std::ofstream(file) << "this is not a database, only some words that fill the first page";
         },
         true, true},
        {"a view in place of the table",
         [](const fs::path& file) {
             sqlite3* db = nullptr;
             sqlite3_open(file.c_str(), &db);
             sqlite3_exec(db, "CREATE VIEW DataZKW AS SELECT 1 AS MainPK, 2 AS LevelNo, 0 AS Star", nullptr,
                          nullptr, nullptr);
             sqlite3_close(db);
         },
         true, true},
        {"cannot be opened", [](const fs::path& file) { fs::create_directories(file); }, false, false},
    };
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();  // the launch: the game holds every level
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = folder_ / "Hidden.db";
        fs::remove_all(file);
        fs::remove_all(folder_ / "Hidden.db.damaged-1");
        c.prepare(file);
        eng::Store::get().setInt(key::StarValue, 4);
        eng::Store::get().setString(key::StarWinUnderWay, "");

        ::testing::internal::CaptureStderr();
        StarDatabase::WinRecord record = StarDatabase::recordWin(2, 3);
        int afterWin = starValue();
        bool cleared = StarDatabase::clearAllStars();
        std::string log = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(record.rowUpdated, c.madeAfresh);
        EXPECT_EQ(record.starsGained, c.madeAfresh ? 3 : 0);
        EXPECT_EQ(afterWin, c.madeAfresh ? 7 : 4);
        EXPECT_EQ(cleared, c.madeAfresh);
        EXPECT_EQ(StarDatabase::totalStars(), 0);
        EXPECT_EQ(fs::exists(folder_ / "Hidden.db.damaged-1"), c.keptAside);
        EXPECT_NE(log.find("High_SCORE=0"), std::string::npos) << log;
    }
}

// A win that a held star file or a full disk keeps waiting is not dropped: it is finished, row and gain
// together, as soon as the file lets it, in play (tried once a second), at the next win or at the
// next launch; and nothing is paid twice on the way.
TEST_F(StarDatabaseTest, AWinThatTheStarFileKeepsWaitingIsFinishedOnceItCanBeWritten) {
    enum class Hold { ReadsAndWrites, Writes, FullDisk };
    enum class Then { InPlay, NextWin, NextLaunch };
    for (Hold hold : {Hold::ReadsAndWrites, Hold::Writes, Hold::FullDisk}) {
        for (Then then : {Then::InPlay, Then::NextWin, Then::NextLaunch}) {
            SCOPED_TRACE(::testing::Message() << "hold " << int(hold) << ", then " << int(then));
            eng::Store::get().close();
            fs::remove_all(folder_);
            auto disk = std::make_unique<FaultyDisk>();
            std::unique_ptr<Harness> h;
            if (then == Then::InPlay) {
                h = std::make_unique<Harness>(Harness::Options{.saveFolder = folder_});  // the main menu runs
            } else {
                eng::Store::get().open(folder_);
                StarDatabase::createEditableCopyOfDatabaseIfNeeded();
            }
            eng::Store::get().setInt(key::StarValue, 10);
            eng::Store::get().commitNow();

            std::unique_ptr<WriteLock> lock;
            if (hold == Hold::FullDisk)
                disk->failWrites("Hidden.db");
            else
                lock = std::make_unique<WriteLock>(folder_ / "Hidden.db", hold == Hold::Writes
                                                                              ? WriteLock::Immediate
                                                                              : WriteLock::Exclusive);
            StarDatabase::WinRecord record = StarDatabase::recordWin(4, 3);
            EXPECT_FALSE(record.rowUpdated);
            EXPECT_EQ(starValue(), 10);
            if (h) h->seconds(2);
            EXPECT_EQ(starValue(), 10);
            lock.reset();
            disk->healWrites();

            switch (then) {
                case Then::InPlay:
                    h->seconds(1.1);
                    break;
                case Then::NextWin:
                    EXPECT_EQ(StarDatabase::recordWin(6, 2).starsGained, 2);
                    break;
                case Then::NextLaunch:
                    eng::Store::get().close();
                    eng::Store::get().open(folder_);
                    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
                    break;
            }
            EXPECT_EQ(StarDatabase::starsPerLevel()[3], 3);
            EXPECT_EQ(starValue(), then == Then::NextWin ? 15 : 13);
            EXPECT_EQ(eng::Store::get().getString(key::StarWinUnderWay), "");
            // Once more: a relaunch and the same win again pay nothing more.
            eng::Store::get().close();
            eng::Store::get().open(folder_);
            StarDatabase::createEditableCopyOfDatabaseIfNeeded();
            EXPECT_EQ(StarDatabase::recordWin(4, 3).starsGained, 0);
            EXPECT_EQ(starValue(), then == Then::NextWin ? 15 : 13);
            h.reset();
            eng::Store::get().close();
            disk.reset();
            eng::Store::get().open(folder_);
        }
    }
}

// A star file gone from its folder in play, alone or with the folder (removed, or moved away, and made
// again), is written again from what the game holds, as the save is: within a second, and at quit before the
// last save. The two files agree then and at the next start.
TEST_F(StarDatabaseTest, AStarFileGoneFromItsFolderInPlayIsWrittenAgainFromWhatTheGameHolds) {
    const fs::path moved = folder_.string() + "-moved";
    struct Case {
        const char* what;
        std::function<void()> remove;
    };
    const Case cases[] = {
        {"Hidden.db removed", [&] { fs::remove(folder_ / "Hidden.db"); }},
        {"the folder removed and made again",
         [&] {
             fs::remove_all(folder_);
             fs::create_directories(folder_);
         }},
        {"the folder moved away and made again",
         [&] {
             fs::remove_all(moved);
             fs::rename(folder_, moved);
             fs::create_directories(folder_);
         }},
    };
    // Levels 1 to 3 as the star file holds them, read without making a file where there is none.
    auto firstLevels = [&] {
        std::vector<int> stars = levelsInFile();
        stars.resize(std::min<size_t>(stars.size(), 3));
        return stars;
    };
    auto savedStarValue = [&] { return readWithJournal(folder_ / "progress.db")["StarValue"]; };
    const std::vector<int> held{3, 3, 3};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Store::get().close();
        fs::remove_all(folder_);
        Harness h({.saveFolder = folder_});
        for (int level = 1; level <= 3; ++level) storeStars(level, 3);
        h.step();
        ASSERT_EQ(starValue(), 9);

        // In play: a purchase, and the next second of game steps.
        c.remove();
        h.store().setInt(key::Coins, 100);
        h.seconds(1.1);
        EXPECT_EQ(firstLevels(), held) << "within a second";
        EXPECT_EQ(savedStarValue(), "9");

        // The level map's read, before the next second: no empty file is made first.
        c.remove();
        EXPECT_EQ(StarDatabase::totalStars(), 9);
        EXPECT_EQ(firstLevels(), held) << "at a read";

        // At quit, with no game step between.
        c.remove();
        h.store().setInt(key::Coins, 50);
        h.store().saveBeforeQuit();
        EXPECT_EQ(firstLevels(), held) << "at quit";
        EXPECT_EQ(savedStarValue(), "9");

        h.restart();
        ::testing::internal::CaptureStderr();
        auto stars = StarDatabase::starsPerLevel();
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Star-3 3"), std::string::npos) << log;
        EXPECT_EQ(std::vector<int>(stars.begin(), stars.begin() + 3), held);
        EXPECT_EQ(starValue(), 9);
    }
    fs::remove_all(moved);
}

// A star file gone from its folder on the way into an operation, before the operation opens it (just before
// the call, or while a win saves its note first), is written again from what the game holds before the open:
// every level is kept, nothing reads it as empty and nothing is kept aside as damaged.
TEST_F(StarDatabaseTest, AStarFileGoneOnTheWayIntoAnOperationIsWrittenAgainBeforeItIsOpened) {
    const std::vector<int> held = everyLevel();
    struct Case {
        const char* what;
        const char* underWay;  // a win left under way by a process that ended before its row
        bool goneAtTheNote;    // removed as the operation saves its note; else just before the call
        std::function<void()> run;
        std::vector<int> after;
        int starValueAfter;  // the reset sets the stars to spend back to 0 as well
    };
    const Case cases[] = {
        {"the map's per-level read", "", false,
         [&] { EXPECT_EQ(asVector(StarDatabase::starsPerLevel()), held); }, held, kEveryLevelTotal},
        {"a win", "", true,
         [] {
             const StarDatabase::WinRecord record = StarDatabase::recordWin(4, 3);
             EXPECT_TRUE(record.rowUpdated);
             EXPECT_EQ(record.storedStars, 0);
         },
         with(held, 4, 3), kEveryLevelTotal + 3},
        {"a clear", "", false, [] { EXPECT_TRUE(StarDatabase::clearAllStars()); },
         std::vector<int>(StarDatabase::kLevels, 0), kEveryLevelTotal},
        {"a reset with a win under way", "4 3 ?", true, [] { EXPECT_TRUE(StarDatabase::resetProgress()); },
         std::vector<int>(StarDatabase::kLevels, 0), 0},
    };
    FaultyDisk disk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Store::get().close();
        fs::remove_all(folder_);
        Harness h({.saveFolder = folder_});
        storeEveryLevel();
        ASSERT_EQ(starValue(), kEveryLevelTotal);
        h.store().setString(key::StarWinUnderWay, c.underWay);
        ASSERT_TRUE(h.store().commitNow());

        auto remove = [&] { fs::remove(folder_ / "Hidden.db"); };
        if (c.goneAtTheNote)
            disk.afterNextWrite("progress.db-wal", remove);
        else
            remove();
        c.run();
        EXPECT_EQ(levelsInFile(), c.after);
        EXPECT_EQ(starValue(), c.starValueAfter);
        EXPECT_EQ(h.store().getString(key::StarWinUnderWay), "");
        EXPECT_TRUE(h.messages().empty()) << h.messages()[0].text;
        EXPECT_EQ(keptAsDamaged(), std::vector<std::string>{});
    }
}

// A copy of the game that cannot save makes no star file where there is none: its reads answer 0, and the
// copy that can save, which holds every level, writes the file again from what it holds at its next tick,
// so that its stars survive the other copy.
TEST_F(StarDatabaseTest, ACopyThatCannotSaveMakesNoStarFileAndTheStarsSurviveIt) {
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    storeEveryLevel();
    eng::Store::get().close();
    fs::remove(folder_ / "Hidden.db");
    {
        RunningCopy firstCopy(folder_);
        eng::Store::get().open(folder_);
        ASSERT_FALSE(eng::Store::get().canSave());
        const struct {
            const char* what;
            std::function<void()> run;
        } cases[] = {
            {"the map's per-level read",
             [] {
                 EXPECT_EQ(asVector(StarDatabase::starsPerLevel()), std::vector<int>(StarDatabase::kLevels));
             }},
            {"the total", [] { EXPECT_EQ(StarDatabase::totalStars(), 0); }},
            {"a win", [] { EXPECT_FALSE(StarDatabase::recordWin(4, 3).rowUpdated); }},
            {"the tick, with that win under way",
             [] { EXPECT_FALSE(StarDatabase::finishChangesUnderWay()); }},
            {"a clear", [] { EXPECT_FALSE(StarDatabase::clearAllStars()); }},
            {"a reset", [] { EXPECT_FALSE(StarDatabase::resetProgress()); }},
            {"the quit's writing again", [] { StarDatabase::writeAgainIfGone(); }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            c.run();
            EXPECT_FALSE(fs::exists(folder_ / "Hidden.db"));
        }
        eng::Store::get().close();
    }

    eng::Store::get().open(folder_);
    ASSERT_TRUE(eng::Store::get().canSave());
    EXPECT_TRUE(StarDatabase::finishChangesUnderWay());
    EXPECT_EQ(levelsInFile(), everyLevel());
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    EXPECT_EQ(asVector(StarDatabase::starsPerLevel()), everyLevel());
    EXPECT_EQ(starValue(), kEveryLevelTotal);
}

// The folder removed with the star file as the map reads it, before the read or at its very open: the read
// answers from what the game holds, and the file is written again whole (never left empty) by the read
// itself or within a second.
TEST_F(StarDatabaseTest, TheFolderRemovedAsTheMapReadsLeavesTheStarsAsTheGameHoldsThem) {
    const std::vector<int> held = everyLevel();
    struct Case {
        const char* what;
        bool atTheOpen;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"before the per-level read", false,
         [&] { EXPECT_EQ(asVector(StarDatabase::starsPerLevel()), held); }},
        {"at the per-level read's open", true,
         [&] { EXPECT_EQ(asVector(StarDatabase::starsPerLevel()), held); }},
        {"at the total's open", true, [] { EXPECT_EQ(StarDatabase::totalStars(), kEveryLevelTotal); }},
    };
    FaultyDisk disk;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Store::get().close();
        fs::remove_all(folder_);
        Harness h({.saveFolder = folder_});
        storeEveryLevel();

        auto remove = [&] { fs::remove_all(folder_); };
        if (c.atTheOpen)
            disk.beforeNextOpen("/Hidden.db", remove);
        else
            remove();
        c.read();
        if (fs::exists(folder_ / "Hidden.db")) {
            EXPECT_EQ(levelsInFile(), held) << "just after the read";
        }
        EXPECT_EQ(fs::exists(folder_ / "Hidden.db"), !c.atTheOpen);
        h.seconds(1.1);
        EXPECT_EQ(levelsInFile(), held) << "within a second";
        EXPECT_EQ(asVector(StarDatabase::starsPerLevel()), held);
        EXPECT_TRUE(h.messages().empty()) << h.messages()[0].text;
    }
}

// The star file removed at the worst moment of a win, after the check that would write it again and just
// before the win opens it (to read the level's row, or to write it): the win waits among the wins under way,
// no empty file is made, judged damaged or kept aside; the next tick writes the file again from what the game
// holds and finishes the win, which is paid once.
TEST_F(StarDatabaseTest, AStarFileRemovedJustBeforeAWinOpensItKeepsTheWinWaitingUntilItIsWrittenAgain) {
    const struct {
        const char* what;
        int opensBefore;  // the win's opens of the file before the one that finds it gone
        const char* waiting;
    } cases[] = {
        {"at the read of the row", 0, "4 3 ?"},
        {"at the write of the row", 1, "4 3 3"},
    };
    FaultyDisk disk;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Store::get().close();
        fs::remove_all(folder_);
        Harness h({.saveFolder = folder_});
        storeEveryLevel();

        std::function<void()> removeAtTheOpen = [&] { fs::remove(folder_ / "Hidden.db"); };
        for (int open = 0; open < c.opensBefore; ++open)
            removeAtTheOpen = [&disk, then = removeAtTheOpen] { disk.beforeNextOpen("/Hidden.db", then); };
        disk.beforeNextOpen("/Hidden.db", removeAtTheOpen);
        const StarDatabase::WinRecord record = StarDatabase::recordWin(4, 3);
        EXPECT_FALSE(record.rowUpdated);
        EXPECT_EQ(record.starsGained, 0);
        EXPECT_EQ(starValue(), kEveryLevelTotal);
        EXPECT_EQ(h.store().getString(key::StarWinUnderWay), c.waiting);
        EXPECT_FALSE(fs::exists(folder_ / "Hidden.db"));
        EXPECT_TRUE(h.messages().empty()) << h.messages()[0].text;
        EXPECT_EQ(keptAsDamaged(), std::vector<std::string>{});

        h.seconds(1.1);
        EXPECT_EQ(levelsInFile(), with(everyLevel(), 4, 3));
        EXPECT_EQ(starValue(), kEveryLevelTotal + 3);
        EXPECT_EQ(h.store().getString(key::StarWinUnderWay), "");
        h.seconds(1.1);
        h.restart();
        EXPECT_EQ(StarDatabase::recordWin(4, 3).starsGained, 0);
        EXPECT_EQ(starValue(), kEveryLevelTotal + 3);
        EXPECT_EQ(asVector(StarDatabase::starsPerLevel()), with(everyLevel(), 4, 3));
        EXPECT_TRUE(h.messages().empty()) << h.messages()[0].text;
        EXPECT_EQ(keptAsDamaged(), std::vector<std::string>{});
    }
}

// At quit, a star file gone from its folder that cannot be written again (something in the way of its fresh
// copy) holds the quit with a message that says so, as the save's own failure does: quitting then would lose
// every level's stars. The tries while the message shows write it once they can; the quit is then finished,
// the message taken back, and every level kept.
TEST_F(StarDatabaseTest, AStarFileThatCannotBeWrittenAgainAtQuitHoldsTheQuitUntilItIs) {
    eng::Store::get().close();
    fs::remove_all(folder_);
    Harness h({.saveFolder = folder_});
    storeEveryLevel();
    h.seconds(1.1);
    fs::remove(folder_ / "Hidden.db");
    const fs::path inTheWay = folder_ / "Hidden.db.fresh" / "in the way";
    fs::create_directories(inTheWay);
    const size_t before = h.messages().size();
    EXPECT_FALSE(h.store().saveBeforeQuit()) << "the quit would end with every level's stars lost";
    ASSERT_EQ(h.messages().size(), before + 1);
    const RecordingHost::Message told = h.messages().back();
    EXPECT_EQ(told.title, "Cannot save");
    EXPECT_NE(told.text.find("The record of your stars per level is gone"), std::string::npos) << told.text;
    h.saveClock().advance(std::chrono::seconds(1));
    EXPECT_FALSE(h.store().finishBeforeQuit());
    EXPECT_FALSE(fs::exists(folder_ / "Hidden.db"));
    fs::remove_all(inTheWay.parent_path());
    h.saveClock().advance(std::chrono::seconds(1));
    EXPECT_TRUE(h.store().finishBeforeQuit());
    EXPECT_EQ(levelsInFile(), everyLevel());
    ASSERT_EQ(h.withdrawn().size(), 1u);
    EXPECT_EQ(h.withdrawn()[0].text, told.text);
}

// At quit, each message that holds the quit stands for as long as its own cause, whichever goes first: "Save
// not finished" until the program that reads the save lets go and the save is finished, the star file's
// "Cannot save" until the file is written again. The quit is finished once both are. A cause that comes back
// tells its message again: the star file gone again after it was written.
TEST_F(StarDatabaseTest, EachMessageThatHoldsTheQuitIsTakenBackByItsOwnCause) {
    for (const bool saveFirst : {true, false}) {
        SCOPED_TRACE(saveFirst ? "the save finished first" : "the star file written first");
        eng::Store::get().close();
        fs::remove_all(folder_);
        Harness h({.saveFolder = folder_});
        storeEveryLevel();
        h.seconds(1.1);
        h.store().setInt(key::Coins, 100);
        h.step();
        const fs::path save = folder_ / "progress.db";
        OtherProgramHolding reader("file:" + save.string() + "?mode=ro",
                                   "BEGIN; SELECT count(*) FROM entries");
        const fs::path inTheWay = folder_ / "Hidden.db.fresh" / "in the way";
        auto blockTheStarFile = [&] {
            fs::create_directories(inTheWay);
            fs::remove(folder_ / "Hidden.db");
        };
        auto unblockTheStarFile = [&] { fs::remove_all(inTheWay.parent_path()); };
        blockTheStarFile();

        const size_t before = h.messages().size();
        ASSERT_FALSE(h.store().saveBeforeQuit());
        ASSERT_EQ(h.messages().size(), before + 2);
        const RecordingHost::Message stars = h.messages()[before], unfinished = h.messages()[before + 1];
        EXPECT_NE(stars.text.find("The record of your stars per level is gone"), std::string::npos);
        EXPECT_EQ(unfinished.title, "Save not finished");
        auto count = [](const std::vector<RecordingHost::Message>& in, const RecordingHost::Message& m) {
            return std::count_if(in.begin(), in.end(),
                                 [&](const auto& o) { return o.title == m.title && o.text == m.text; });
        };
        auto told = [&](const RecordingHost::Message& m) { return count(h.messages(), m); };
        auto withdrawn = [&](const RecordingHost::Message& m) { return count(h.withdrawn(), m); };
        // The host's tries while a message shows: one each tenth of a second, no game step between them.
        bool finished = false;
        auto triesUntil = [&](const std::function<bool()> done) {
            return SaveSession::eventually([&] {
                h.saveClock().advance(std::chrono::milliseconds(100));
                finished = h.store().finishBeforeQuit();
                return done();
            });
        };

        if (saveFirst) {
            reader.letGo();
            ASSERT_TRUE(triesUntil([&] { return withdrawn(unfinished) == 1; }));
            EXPECT_FALSE(finished);
            EXPECT_EQ(withdrawn(stars), 0) << "the star file is still gone";
            EXPECT_EQ(levelsInFile(), std::vector<int>{});

            unblockTheStarFile();
            ASSERT_TRUE(triesUntil([&] { return finished; }));
            EXPECT_EQ(withdrawn(stars), 1);
        } else {
            unblockTheStarFile();
            ASSERT_TRUE(triesUntil([&] { return withdrawn(stars) == 1; }));
            EXPECT_FALSE(finished);
            EXPECT_EQ(levelsInFile(), everyLevel());
            EXPECT_EQ(withdrawn(unfinished), 0) << "the save is still not finished";

            blockTheStarFile();
            ASSERT_TRUE(triesUntil([&] { return told(stars) == 2; }));
            EXPECT_FALSE(finished);
            unblockTheStarFile();
            ASSERT_TRUE(triesUntil([&] { return withdrawn(stars) == 2; }));
            EXPECT_FALSE(finished);

            reader.letGo();
            ASSERT_TRUE(triesUntil([&] { return finished; }));
            EXPECT_EQ(withdrawn(unfinished), 1);
        }
        EXPECT_EQ(told(unfinished), 1) << "told again while its cause stood";
        h.store().close();
        EXPECT_EQ(levelsInFile(), everyLevel());
        EXPECT_FALSE(fs::exists(save.string() + "-wal"));
        EXPECT_EQ(readWithJournal(save)[key::Coins], "100");
    }
}

// The quit ends only on a look at the star file made once the save is found finished, or as the player closes
// the last message, however little time has passed since the last of the tries paced once a second: what was
// removed meanwhile is written again before the game ends. The save's folder removed while a reader holds the
// quit (the save is then written again, into a file that nobody holds), the star file alone removed as the
// reader lets go, the star file removed during the last commit of the quit or of a second quit, and just
// before the player closes the last message (another than the quit's own). The save's clock moves less than a
// second meanwhile, so that no paced try comes after the removal.
TEST_F(StarDatabaseTest, TheQuitEndsOnlyOnALookAtTheStarFileMadeOnceTheSaveIsFinished) {
    using std::chrono::milliseconds;
    const fs::path save = folder_ / "progress.db", stars = folder_ / "Hidden.db";
    // The host's tries while the message shows, the clock moving a tenth of a second at each until nine
    // tenths have passed, and then held still; the save's try that each asks is done before the next.
    auto triesUntilFinished = [](Harness& h) {
        milliseconds moved{0};
        return SaveSession::eventually([&] {
            const auto by = std::min(milliseconds(100), milliseconds(900) - moved);
            h.saveClock().advance(by);
            moved += by;
            const bool finished = h.store().finishBeforeQuit();
            h.store().settle();
            return finished;
        });
    };
    auto underAReader = [&](Harness& h, const std::function<void(OtherProgramHolding&)>& remove) {
        OtherProgramHolding reader("file:" + save.string() + "?mode=ro",
                                   "BEGIN; SELECT count(*) FROM entries");
        ASSERT_FALSE(h.store().saveBeforeQuit());
        remove(reader);
        ASSERT_TRUE(triesUntilFinished(h));
    };
    int removed = 0;
    struct Case {
        const char* what;
        std::function<void(Harness&, FaultyDisk&)> quit;
    };
    const Case cases[] = {
        {"the folder removed while a reader holds the quit",
         [&](Harness& h, FaultyDisk&) {
             underAReader(h, [&](OtherProgramHolding&) { removed += fs::remove_all(folder_) > 0; });
         }},
        {"the star file removed as the reader lets go",
         [&](Harness& h, FaultyDisk&) {
             underAReader(h, [&](OtherProgramHolding& reader) {
                 removed += fs::remove(stars);
                 reader.letGo();
             });
         }},
        {"the star file removed during the last commit",
         [&](Harness& h, FaultyDisk& disk) {
             disk.afterNextTruncate("progress.db-wal", [&] { removed += fs::remove(stars); });
             EXPECT_TRUE(h.store().saveBeforeQuit());
         }},
        {"the star file removed during a second quit's last commit",
         [&](Harness& h, FaultyDisk& disk) {
             EXPECT_TRUE(h.store().saveBeforeQuit());
             h.store().setBool(key::SoundOn, !h.store().getBool(key::SoundOn));
             disk.afterNextTruncate("progress.db-wal", [&] { removed += fs::remove(stars); });
             EXPECT_TRUE(h.store().saveBeforeQuit());
         }},
        {"the star file removed just before the player closes the last message",
         [&](Harness& h, FaultyDisk&) {
             EXPECT_TRUE(h.store().saveBeforeQuit());
             h.saveClock().advance(milliseconds(300));
             EXPECT_TRUE(h.store().finishBeforeQuit());
             removed += fs::remove(stars);
             h.saveClock().advance(milliseconds(300));
             EXPECT_TRUE(h.store().finishBeforeQuit(/*ending=*/true));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eng::Store::get().close();
        fs::remove_all(folder_);
        FaultyDisk disk;
        Harness h({.saveFolder = folder_});
        storeEveryLevel();
        h.seconds(1.1);
        h.store().setInt(key::Coins, 100);
        h.step();
        removed = 0;
        c.quit(h, disk);
        EXPECT_EQ(removed, 1);
        EXPECT_EQ(levelsInFile(), everyLevel()) << "the game ended with the star file gone";
        h.restart();
        EXPECT_EQ(asVector(StarDatabase::starsPerLevel()), everyLevel());
        EXPECT_EQ(h.store().getInt(key::Coins), 100);
    }
}

// In the background, or while a message holds the game, no game step runs; the star file is looked at all
// the same, about once a second as the save is: gone from its folder, it is written again from what the game
// holds, and a win waiting among the wins under way is taken, so that a kill then loses no level's stars.
TEST_F(StarDatabaseTest, AStarFileGoneWhileNoGameStepRunsIsWrittenAgainWithinASecond) {
    eng::Store::get().close();
    fs::remove_all(folder_);
    Harness h({.saveFolder = folder_});
    storeEveryLevel();
    h.store().setString(key::StarWinUnderWay, "4 3 ?");
    ASSERT_TRUE(h.store().commitNow());
    h.enterBackground();
    fs::remove(folder_ / "Hidden.db");
    h.heldFor(1.1, std::chrono::milliseconds(500));
    EXPECT_EQ(levelsInFile(), with(everyLevel(), 4, 3));
    EXPECT_EQ(starValue(), kEveryLevelTotal + 3);
    EXPECT_EQ(h.store().getString(key::StarWinUnderWay), "");
}

// A star file that the launch cannot write (its disk full) leaves nothing at its name: no empty file of the
// game's own is read as no stars, judged damaged or kept aside; a win waits, and the next launch that can
// write the file seeds it and finishes the win.
TEST_F(StarDatabaseTest, AStarFileTheLaunchCannotWriteLeavesNoEmptyFileBehind) {
    FaultyDisk disk;
    disk.failWrites("Hidden.db");
    ::testing::internal::CaptureStderr();
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    EXPECT_EQ(StarDatabase::totalStars(), 0);
    EXPECT_FALSE(StarDatabase::recordWin(2, 3).rowUpdated);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
    EXPECT_EQ(keptAsDamaged(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(folder_ / "Hidden.db"));
    EXPECT_FALSE(fs::exists(folder_ / "Hidden.db-journal"));
    EXPECT_EQ(starValue(), 0);

    disk.healWrites();
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    EXPECT_EQ(levelsInFile(), with(std::vector<int>(StarDatabase::kLevels, 0), 2, 3));
    EXPECT_EQ(starValue(), 3);
    EXPECT_EQ(keptAsDamaged(), std::vector<std::string>{});
}

// A win that cannot be stored in full, in the star row and in "StarValue" alike, leaves the two agreeing;
// once both can be written again, a later win of the level pays what was not stored, and only that.
TEST_F(StarDatabaseTest, AWinThatCannotBeStoredInFullLeavesRowAndBalanceTogether) {
    FaultyDisk disk;
    eng::Store::get().close();
    eng::Store::get().open(folder_);  // on the faulty disk
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    const fs::path save = folder_ / "progress.db", stars = folder_ / "Hidden.db";
    std::unique_ptr<WriteLock> lock;
    std::unique_ptr<RunningCopy> firstCopy;
    struct Case {
        const char* what;
        std::function<void()> spoil, mend;
    };
    const Case cases[] = {
        {"a second running copy",
         [&] {
             eng::Store::get().close();
             firstCopy = std::make_unique<RunningCopy>(folder_);
             eng::Store::get().open(folder_);
         },
         [&] {
             eng::Store::get().close();
             firstCopy.reset();
         }},
        {"the save locked by another program", [&] { lock = std::make_unique<WriteLock>(save); },
         [&] { lock.reset(); }},
        {"the save's disk full", [&] { disk.failWrites("progress.db"); }, [&] { disk.healWrites(); }},
        {"the star file locked by another program", [&] { lock = std::make_unique<WriteLock>(stars); },
         [&] { lock.reset(); }},
        {"the star file's disk full", [&] { disk.failWrites("Hidden.db"); }, [&] { disk.healWrites(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(StarDatabase::clearAllStars());
        eng::Store::get().setInt(key::StarValue, 10);
        eng::Store::get().flush();
        eng::Store::get().settle();

        c.spoil();
        StarDatabase::WinRecord record = StarDatabase::recordWin(1, 1);
        EXPECT_EQ(record.starsGained, record.rowUpdated ? 1 : 0);
        c.mend();
        eng::Store::get().close();  // what was kept for a later try is written now, or never
        eng::Store::get().open(folder_);
        EXPECT_EQ(starValue() - 10, StarDatabase::starsPerLevel()[0]);

        ::testing::internal::CaptureStderr();
        StarDatabase::WinRecord again = StarDatabase::recordWin(1, 1);
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(again.rowUpdated);
        eng::Store::get().close();
        eng::Store::get().open(folder_);
        EXPECT_EQ(starValue(), 11) << log;
        EXPECT_EQ(StarDatabase::starsPerLevel()[0], 1);
    }
    eng::Store::get().close();  // before the disk goes
}

// Only Levels 1 to 15 count, each as a whole number of stars from 0 to 3; a win writes an odd row again and
// pays from what was read.
TEST_F(StarDatabaseTest, OddRowsCountAsNoStarsAndAWinWritesThemAgain) {
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    storeStars(1, 2);
    execStars(
        "INSERT INTO DataZKW(LevelNo, Star) VALUES (99, 40), (0, 3); UPDATE DataZKW SET Star=40 WHERE "
        "LevelNo=3; "
        "UPDATE DataZKW SET Star=-5 WHERE LevelNo=4; UPDATE DataZKW SET Star=NULL WHERE LevelNo=5; "
        "UPDATE DataZKW SET Star='lots' WHERE LevelNo=6; UPDATE DataZKW SET Star=2.5 WHERE LevelNo=7; "
        "UPDATE DataZKW SET LevelNo=98, Star=3 WHERE LevelNo=8");  // Level 8's row is gone, its key taken
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    EXPECT_EQ(StarDatabase::totalStars(), 2);
    auto stars = StarDatabase::starsPerLevel();
    EXPECT_EQ(stars[0], 2);
    for (int level = 3; level <= 8; ++level) EXPECT_EQ(stars[level - 1], 0) << level;

    eng::Store::get().setInt(key::StarValue, 10);
    for (int level = 3; level <= 8; ++level) {
        SCOPED_TRACE(level);
        StarDatabase::WinRecord record = StarDatabase::recordWin(level, 3);
        EXPECT_EQ(record.storedStars, 0);
        EXPECT_TRUE(record.rowUpdated);
        EXPECT_EQ(record.starsGained, 3);
        EXPECT_EQ(StarDatabase::starsPerLevel()[level - 1], 3);
    }
    EXPECT_EQ(starValue(), 10 + 6 * 3);
    EXPECT_EQ(StarDatabase::totalStars(), 2 + 6 * 3);
    EXPECT_EQ(StarDatabase::recordWin(8, 3).starsGained, 0);  // the new row holds the win
}

// A copy of the game that cannot save changes neither file: it seeds no row and writes no win.
TEST_F(StarDatabaseTest, ACopyThatCannotSaveLeavesTheStarFileAsItIs) {
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    storeStars(2, 2);
    execStars("DELETE FROM DataZKW WHERE LevelNo=5");
    eng::Store::get().close();
    RunningCopy firstCopy(folder_);
    const std::string before = fileBytes(folder_ / "Hidden.db");

    eng::Store::get().open(folder_);
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    EXPECT_FALSE(StarDatabase::recordWin(2, 2).rowUpdated);  // the same stars again
    EXPECT_FALSE(StarDatabase::recordWin(3, 3).rowUpdated);
    EXPECT_EQ(fileBytes(folder_ / "Hidden.db"), before);
    eng::Store::get().close();
}

// A win noted by a process that ended before it could pay is settled once its row can be read, at a launch
// or before another win; until then the note stays, and a later win waits behind it.
TEST_F(StarDatabaseTest, AWinUnderWayIsKeptUntilItsRowCanBeRead) {
    struct Case {
        const char* what;
        bool atLaunch;  // the star file cannot be read at the launch after the end; else at the next win
    };
    const Case cases[] = {{"at the launch", true}, {"when another level is won", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultyDisk disk;
        eng::Store::get().close();
        fs::remove_all(folder_);
        eng::Store::get().open(folder_);
        StarDatabase::createEditableCopyOfDatabaseIfNeeded();
        // The process that won Level 2 with 3 stars ended after the row, before the gain.
        eng::Store::get().setInt(key::StarValue, 10);
        eng::Store::get().setString(key::StarWinUnderWay, "2 3 3");
        eng::Store::get().close();
        execStars("UPDATE DataZKW SET Star=3 WHERE LevelNo=2");

        eng::Store::get().open(folder_);
        if (c.atLaunch) {
            disk.failReads("Hidden.db", 1000);
            StarDatabase::createEditableCopyOfDatabaseIfNeeded();
            disk.failReads("", 0);
        } else {
            disk.failReads("Hidden.db", 1);  // only the settling read
            EXPECT_FALSE(StarDatabase::recordWin(5, 3).rowUpdated);
        }
        EXPECT_EQ(starValue(), 10);
        // The other level's win waits behind it.
        EXPECT_EQ(eng::Store::get().getString(key::StarWinUnderWay), c.atLaunch ? "2 3 3" : "2 3 3;5 3 ?");
        eng::Store::get().close();

        eng::Store::get().open(folder_);
        StarDatabase::createEditableCopyOfDatabaseIfNeeded();
        EXPECT_EQ(starValue(), c.atLaunch ? 13 : 16);
        EXPECT_EQ(StarDatabase::totalStars(), c.atLaunch ? 3 : 6);
        EXPECT_TRUE(StarDatabase::recordWin(5, 3).rowUpdated);
        EXPECT_EQ(starValue(), 16);
        eng::Store::get().close();
    }
    eng::Store::get().open(folder_);
}

// The note of a win or a reset is on the disk before the star file changes, so that a power cut between the
// two files leaves it to settle them: every write to the save's journal before the first change of the star
// file has been synced. And the star file's change is on the disk before the save's next change: its
// journal's end is synced into the folder.
TEST_F(StarDatabaseTest, TheNoteIsOnTheDiskBeforeTheStarFileChanges) {
    struct Case {
        const char* what;
        std::function<bool()> change;
    };
    const Case cases[] = {
        {"a win", [] { return StarDatabase::recordWin(4, 2).rowUpdated; }},
        {"the reset", [] { return StarDatabase::resetProgress(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FaultyDisk disk;
        eng::Store::get().close();
        eng::Store::get().open(folder_);
        StarDatabase::createEditableCopyOfDatabaseIfNeeded();
        eng::Store::get().setInt(key::StarValue, 10);
        eng::Store::get().commit();
        const size_t start = disk.changes().size();
        ASSERT_TRUE(c.change());
        const std::vector<std::string> changes = disk.changes();
        bool unsynced = false, starFileChanged = false, starFileDone = false;
        for (size_t i = start; i < changes.size() && !starFileDone; ++i) {
            if (changes[i] == "write progress.db-wal") {
                unsynced = true;
                EXPECT_EQ(starFileChanged, starFileDone) << "the save changed before the star file was done";
            }
            if (changes[i] == "sync progress.db-wal") unsynced = false;
            if (changes[i].find("Hidden.db") != std::string::npos && !starFileChanged) {
                starFileChanged = true;
                EXPECT_FALSE(unsynced) << "before " << changes[i] << " (change " << i - start << ")";
            }
            if (changes[i] == "delete+sync Hidden.db-journal") starFileDone = true;
        }
        EXPECT_TRUE(starFileChanged);
        EXPECT_TRUE(starFileDone);
        eng::Store::get().close();
    }
    eng::Store::get().open(folder_);
}

TEST_F(StarDatabaseTest, ClearingSetsEveryLevelToZeroAndKeepsTheRows) {
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    for (int level = 1; level <= StarDatabase::kLevels; ++level) storeStars(level, 3);
    EXPECT_EQ(StarDatabase::totalStars(), StarDatabase::kMaxTotal);

    EXPECT_TRUE(StarDatabase::clearAllStars());
    EXPECT_EQ(StarDatabase::totalStars(), 0);
    // The rows are still there: a new win is stored and paid.
    EXPECT_TRUE(StarDatabase::recordWin(9, 2).rowUpdated);
    EXPECT_EQ(StarDatabase::starsPerLevel()[8], 2);
}

// Every operation closes what it opened: many visits to the level map leave no file open.
TEST_F(StarDatabaseTest, ConnectionsDoNotOutliveTheirOperation) {
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    auto openFiles = [] {
        int n = 0;
        for ([[maybe_unused]] auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
        return n;
    };
    int before = openFiles();
    for (int visit = 0; visit < 50; ++visit) {
        StarDatabase::totalStars();
        StarDatabase::starsPerLevel();
        StarDatabase::recordWin(1 + visit % 15, 1);
    }
    EXPECT_EQ(openFiles(), before);
}

}  // namespace
