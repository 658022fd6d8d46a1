// The save: one transaction per step, values of the wrong type, a damaged file, a folder or disk that
// cannot be written, a second running copy, and a process killed in the middle of saving.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "engine/layer.hpp"
#include "harness/faulty_disk.hpp"
#include "harness/harness.hpp"
#include "harness/other_programs.hpp"
#include "harness/save_session.hpp"
#include "save/store.hpp"

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct SaveFile : ::testing::Test {
    Harness h{{.startGame = false}};
    fs::path file = h.saveFolder() / "progress.db";

    void SetUp() override { h.run(Scene::create()); }
    void reopen() {
        Store::get().close();
        Store::get().open(h.saveFolder());
    }
};

TEST_F(SaveFile, TheWritesOfAStepAreCommittedTogetherWhenItEnds) {
    RefPtr<Node> node = Node::create();
    h.scene()->addChild(node);
    RawDatabase other(file);
    node->scheduleOnce(
        "purchase",
        [&](float) {
            Store::get().setInt("CoinValue", 400);
            Store::get().setBool("Gun2Purchase", true);
            // Read back at once, from memory, and not yet in the file.
            EXPECT_EQ(Store::get().getInt("CoinValue"), 400);
            EXPECT_EQ(other.value("CoinValue"), "-");
        },
        1.0f / 60);
    h.step();
    EXPECT_EQ(other.value("CoinValue"), "400");
    EXPECT_EQ(other.value("Gun2Purchase"), "1");
    h.restart();
    EXPECT_EQ(h.store().getInt("CoinValue"), 400);
    EXPECT_TRUE(h.store().getBool("Gun2Purchase"));
}

// The work that the game keeps along with its save (its star file) runs at the pace of the save's looks, once
// a second of the save's clock, whether game steps run or not: in play, and at the host's turns that run no
// step (in the background, under a message), which commit all the same. At quit it runs just before the
// last save, and then at that pace while the quit's messages show, however often the host asks, also once
// the quit could end; its message stands until it has kept what it keeps.
TEST_F(SaveFile, TheWorkKeptAlongWithTheSaveRunsOnceASecondWithOrWithoutGameSteps) {
    int looks = 0, quitTries = 0;
    std::string notKept = "in the way";
    Store::keepAlong({.look = [&] { ++looks; },
                      .beforeQuit =
                          [&] {
                              ++quitTries;
                              return notKept;
                          }});
    struct Forget {
        ~Forget() { Store::keepAlong({}); }
    } forget;

    h.seconds(3);
    EXPECT_EQ(looks, 3) << "in play";
    h.heldFor(3, std::chrono::milliseconds(100));
    EXPECT_EQ(looks, 6) << "under a message";
    h.heldFor(3, std::chrono::milliseconds(500));
    EXPECT_EQ(looks, 9) << "in the background";

    const size_t before = h.messages().size();
    EXPECT_FALSE(Store::get().saveBeforeQuit());
    EXPECT_EQ(quitTries, 1);
    ASSERT_EQ(h.messages().size(), before + 1);
    EXPECT_EQ(h.messages().back().text, "in the way");
    for (int pass = 0; pass < 50; ++pass) EXPECT_FALSE(Store::get().finishBeforeQuit());
    EXPECT_EQ(quitTries, 1) << "tried on every pass of the host's";
    h.saveClock().advance(std::chrono::seconds(1));
    EXPECT_FALSE(Store::get().finishBeforeQuit());
    EXPECT_EQ(quitTries, 2);
    notKept = "";
    h.saveClock().advance(std::chrono::seconds(1));
    EXPECT_TRUE(Store::get().finishBeforeQuit());
    EXPECT_EQ(quitTries, 3);
    ASSERT_EQ(h.withdrawn().size(), 1u);
    EXPECT_EQ(h.withdrawn()[0].text, "in the way");
    // Another message still open holds the window: the host's passes go on, and so does the pace.
    for (int pass = 0; pass < 50; ++pass) EXPECT_TRUE(Store::get().finishBeforeQuit());
    EXPECT_EQ(quitTries, 3) << "tried on every pass once the quit could end";
    h.saveClock().advance(std::chrono::seconds(1));
    EXPECT_TRUE(Store::get().finishBeforeQuit());
    EXPECT_EQ(quitTries, 4);
    EXPECT_EQ(looks, 9) << "the quit's tries are its own";
}

