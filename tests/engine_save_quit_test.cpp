// The game's end keeps the save whole: once it has ended normally, progress.db alone holds everything and no
// journal of the game's is left beside it, or the game said why not; another program that has the save open
// holds the quit until it lets go; a quit that cannot save says so, with the true cause; and a save taken
// away as the game writes it again is written again, never told as a failure.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>

#include "engine/layer.hpp"
#include "harness/faulty_disk.hpp"
#include "harness/harness.hpp"
#include "harness/other_programs.hpp"
#include "harness/save_session.hpp"
#include "save/store.hpp"

using namespace eng;
namespace fs = std::filesystem;
using Entries = std::map<std::string, std::string>;

namespace {

// What a file holds read on its own, as a copy of it alone would: opened immutable, so that no journal beside
// it is read and nothing is written.
Entries aloneIn(const fs::path& file) {
    Entries read;
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file.string() + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, value FROM entries", -1, &rows, nullptr);
        while (rows && sqlite3_step(rows) == SQLITE_ROW) {
            const unsigned char* value = sqlite3_column_text(rows, 1);
            read[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))] =
                value ? reinterpret_cast<const char*>(value) : "-";
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return read;
}

// A key's value among entries, "-" where there is none.
std::string valueOf(const Entries& entries, const std::string& key) {
    auto it = entries.find(key);
    return it == entries.end() ? "-" : it->second;
}

struct SaveQuit : SaveSession {
    // The tries that the host makes while the quit's message shows, with the save's clock moving as it does
    // in real time, until one finishes the save.
    bool finishedWhileTheMessageShows() {
        return eventually([&] {
            h.step();
            return Store::get().finishBeforeQuit();
        });
    }
};

// Another program that has the save open as the game quits (a save viewer, a backup script reading it with
// ?mode=ro) keeps the journal from going into the file or from being deleted. The quit says so and waits;
// once the other program lets go the game finishes the save by itself: progress.db alone holds everything and
// no journal is left. Quitting anyway loses nothing: the journal stays with the file.
TEST_F(SaveQuit, AnotherProgramThatHasTheSaveOpenHoldsTheQuitUntilItLetsGo) {
    const struct {
        const char* what;
        const char* sql;
        bool beforePurchase;  // its snapshot lacks the purchase, which then stays in the journal alone
    } cases[] = {
        {"a reader that began before the purchase", "BEGIN; SELECT count(*) FROM entries", true},
        {"a reader that began after it", "BEGIN; SELECT count(*) FROM entries", false},
        {"a connection open between its reads", "SELECT count(*) FROM entries", false},
    };
    for (const auto& c : cases) {
        for (const bool quitAnyway : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (quitAnyway ? ", the message closed" : ""));
            const std::string reader = "file:" + file.string() + "?mode=ro";
            std::unique_ptr<OtherProgramHolding> other;
            startSession([&] {
                if (c.beforePurchase) other = std::make_unique<OtherProgramHolding>(reader, c.sql);
            });
            if (!other) other = std::make_unique<OtherProgramHolding>(reader, c.sql);
            const size_t before = h.messages().size();
            EXPECT_FALSE(Store::get().saveBeforeQuit());
            ASSERT_EQ(h.messages().size(), before + 1) << messagesText(before);
            EXPECT_EQ(h.messages().back().title, "Save not finished");
            EXPECT_EQ(h.messages().back().text.find("only in progress.db-wal") != std::string::npos,
                      c.beforePurchase)
                << h.messages().back().text;
            if (quitAnyway) {
                Store::get().close();
                other->letGo();
                EXPECT_EQ(readWithJournal(file), session) << "what the journal held was lost";
                continue;
            }
            // Tried again meanwhile, while the other program holds on.
            for (int i = 0; i < 30; ++i) h.step();
            Store::get().settle();
            EXPECT_FALSE(Store::get().finishBeforeQuit());
            other->letGo();
            EXPECT_TRUE(finishedWhileTheMessageShows());
            Store::get().close();
            EXPECT_FALSE(fs::exists(file.string() + "-wal")) << "the game's journal left beside the save";
            EXPECT_FALSE(fs::exists(file.string() + "-shm"));
            EXPECT_EQ(aloneIn(file), session) << "progress.db alone does not hold everything";
        }
    }
}