TEST_F(SaveFile, ValuesOfTheWrongTypeReadAsTheFallback) {
    Store::get().close();  // a save editor's, with the game closed
    {
        RawDatabase other(file);
        other.exec(
            "INSERT INTO entries VALUES ('text', '12'), ('real', 2.5), ('int', 7), ('blob', x'00'), "
            "('null', NULL)");
    }
    reopen();
    Store& s = Store::get();
    struct Case {
        const char* key;
        bool asBool;
        int asInt;
        float asFloat;
        const char* asString;
    };
    const Case cases[] = {{"text", true, -1, -1.5f, "12"}, {"real", true, -1, 2.5f, "?"},
                          {"int", true, 7, 7.0f, "?"},     {"blob", true, -1, -1.5f, "?"},
                          {"null", true, -1, -1.5f, "?"},  {"missing", true, -1, -1.5f, "?"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(s.getBool(c.key, true), c.asBool);
        EXPECT_EQ(s.getInt(c.key, -1), c.asInt);
        EXPECT_EQ(s.getFloat(c.key, -1.5f), c.asFloat);
        EXPECT_EQ(s.getString(c.key, "?"), c.asString);
    }
    EXPECT_FALSE(s.getBool("missing"));
    EXPECT_EQ(s.getInt("missing"), 0);
    EXPECT_EQ(s.getString("missing"), "");
}

TEST_F(SaveFile, ADamagedFileIsKeptUnderAnotherNameAndTheGameStartsAfresh) {
    for (int round = 1; round <= 2; ++round) {
        Store::get().close();
        {
            std::ofstream garbage(file, std::ios::binary | std::ios::trunc);
            for (int i = 0; i < 200; ++i) garbage << "not a save file at all ";
        }
        fs::remove(h.saveFolder() / "progress.db-wal");
        fs::remove(h.saveFolder() / "progress.db-shm");
        size_t before = h.messages().size();
        Store::get().open(h.saveFolder());
        fs::path kept = h.saveFolder() / ("progress.db.damaged-" + std::to_string(round));
        SCOPED_TRACE(round);
        ASSERT_TRUE(fs::exists(kept));
        EXPECT_GT(fs::file_size(kept), 4000u);
        ASSERT_EQ(h.messages().size(), before + 1);
        EXPECT_NE(h.messages().back().text.find("progress.db.damaged-" + std::to_string(round)),
                  std::string::npos);
        // The fresh save works.
        EXPECT_EQ(h.store().getInt("CoinValue", 5), 5);
        h.store().setInt("CoinValue", 9);
        h.step();
        reopen();
        EXPECT_EQ(h.store().getInt("CoinValue"), 9);
    }
}

TEST_F(SaveFile, ARowWithoutAKeyIsSkippedAndTheRowsAfterItAreReadAndSaved) {
    Store::get().close();  // a save editor's, with the game closed
    {
        RawDatabase other(file);
        // The row without a key is stored first, so every other row comes after it.
        other.exec("DELETE FROM entries");
        other.exec("INSERT INTO entries VALUES (NULL, 5), ('CoinValue', 250), ('Gun2Purchase', 1)");
    }
    reopen();
    EXPECT_EQ(h.store().getInt("CoinValue"), 250);
    EXPECT_TRUE(h.store().getBool("Gun2Purchase"));
    h.store().setInt("CoinValue", 260);
    h.step();
    EXPECT_TRUE(h.messages().empty()) << h.messages().front().text;
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "260");
    reopen();
    EXPECT_EQ(h.store().getInt("CoinValue"), 260);
    EXPECT_TRUE(h.messages().empty());
}

// A file whose entries the store cannot write is kept aside like a damaged one: what it holds is carried
// over, the player is told once, and the next launch finds a save that works.
TEST_F(SaveFile, ASaveOfAnotherShapeIsKeptAsideWithWhatCanBeReadAndTheGameSavesAgain) {
    struct Case {
        const char* what;
        const char* schema;
        bool readable;  // its entries can be read as keys and values
    };
    const Case cases[] = {
        {"a view",
         "CREATE TABLE stored(k, v); INSERT INTO stored VALUES ('CoinValue', 250), ('Gun2Purchase', 1); "
         "CREATE VIEW entries AS SELECT k AS key, v AS value FROM stored",
         true},
        {"a table with a column that must be filled",
         "CREATE TABLE entries(key TEXT PRIMARY KEY, value, stamp INTEGER NOT NULL); "
         "INSERT INTO entries VALUES ('CoinValue', 250, 1), ('Gun2Purchase', 1, 1)",
         true},
        {"a table of other columns",
         "CREATE TABLE entries(name TEXT PRIMARY KEY, amount); INSERT INTO entries VALUES ('CoinValue', 250)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store::get().close();
        for (const auto& entry : fs::directory_iterator(h.saveFolder()))
            if (entry.path().filename().string().starts_with("progress.db")) fs::remove(entry.path());
        RawDatabase(file).exec(c.schema);
        size_t before = h.messages().size();

        Store::get().open(h.saveFolder());
        fs::path kept = h.saveFolder() / "progress.db.damaged-1";
        ASSERT_TRUE(fs::exists(kept));
        ASSERT_EQ(h.messages().size(), before + 1);
        EXPECT_EQ(h.messages().back().title, "Saved progress");
        EXPECT_NE(h.messages().back().text.find("progress.db.damaged-1"), std::string::npos);
        EXPECT_EQ(h.store().getInt("CoinValue"), c.readable ? 250 : 0);
        EXPECT_EQ(h.store().getBool("Gun2Purchase"), c.readable);

        h.store().setInt("CoinValue", 300);
        h.step();
        reopen();
        EXPECT_EQ(h.messages().size(), before + 1);
        EXPECT_FALSE(fs::exists(h.saveFolder() / "progress.db.damaged-2"));
        EXPECT_EQ(h.store().getInt("CoinValue"), 300);
        EXPECT_EQ(h.store().getBool("Gun2Purchase"), c.readable);
    }
}

// A disk that takes no write from the start is not mistaken for a save of another shape.
TEST_F(SaveFile, ADiskThatCannotBeWrittenAtTheStartLeavesTheEarlierSaveAsItWas) {
    h.store().setInt("CoinValue", 100);
    h.step();
    Store::get().close();
    {
        FaultyDisk disk;
        disk.failWrites();
        Store::get().open(h.saveFolder());
        EXPECT_EQ(h.store().getInt("CoinValue"), 100);
        h.store().setInt("CoinValue", 5);
        h.step();
        Store::get().close();
    }
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].title, "Cannot save");
    for (const auto& entry : fs::directory_iterator(h.saveFolder()))
        EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "100");
}

// A save that another program (a backup tool, a save editor) holds while the game starts is only busy: the
// game plays from what it holds, says nothing, and saves once it lets go, at the next try or at once when
// asked. A save that turns out to be of another shape then is kept aside as at the start.
TEST_F(SaveFile, ASaveBusyAtTheStartIsSavedOnceItIsFree) {
    struct Case {
        const char* what;
        const char* schema;  // run on an empty save before the game starts
        bool flushed;  // the game asks for the save at once once the lock is gone (as the sound button does)
        bool keptAside;
        bool takenAway = false;  // the other program deletes the save as it lets go
    };
    const Case cases[] = {
        {"held for a while", "", false, false},
        {"held for a while, then a flush", "", true, false},
        {"held for a while, then taken away", "", false, false, true},
        {"of another shape",
         "CREATE TABLE stored(k, v); INSERT INTO stored VALUES ('CoinValue', 250), ('Gun3Purchase', 1); "
         "CREATE VIEW entries AS SELECT k AS key, v AS value FROM stored",
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store::get().close();
        for (const auto& entry : fs::directory_iterator(h.saveFolder()))
            if (entry.path().filename().string().starts_with("progress.db")) fs::remove(entry.path());
        if (*c.schema) {
            RawDatabase(file).exec(c.schema);
        } else {
            RawDatabase(file).exec(
                "PRAGMA journal_mode=WAL; CREATE TABLE entries(key TEXT PRIMARY KEY, value); "
                "INSERT INTO entries VALUES ('CoinValue', 250), ('Gun3Purchase', 1)");
        }
        size_t before = h.messages().size();

        auto other = std::make_unique<RawDatabase>(file);
        other->exec("BEGIN IMMEDIATE");
        Store::get().open(h.saveFolder());
        EXPECT_EQ(h.store().getInt("CoinValue"), 250);
        h.store().setInt("CoinValue", 300);
        h.store().setBool("SoundOn", true);
        h.step(10);
        EXPECT_EQ(h.messages().size(), before);
        other->exec("ROLLBACK");
        other.reset();
        if (c.takenAway)
            for (const char* end : {"", "-wal", "-shm"}) fs::remove(file.string() + end);

        if (c.flushed)
            Store::get().flush(), Store::get().settle();
        else
            h.step(301);  // the next try comes within five seconds
        ASSERT_EQ(h.messages().size(), before + (c.keptAside ? 1 : 0));
        // The game reads what it wrote meanwhile, not the file's older entries it read in on the way.
        EXPECT_EQ(h.store().getInt("CoinValue"), 300);
        if (c.keptAside) {
            EXPECT_EQ(h.messages().back().title, "Saved progress");
            EXPECT_TRUE(fs::exists(h.saveFolder() / "progress.db.damaged-1"));
        }
        EXPECT_EQ(RawDatabase(file).value("CoinValue"), "300");
        EXPECT_EQ(RawDatabase(file).value("SoundOn"), "1");
        EXPECT_EQ(RawDatabase(file).value("Gun3Purchase"), "1");  // what it read at the start, and kept
        reopen();
        EXPECT_EQ(h.store().getInt("CoinValue"), 300);
        EXPECT_EQ(h.messages().size(), before + (c.keptAside ? 1 : 0));
    }
}

// A save busy at the start whose holder commits its own changes as it lets go, just as the game tries it
// again: the game takes what the file then holds for its own, but a change that the game makes in that moment
// stands over the file's older value, in the game and in the file.
TEST_F(SaveFile, AChangeOfTheGamesAsABusySaveIsOpenedStandsOverTheFilesEntries) {
    FaultyDisk disk;  // before the save is opened, which then reads through it
    Store::get().close();
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(file.string() + end);
    RawDatabase(file).exec(
        "PRAGMA journal_mode=WAL; CREATE TABLE entries(key TEXT PRIMARY KEY, value); "
        "INSERT INTO entries VALUES ('CoinValue', 250), ('StarValue', 3)");
    auto other = std::make_unique<RawDatabase>(file);
    other->exec("BEGIN IMMEDIATE");
    Store::get().open(h.saveFolder());
    EXPECT_EQ(h.store().getInt("CoinValue"), 250);
    h.step(10);
    bool changed = false;
    // The game's next read of the save is its next try to open it.
    disk.afterNextRead("progress.db", [&] {
        other->exec(
            "UPDATE entries SET value = 260 WHERE key = 'CoinValue'; "
            "UPDATE entries SET value = 5 WHERE key = 'StarValue'; COMMIT");
        h.store().setInt("CoinValue", 300);  // as the game's thread changes it in that moment
        changed = true;
    });
    h.step(70);
    ASSERT_TRUE(changed) << "the save was not tried again";
    other.reset();
    h.step();
    EXPECT_EQ(h.store().getInt("CoinValue"), 300);
    EXPECT_EQ(h.store().getInt("StarValue"), 5);
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "300");
    EXPECT_EQ(RawDatabase(file).value("StarValue"), "5");
    EXPECT_TRUE(h.messages().empty());
}

// A save held so that its latest entries cannot be read at the start is not saved over: the game would
// otherwise write what it played from (a new game's first values, or an older save) over the progress that
// the other program keeps in its journal.
TEST(SaveFileHeld, ASaveWhoseLatestEntriesCannotBeReadAtTheStartIsNotSavedOver) {
    const fs::path folder = fs::temp_directory_path() / ("quenderfall-held-" + std::to_string(getpid()));
    struct Case {
        const char* what;
        const char* inTheFile;  // what the file itself holds, before the other program starts
    };
    const Case cases[] = {
        {"nothing but in the journal", ""},
        {"an older save in the file",
         "CREATE TABLE entries(key TEXT PRIMARY KEY, value); INSERT INTO entries VALUES "
         "('IsFirstAttttttt', 1), ('isCoinValue', 1), ('isFirstTime', 1), ('cm.idc.cinvnre', 500)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        RawDatabase(folder / "progress.db").exec(std::string("PRAGMA journal_mode=WAL; ") + c.inTheFile);
        {
            // Another program keeps the file to itself, its latest entries still in its journal.
            auto other = std::make_unique<RawDatabase>(folder / "progress.db");
            other->exec(
                "PRAGMA locking_mode=EXCLUSIVE; PRAGMA wal_autocheckpoint=0; "
                "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, value); INSERT OR REPLACE INTO "
                "entries VALUES ('IsFirstAttttttt', 1), ('isCoinValue', 1), ('isFirstTime', 1), "
                "('cm.idc.cinvnre', 2500)");
            Harness h({.saveFolder = folder});
            ASSERT_EQ(h.messages().size(), 1u);
            EXPECT_EQ(h.messages()[0].title, "Cannot save");
            h.store().setInt("cm.idc.cinvnre", h.store().getInt("cm.idc.cinvnre") + 10);
            other.reset();  // it lets go
            h.seconds(6);
        }
        Harness h({.saveFolder = folder});
        EXPECT_TRUE(h.messages().empty());
        EXPECT_EQ(h.store().getInt("cm.idc.cinvnre"), 2500);
    }
    fs::remove_all(folder);
}

TEST_F(SaveFile, WhenWritesFailTheGameGoesOnSaysSoOnceAndTheEarlierSaveStays) {
    h.store().setInt("CoinValue", 100);
    h.step();
    Store::get().close();
    {
        FaultyDisk disk;
        Store::get().open(h.saveFolder());
        ASSERT_EQ(h.store().getInt("CoinValue"), 100);
        disk.failWrites();
        for (int i = 0; i < 400; ++i) {
            h.store().setInt("CoinValue", 100 - i);
            h.store().setBool("Gun3Purchase", true);
            h.step();
        }
        EXPECT_EQ(h.store().getInt("CoinValue"), -299);  // play goes on from memory
        Store::get().close();
    }
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].title, "Cannot save");
    Store::get().open(h.saveFolder());
    EXPECT_EQ(h.messages().size(), 1u);  // no damage found
    EXPECT_EQ(h.store().getInt("CoinValue"), 100);
    EXPECT_FALSE(h.store().getBool("Gun3Purchase"));
}