// A quit that will lose changes says so, with the true cause, though the player was told in play that the
// game cannot save: a disk that fails the game's writes while another program's file stands in the save's
// place and cannot be looked at. The game tries again while the message shows and finishes the save once it
// can.
TEST_F(SaveQuit, AQuitThatLosesChangesSaysSoThoughItWasToldInPlay) {
    FaultyDisk disk;
    startSession();
    playFor(std::chrono::milliseconds(2500));  // at rest: the session in the file
    const fs::path backup = folder / "backup.db";
    makeBackup(backup, false);
    fs::rename(backup, file);
    fs::create_directories(folder / "progress.db.look" / "in the way");  // no room for the look's copies
    disk.failWrites();
    h.store().setInt("CoinValue", 2222);
    playFor(std::chrono::milliseconds(1200));
    ASSERT_NE(messagesText(0).find("Cannot save"), std::string::npos) << messagesText(0);
    h.store().setInt("CoinValue", 2000);
    h.step();
    const size_t before = h.messages().size();
    EXPECT_FALSE(Store::get().saveBeforeQuit());
    ASSERT_EQ(h.messages().size(), before + 1) << messagesText(before);
    EXPECT_EQ(h.messages().back().title, "Cannot save");
    EXPECT_NE(h.messages().back().text.find("Your latest progress is not saved ("), std::string::npos)
        << h.messages().back().text;
    EXPECT_EQ(h.messages().back().text.find("Input/output error"), std::string::npos) << "not what happened";
    disk.healWrites();
    fs::remove_all(folder / "progress.db.look");
    EXPECT_TRUE(finishedWhileTheMessageShows());
    Store::get().close();
    EXPECT_EQ(valueOf(aloneIn(file), "CoinValue"), "2000");
    EXPECT_EQ(valueOf(aloneIn(folder / "progress.db.replaced-1"), "CoinValue"), "100")
        << "the backup not kept";
}

// The save folder made unreachable in play, by a player who is no superuser: the game says that it cannot
// save because the folder cannot be reached, never that the save is gone, a file cannot be opened or the
// lock file was taken away; at quit it says the latest progress is not saved and why, and saves it once the
// folder is back.
TEST(SaveQuitUnreachable, AFolderMadeUnreachableInPlayIsToldAsItIsAndSavedOnceItIsBack) {
    playAsOrdinaryUser([](const fs::path& folder) {
        Harness h({.saveFolder = folder});
        h.store().setInt("CoinValue", 5);
        h.seconds(3);
        ::chmod(folder.c_str(), 0000);
        h.store().setInt("CoinValue", 7);
        h.seconds(1);
        h.store().setInt("Gun2Purchase", 1);
        h.seconds(2);
        std::string told;
        for (const auto& m : h.messages()) told += m.title + ": " + m.text + "\n";
        EXPECT_EQ(told.find("not in its folder"), std::string::npos) << told;
        EXPECT_EQ(told.find("unable to open"), std::string::npos) << told;
        EXPECT_NE(told.find("cannot be reached: Permission denied"), std::string::npos) << told;
        const size_t before = h.messages().size();
        EXPECT_FALSE(h.store().saveBeforeQuit());
        ASSERT_EQ(h.messages().size(), before + 1);
        EXPECT_NE(h.messages().back().text.find("Your latest progress is not saved (the save folder"),
                  std::string::npos)
            << h.messages().back().text;
        EXPECT_NE(h.messages().back().text.find("cannot be reached: Permission denied"), std::string::npos)
            << h.messages().back().text;
        ::chmod(folder.c_str(), 0700);
        EXPECT_TRUE(SaveSession::eventually([&] {
            h.step();
            return Store::get().finishBeforeQuit();
        }));
        Store::get().close();
        EXPECT_EQ(valueOf(aloneIn(folder / "progress.db"), "CoinValue"), "7");
        EXPECT_EQ(valueOf(aloneIn(folder / "progress.db"), "Gun2Purchase"), "1");
    });
}

// The save's three files removed again just as the game writes them again (a second rm moments after the
// first): a file taken away is one taken away, written again at the next round and never told as a failure.
TEST_F(SaveQuit, ASaveTakenAwayAsTheGameWritesItAgainIsWrittenAgainWithoutAWord) {
    const struct {
        const char* what;
        std::function<void(FaultyDisk&, std::function<void()>)> when;
    } cases[] = {
        {"just before it is opened again",
         [](FaultyDisk& disk, std::function<void()> rm) { disk.beforeNextOpen("/progress.db", rm); }},
        {"just as it is opened again",
         [](FaultyDisk& disk, std::function<void()> rm) { disk.afterNextOpen("/progress.db", rm); }},
        {"as its first page is written, before its journal is made",
         [](FaultyDisk& disk, std::function<void()> rm) { disk.afterNextWrite("/progress.db", rm); }},
        {"as its first page is read",
         [](FaultyDisk& disk, std::function<void()> rm) { disk.afterNextRead("/progress.db", rm); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FaultyDisk disk;
        startSession();
        playFor(std::chrono::milliseconds(2500));
        const size_t before = h.messages().size();
        int removed = 0;
        auto removeAll = [this, &removed] {
            ++removed;
            std::error_code ignored;
            for (const char* end : {"", "-wal", "-shm"}) fs::remove(file.string() + end, ignored);
        };
        removeAll();
        c.when(disk, removeAll);
        h.store().setInt("CoinValue", 1999);
        h.step();
        playFor(std::chrono::milliseconds(2000));
        EXPECT_EQ(removed, 2) << "not taken away again as it was written";
        EXPECT_EQ(messagesText(before), "");
        EXPECT_EQ(valueOf(readWithJournal(file), "CoinValue"), "1999") << "not written again within 2 s";
        EXPECT_TRUE(Store::get().saveBeforeQuit());
    }
}

}  // namespace