// A step's commit reaches the save's journal but not the disk; commitNow() puts it there too, also when
// nothing new waits: the star file's notes rely on it.
TEST_F(SaveFile, CommitNowPutsEveryEarlierCommitOnTheDisk) {
    for (bool more : {false, true}) {
        SCOPED_TRACE(more ? "with a change of its own" : "with nothing new");
        FaultyDisk disk;
        reopen();
        auto syncedSince = [&](size_t from) {
            const auto changes = disk.changes();
            return std::find(changes.begin() + ptrdiff_t(from), changes.end(), "sync progress.db-wal") !=
                   changes.end();
        };
        // The first commit starts the journal afresh, which syncs its header; the next one is not synced.
        h.store().setInt("CoinValue", 10);
        h.step();
        const size_t started = disk.changes().size();
        h.store().setInt("CoinValue", 20);
        h.step();
        const size_t committed = disk.changes().size();
        ASSERT_GT(committed, started);
        ASSERT_FALSE(syncedSince(started));
        if (more) h.store().setInt("StarValue", 3);
        EXPECT_TRUE(Store::get().commitNow());
        EXPECT_TRUE(syncedSince(committed));
        Store::get().close();
    }
}

// A save that another program holds in play is tried again within moments and never waited for: the file
// holds the change a tenth of a second after the other program lets go, and the player is not bothered
// meanwhile. At quit the game waits a moment for it; when it is still held then, the player is told, and
// the host's tries while the message shows still save it.
TEST_F(SaveFile, ASaveHeldInPlayIsWrittenMomentsAfterItIsLetGoAndAtQuitAChangeHeldBackIsTold) {
    h.store().setInt("CoinValue", 100);
    h.step();
    auto other = std::make_unique<WriteLock>(file);
    h.store().setInt("CoinValue", 120);
    h.step(500);
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "100");
    other.reset();
    h.step(6);
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "120");
    EXPECT_TRUE(h.messages().empty());

    other = std::make_unique<WriteLock>(file);
    h.store().setInt("CoinValue", 150);
    h.step();
    EXPECT_FALSE(Store::get().saveBeforeQuit());
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].title, "Cannot save");
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "120");
    other.reset();
    EXPECT_TRUE(Store::get().commitNow());
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "150");
    EXPECT_TRUE(Store::get().saveBeforeQuit());
    EXPECT_EQ(h.messages().size(), 1u);
}

// At quit the game waits a moment for a save that another program holds: one let go meanwhile is saved, and
// the player is not told anything; nor when the save already holds everything.
TEST_F(SaveFile, AtQuitASaveLetGoAMomentLaterOrHoldingNothingNewIsSavedWithoutAWord) {
    h.store().setInt("CoinValue", 100);
    h.step();
    auto other = std::make_unique<WriteLock>(file);
    h.store().setInt("CoinValue", 130);
    h.step();
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.reset();
    });
    const bool saved = Store::get().saveBeforeQuit();
    letGo.join();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(h.messages().empty());
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "130");

    // A change committed before the other program took the save, and a value written again as the save holds
    // it, keep nothing back from the journal; but the other program's hold keeps the journal from going into
    // the file, which the player is told, and the game finishes the save once it lets go.
    h.store().setInt("CoinValue", 140);
    h.step();
    other = std::make_unique<WriteLock>(file);
    h.store().setInt("CoinValue", 140);
    h.step();
    EXPECT_FALSE(Store::get().saveBeforeQuit());
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].title, "Save not finished");
    other.reset();
    EXPECT_TRUE(SaveSession::eventually([&] {
        h.step();
        return Store::get().finishBeforeQuit();
    }));
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "140");
}

// The wait for a held save is the quit's alone: after a quit's commit that found the save free, play goes on
// (the host keeps playing while a message shows), and a save that another program holds then is never waited
// for, on the connection the quit used or on one opened again since (the save deleted and written again).
TEST_F(SaveFile, AfterAQuitThatFoundTheSaveFreeAHeldSaveIsNeverWaitedForInPlay) {
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "the save written again since" : "the connection the quit used");
        reopen();
        h.store().setInt("CoinValue", 100);
        h.step();
        EXPECT_TRUE(Store::get().saveBeforeQuit());
        if (reopened) {
            for (const char* end : {"", "-wal", "-shm"}) fs::remove(file.string() + end);
            h.step(70);  // the next look finds it gone
            ASSERT_EQ(RawDatabase(file).value("CoinValue"), "100");
        }
        auto other = std::make_unique<WriteLock>(file);
        h.store().setInt("CoinValue", 120);
        const auto start = std::chrono::steady_clock::now();
        h.step();
        const auto took = std::chrono::steady_clock::now() - start;
        // The quit's patience is a second and a half.
        EXPECT_LT(took, std::chrono::milliseconds(750))
            << "the step's commit waited for the held save: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_EQ(RawDatabase(file).value("CoinValue"), "100");
        other.reset();
        h.step(6);
        EXPECT_EQ(RawDatabase(file).value("CoinValue"), "120");
        EXPECT_TRUE(h.messages().empty());
    }
}

// A save found damaged in play, gone from its folder, or whose journal is gone, loses nothing: the game holds
// every entry, keeps a damaged file aside as at the start, writes a fresh save from what it holds (or what
// the lost journal held into the save itself) and goes on saving. It is noticed at the next change, within a
// second while nothing changes, and at quit.
TEST_F(SaveFile, ASaveDamagedOrGoneInPlayIsWrittenAfreshFromWhatTheGameHolds) {
    // Each spoils the save after a step, the damage after all of it is in the file itself. The damage is
    // the disk's, not another program's: sectors that read back wrong, and no time of the file changes.
    FaultyDisk disk;  // installed before the save is opened for each case, which it then reads through
    auto overwrite = [&](uint64_t from, uint64_t to, auto byte) {
        Store::get().flush();
        Store::get().settle();
        // A disk's damage comes long after the game's last write into the file: the look has read the file
        // again once the clock of the file's times is past that write's tick, and trusts its times from then.
        waitPastTheChangeOf(file);
        h.step(61);
        disk.spoilSectors(file, from, to, [byte](uint64_t i) { return char(byte(i)); });
    };
    const struct {
        const char* what;
        bool damaged;
        std::function<void()> spoil;
        bool mendedByAChange = false;  // a change writes the damaged page anew before it is seen
    } spoils[] = {
        {"gone", false,
         [&] {
             for (const char* end : {"", "-wal", "-shm"}) fs::remove(file.string() + end);
         }},
        {"its journal gone", false, [&] { fs::remove(file.string() + "-wal"); }},  // the latest commits in it
        {"damaged", true, [&] { overwrite(0, UINT64_MAX, [](uint64_t i) { return i * 37 + 11; }); }},
        {"damaged past its header", true, [&] { overwrite(4096, 8192, [](uint64_t) { return 0; }); }, true},
    };
    enum class Then { Change, NothingChanges, Quit };
    int kept = 0;
    for (const auto& spoilt : spoils) {
        for (Then then : {Then::Change, Then::NothingChanges, Then::Quit}) {
            // A change may write the damaged page anew before the damage is seen; then nothing is told.
            const bool toldOrNot = spoilt.mendedByAChange && then == Then::Change;
            SCOPED_TRACE(std::string(spoilt.what) + ", then " +
                         (then == Then::Change ? "a change"
                          : then == Then::Quit ? "a quit"
                                               : "nothing changes"));
            reopen();
            const size_t before = h.messages().size();
            h.store().setInt("CoinValue", 500);
            h.store().setBool("Gun2Purchase", true);
            h.step();
            spoilt.spoil();
            int coins = 500;
            switch (then) {
                case Then::Change:
                    h.store().setInt("CoinValue", 520);
                    h.step(2);
                    h.store().setInt("CoinValue", coins = 540);
                    h.step(2);
                    break;
                case Then::NothingChanges:
                    for (int i = 0; i < 6; ++i) {
                        h.step(12);  // a fifth of a second
                    }
                    h.step();
                    break;
                case Then::Quit:
                    EXPECT_TRUE(Store::get().saveBeforeQuit());
                    break;
            }
            // In the file, for a process killed now, as for the next launch.
            EXPECT_EQ(RawDatabase(file).value("CoinValue"), std::to_string(coins));
            EXPECT_EQ(RawDatabase(file).value("Gun2Purchase"), "1");
            const bool damaged = spoilt.damaged && (!toldOrNot || h.messages().size() > before);
            if (damaged) {
                const std::string keptAs = "progress.db.damaged-" + std::to_string(++kept);
                ASSERT_EQ(h.messages().size(), before + 1);
                EXPECT_EQ(h.messages().back().title, "Saved progress");
                EXPECT_NE(h.messages().back().text.find(keptAs), std::string::npos);
                EXPECT_TRUE(fs::exists(h.saveFolder() / keptAs));
            } else {
                EXPECT_EQ(h.messages().size(), before);
            }
            reopen();
            EXPECT_EQ(h.store().getInt("CoinValue"), coins);
            EXPECT_TRUE(h.store().getBool("Gun2Purchase"));
            EXPECT_EQ(h.messages().size(), before + (damaged ? 1 : 0));
        }
    }
}

// While the game runs it owns its save. A file that another program puts in the save's place (a backup
// restored, moved in with or without the game's journal beside it or with a journal of its own, put over the
// save in place, an empty file, one that another program holds) is never gone on from nor mixed with what
// the game holds: it is kept beside as progress.db.replaced-1 exactly as it was put there, and the game's own
// save is written in its place, told once, whether the game then changes something at once (a purchase),
// does nothing, or quits; so also where the save was busy from the start, or is held meanwhile. Moved back
// while the game is closed, the kept file is what the next start plays from. A copy that holds just what the
// game's save holds is not kept, and nothing is told.
TEST_F(SaveFile, AFilePutInTheSavesPlaceIsKeptBesideExactlyAsFoundAndTheGamesOwnSaveWrittenThere) {
    enum class Put {
        MovedBesideGamesJournal,
        MovedAlone,
        MovedWithItsJournal,
        OverItInPlace,
        Empty,
        EmptiedInPlace,
        MovedWhileHeld,
        SameMoved
    };
    enum class Then { Change, NothingChanges, Quit };
    // The game's own save, by another program; AfterItsCommit: one that committed to the save's journal
    // first, and keeps it open.
    enum class Held { No, FromTheStart, AfterItsCommit, InPlay };
    const struct {
        const char* what;
        Put put;
        Then then;
        Held held = Held::No;
    } cases[] = {
        {"an older copy moved in, the game's journal beside it, then a quit", Put::MovedBesideGamesJournal,
         Then::Quit},
        {"an older copy moved in, the game's journal beside it, then a change", Put::MovedBesideGamesJournal,
         Then::Change},
        {"an older copy moved in alone, then a change", Put::MovedAlone, Then::Change},
        {"an older copy moved in with a journal of its own, then nothing changes", Put::MovedWithItsJournal,
         Then::NothingChanges},
        {"an older copy put over it in place, then nothing changes", Put::OverItInPlace,
         Then::NothingChanges},
        {"an older copy put over it in place, then a change", Put::OverItInPlace, Then::Change},
        {"an empty file moved in, then nothing changes", Put::Empty, Then::NothingChanges},
        {"the save emptied in place, then a quit", Put::EmptiedInPlace, Then::Quit},
        {"an older copy moved in that another program holds, then a change", Put::MovedWhileHeld,
         Then::Change},
        {"an older copy moved in that another program holds, then a quit", Put::MovedWhileHeld, Then::Quit},
        {"an older copy moved in where the save was busy from the start, then a change", Put::MovedAlone,
         Then::Change, Held::FromTheStart},
        {"an older copy moved in where the save was busy from the start, then nothing changes",
         Put::MovedAlone, Then::NothingChanges, Held::FromTheStart},
        {"an older copy moved in beside the journal of the program that held the save from the start",
         Put::MovedBesideGamesJournal, Then::Change, Held::AfterItsCommit},
        {"an older copy moved in while another program holds the save, then a change", Put::MovedAlone,
         Then::Change, Held::InPlay},
        {"an older copy moved in while another program holds the save, then a quit", Put::MovedAlone,
         Then::Quit, Held::InPlay},
        {"a copy of what the game's save holds moved in, then a change", Put::SameMoved, Then::Change},
    };
    const fs::path copy = h.saveFolder() / "copy.db", kept = h.saveFolder() / "progress.db.replaced-1";
    auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // An older save of the player's, as a backup holds it: in the journal mode asked for, and with the
    // entries in a journal of its own where `ownJournal`.
    auto makeOlderCopy = [&](const char* mode, bool ownJournal) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("PRAGMA journal_mode=") + mode +
                                "; CREATE TABLE entries(key TEXT PRIMARY KEY, value); "
                                "INSERT INTO entries VALUES ('CoinValue', 100)";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        if (ownJournal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(fs::exists(copy.string() + "-wal"), ownJournal);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store::get().close();
        for (const auto& entry : fs::directory_iterator(h.saveFolder()))
            if (entry.path().filename().string().starts_with("progress.db") ||
                entry.path().filename().string().starts_with("copy.db"))
                fs::remove(entry.path());
        std::unique_ptr<WriteLock> busy;
        std::unique_ptr<OtherProgramHolding> committer;
        if (c.held == Held::AfterItsCommit) {
            committer = std::make_unique<OtherProgramHolding>(
                file,
                "PRAGMA journal_mode=WAL; CREATE TABLE entries(key TEXT PRIMARY KEY, value); INSERT INTO "
                "entries VALUES ('Committed', 1); BEGIN IMMEDIATE");
            ASSERT_GT(fs::file_size(file.string() + "-wal"), 0u);
        }
        if (c.held == Held::FromTheStart) {
            RawDatabase(file).exec(
                "PRAGMA journal_mode=WAL; CREATE TABLE entries(key TEXT PRIMARY KEY, value)");
            busy = std::make_unique<WriteLock>(file);
        }
        Store::get().open(h.saveFolder());
        const size_t messages = h.messages().size();
        h.store().setInt("CoinValue", 250);
        h.step();
        Store::get().flush();
        Store::get().settle();
        // The purchase: committed to the game's journal (or, while busy, held for the next try).
        h.store().setInt("CoinValue", 60);
        h.store().setBool("Gun2Purchase", true);
        h.step();
        if (c.put == Put::SameMoved) {
            Store::get().flush();
            Store::get().settle();
            fs::copy_file(file, copy);  // a sync tool's, say
        }
        if (c.held == Held::InPlay) busy = std::make_unique<WriteLock>(file);
        const bool older = c.put != Put::Empty && c.put != Put::EmptiedInPlace && c.put != Put::SameMoved;
        if (older)
            makeOlderCopy(c.put == Put::MovedWhileHeld ? "DELETE" : "WAL", c.put == Put::MovedWithItsJournal);
        if (c.put == Put::Empty) std::ofstream(copy, std::ios::binary);
        std::unique_ptr<WriteLock> held;
        if (c.put == Put::MovedWhileHeld) held = std::make_unique<WriteLock>(copy, WriteLock::Exclusive);
        const std::string found = c.put == Put::EmptiedInPlace ? std::string() : bytes(copy);
        const std::string foundJournal = bytes(copy.string() + "-wal");
        switch (c.put) {
            case Put::OverItInPlace:
                std::ofstream(file, std::ios::binary | std::ios::trunc) << found;  // as cp does
                break;
            case Put::EmptiedInPlace:
                fs::resize_file(file, 0);
                break;
            case Put::MovedAlone:
            case Put::SameMoved:
                for (const char* end : {"-wal", "-shm"}) fs::remove(file.string() + end);
                fs::rename(copy, file);
                break;
            case Put::MovedWithItsJournal:
                fs::remove(file.string() + "-shm");
                fs::rename(copy.string() + "-wal", file.string() + "-wal");
                fs::rename(copy, file);
                break;
            default:
                fs::rename(copy, file);
        }
        switch (c.then) {
            case Then::Change:
                h.store().setInt("StarValue", 3);
                h.step();
                // The look comes before anything else reads the save: a reader of it now would take the
                // holder's journal at its name into the file put there.
                for (int i = 0; c.held == Held::AfterItsCommit && i < 8; ++i) {
                    h.step(12);  // a fifth of a second
                }
                break;
            case Then::NothingChanges:
                for (int i = 0; i < 6; ++i) {
                    h.step(12);  // a fifth of a second
                }
                break;
            case Then::Quit:
                EXPECT_TRUE(Store::get().saveBeforeQuit());
                break;
        }
        held.reset();
        busy.reset();
        committer.reset();
        if (c.held == Held::FromTheStart || c.held == Held::AfterItsCommit) {
            for (int i = 0; i < 6 && RawDatabase(file).value("Gun2Purchase") != "1"; ++i) {
                h.step(12);  // a fifth of a second
            }
        }
        // The game goes on from what it held, and that is what the save holds.
        const std::string stars = c.then == Then::Change ? "3" : "-";
        EXPECT_EQ(h.store().getInt("CoinValue"), 60);
        EXPECT_TRUE(h.store().getBool("Gun2Purchase"));
        {
            RawDatabase saved(file);
            EXPECT_EQ(saved.value("CoinValue"), "60");
            EXPECT_EQ(saved.value("Gun2Purchase"), "1");
            EXPECT_EQ(saved.value("StarValue"), stars);
        }
        // The file put there is kept as it was put there, with its own journal and never the game's.
        if (c.put == Put::SameMoved) {
            EXPECT_FALSE(fs::exists(kept));
            EXPECT_EQ(h.messages().size(), messages);
        } else {
            EXPECT_TRUE(bytes(kept) == found) << "not kept as it was found";
            EXPECT_EQ(fs::exists(kept.string() + "-wal"), c.put == Put::MovedWithItsJournal);
            if (c.put == Put::MovedWithItsJournal) {
                EXPECT_TRUE(bytes(kept.string() + "-wal") == foundJournal) << "its journal not kept as found";
            }
            EXPECT_FALSE(fs::exists(h.saveFolder() / "progress.db.replaced-2"));
            ASSERT_EQ(h.messages().size(), messages + 1);
            EXPECT_EQ(h.messages().back().title, "Saved progress");
            EXPECT_NE(h.messages().back().text.find("progress.db.replaced-1"), std::string::npos);
        }
        reopen();
        EXPECT_EQ(h.store().getInt("CoinValue"), 60);
        EXPECT_EQ(h.store().getBool("StarValue"), c.then == Then::Change);
        // Moved back while the game is closed, the older copy is what the game plays from.
        if (older && fs::exists(kept)) {
            Store::get().close();
            fs::rename(kept, file);
            if (c.put == Put::MovedWithItsJournal) fs::rename(kept.string() + "-wal", file.string() + "-wal");
            Store::get().open(h.saveFolder());
            EXPECT_EQ(h.store().getInt("CoinValue"), 100);
            EXPECT_FALSE(h.store().getBool("Gun2Purchase"));
        }
    }
}

// Another program that opens the save and closes it again (a reader, a backup tool) takes nothing away
// from the game's later commits: the game never lets go of the locks that tell it the save is in use, so the
// other program does not take the journal for its own and delete it while the game writes to it.
TEST_F(SaveFile, AnotherProgramThatOpensTheSaveLeavesTheGamesLaterCommitsInIt) {
    h.store().setInt("CoinValue", 1);
    h.step();
    std::string path = file.string(), sql = "SELECT count(*) FROM entries";
    char* argv[] = {const_cast<char*>(QF_OTHER_PROGRAM), path.data(), sql.data(), nullptr};
    pid_t other = -1;
    ASSERT_EQ(posix_spawn(&other, QF_OTHER_PROGRAM, nullptr, nullptr, argv, environ), 0);
    int status = -1;
    waitpid(other, &status, 0);
    ASSERT_EQ(status, 0);
    h.store().setInt("CoinValue", 2);
    h.step();
    h.store().setBool("Gun2Purchase", true);
    h.step();
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "2");
    EXPECT_EQ(RawDatabase(file).value("Gun2Purchase"), "1");
}

TEST_F(SaveFile, AFolderThatCannotBeWrittenLeavesTheGameRunning) {
    // A save folder below a plain file can never be made.
    Store::get().close();
    fs::path blocker = h.saveFolder() / "plain file";
    std::ofstream(blocker) << "x";
    Store::get().open(blocker / "quenderfall");
    h.store().setInt("CoinValue", 3);
    h.step(3);
    EXPECT_EQ(h.store().getInt("CoinValue"), 3);
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].title, "Cannot save");
}

TEST_F(SaveFile, ASecondRunningCopyNeverWritesOverTheFirstOnesSave) {
    h.store().setInt("CoinValue", 700);
    h.step();
    Store::get().close();
    // The first copy still runs: it holds the lock of the save folder, and its latest save is still in
    // the journal, not yet in the file itself.
    RunningCopy first(h.saveFolder());
    RawDatabase firstCopy(file);
    firstCopy.exec("PRAGMA wal_autocheckpoint=0; UPDATE entries SET value = 750 WHERE key = 'CoinValue'");
    Store::get().open(h.saveFolder());
    EXPECT_EQ(h.store().getInt("CoinValue"), 750);  // it plays from the first one's save
    h.store().setInt("CoinValue", 1);
    h.step();
    Store::get().flush();
    Store::get().settle();
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_NE(h.messages()[0].text.find("Another copy"), std::string::npos);
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "750");
}

// The lock that keeps a second copy from saving stays taken when its file is deleted, alone or with the
// whole save folder: within a second it is made and taken again.
TEST_F(SaveFile, TheLockThatKeepsASecondCopyFromSavingIsTakenAgainWhenDeleted) {
    const fs::path lock = h.saveFolder() / "progress.db.lock";
    for (bool wholeFolder : {false, true}) {
        SCOPED_TRACE(wholeFolder ? "the whole folder deleted" : "the lock file deleted");
        reopen();
        h.store().setInt("CoinValue", 10);
        h.step();
        if (wholeFolder)
            fs::remove_all(h.saveFolder());
        else
            fs::remove(lock);
        for (int i = 0; i < 6; ++i) {
            h.step(12);  // a fifth of a second
        }
        h.step();
        // What another copy starting now does.
        const int fd = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0) << "no lock file";
        EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0) << "another copy could take the lock";
        ::close(fd);
        EXPECT_EQ(RawDatabase(file).value("CoinValue"), "10");
    }
}

// Kills a process of the game before each change of a file in turn: for n = 1, 2, ..., `prepare` lays out
// `folder` afresh, and a child process runs `before`, then `during` on a disk that kills it just before its
// n-th change (writes, syncs, deletes), until one runs to its end. After each, `check` looks at what the next
// start finds, told whether the child was killed. Returns how many were.
int killAtEachChange(const fs::path& folder, const std::function<void()>& prepare,
                     const std::function<void()>& before, const std::function<void()>& during,
                     const std::function<void(bool killed)>& check) {
    Store::get().close();
    int kills = 0;
    for (int change = 1; change < 500; ++change) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        prepare();
        pid_t child = fork();
        if (child == 0) {
            if (!freopen("/dev/null", "w", stderr)) _exit(2);
            before();
            FaultyDisk disk;
            disk.killBeforeChange(change);
            during();
            _exit(0);
        }
        EXPECT_GT(child, 0);
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        SCOPED_TRACE(::testing::Message() << "killed before change " << change);
        const bool killed = WIFSIGNALED(status);
        check(killed);
        if (!killed) break;  // every change has had its kill
        ++kills;
        if (::testing::Test::HasFailure()) break;
    }
    fs::remove_all(folder);
    return kills;
}

// The store opened on a folder as the next start opens it; what it says meanwhile is not the test's.
void openQuietly(const fs::path& folder) {
    testing::internal::CaptureStderr();
    Store::get().open(folder);
    testing::internal::GetCapturedStderr();
}

// A save of another shape is kept aside and its entries carried over into a fresh one; a process killed
// before any change of a file on the way finds them again at the next start, in the old save or the new.
TEST(SaveFileKill, AProcessKilledWhileASaveIsKeptAsideLosesNothingItCarriedOver) {
    const fs::path folder = fs::temp_directory_path() / ("quenderfall-aside-" + std::to_string(getpid()));
    const int kills = killAtEachChange(
        folder,
        [&] {
            RawDatabase(folder / "progress.db")
                .exec(
                    "CREATE TABLE stored(k, v); INSERT INTO stored VALUES ('CoinValue', 250), ('Guns', 2); "
                    "CREATE VIEW entries AS SELECT k AS key, v AS value FROM stored");
        },
        [] {},
        [&] {
            Store::get().open(folder);
            Store::get().close();
        },
        [&](bool) {
            openQuietly(folder);
            EXPECT_EQ(Store::get().getInt("CoinValue"), 250);
            EXPECT_EQ(Store::get().getInt("Guns"), 2);
            Store::get().close();
        });
    EXPECT_GE(kills, 10);
}

// A process killed before any change of a file while it keeps aside a file put in the save's place leaves
// either that file or the game's own save at the save's name, each whole and never mixed, and the file put
// there is still there, at the save's name or kept beside.
TEST(SaveFileKill, AProcessKilledWhileAFilePutInTheSavesPlaceIsKeptBesideNeverMixesTheTwo) {
    const fs::path folder = fs::temp_directory_path() / ("quenderfall-replaced-" + std::to_string(getpid()));
    const fs::path file = folder / "progress.db", copy = folder / "copy.db";
    const int kills = killAtEachChange(
        folder,
        [&] {
            RawDatabase(copy).exec(
                "CREATE TABLE entries(key TEXT PRIMARY KEY, value); INSERT INTO entries VALUES ('CoinValue', "
                "100)");
        },
        [&] {
            Store::get().open(folder);
            Store::get().setInt("CoinValue", 60);
            Store::get().setBool("Gun2Purchase", true);
            Store::get().commit();
            Store::get().settle();
            fs::rename(copy, file);  // the game's journal left beside it
        },
        [] { Store::get().commitNow(); },
        [&](bool killed) {
            const bool keptBeside = fs::exists(folder / "progress.db.replaced-1");
            openQuietly(folder);
            const bool games = Store::get().getBool("Gun2Purchase");
            EXPECT_EQ(Store::get().getInt("CoinValue"), games ? 60 : 100);
            if (games || !killed) {
                EXPECT_TRUE(games && keptBeside) << "the game's save, or the file put there, is gone";
            }
            Store::get().close();
        });
    EXPECT_GE(kills, 3);
}

TEST(SaveFileKill, AProcessKilledWhileSavingKeepsEveryPurchaseWhole) {
    fs::path folder = fs::temp_directory_path() / ("quenderfall-kill-" + std::to_string(getpid()));
    fs::remove_all(folder);
    Store::get().close();
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    if (child == 0) {
        // A purchase pays 10 coins for one more gun; both keys change in the same step.
        Store::get().open(folder);
        for (int i = 1;; ++i) {
            Store::get().setInt("CoinValue", 100000 - 10 * i);
            Store::get().setInt("Guns", i);
            Store::get().commit();
            Store::get().settle();
            char done = 1;
            if (write(pipeFds[1], &done, 1) != 1) _exit(1);
        }
    }
    ASSERT_GT(child, 0);
    char buffer[100];
    size_t got = 0;
    while (got < 300) {
        ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        got += size_t(n);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipeFds[0]);
    close(pipeFds[1]);

    Store::get().open(folder);
    int guns = Store::get().getInt("Guns");
    EXPECT_GE(guns, 300);
    EXPECT_EQ(Store::get().getInt("CoinValue") + 10 * guns, 100000);
    Store::get().close();
    fs::remove_all(folder);
}

}  // namespace
