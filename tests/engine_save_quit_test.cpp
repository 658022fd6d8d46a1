// The game's end keeps the save whole: once it has ended normally, progress.db alone holds everything and no
// journal of the game's is left beside it, or the game said why not; another program that has the save open
// holds the quit until it lets go; a quit that cannot save says so, with the true cause; and a save taken
// away as the game writes it again is written again, never told as a failure.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>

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
    // The same as the host makes them: with no game step, and so no commit, between them.
    bool finishedWithoutASteps() {
        return eventually([&] {
            h.saveClock().advance(std::chrono::milliseconds(100));
            return Store::get().finishBeforeQuit();
        });
    }
    // The messages shown since the one numbered `from` that were then taken back, a line each.
    std::string withdrawnText(size_t from) const {
        std::string text;
        for (const auto& m : h.withdrawn())
            for (size_t i = from; i < h.messages().size(); ++i)
                if (h.messages()[i].title == m.title && h.messages()[i].text == m.text) {
                    text += m.title + ": " + m.text + "\n";
                    break;
                }
        return text;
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

// Whichever try finishes the quit, what it told is shown first: the host's try (no game step between them)
// that finds a backup moved into the save's place while the quit's message shows, keeps it beside, saves
// in its place and finishes the save has the player told where the backup was kept before the quit goes on.
// Only the message that the save was not finished is taken back.
TEST_F(SaveQuit, WhatTheTryThatFinishesTheQuitToldIsShownBeforeTheQuitGoesOn) {
    startSession();
    OtherProgramHolding other("file:" + file.string() + "?mode=ro", "BEGIN; SELECT count(*) FROM entries");
    const size_t before = h.messages().size();
    ASSERT_FALSE(Store::get().saveBeforeQuit());
    ASSERT_EQ(h.messages().size(), before + 1) << messagesText(before);
    makeBackup(folder / "backup.db", false);
    fs::rename(folder / "backup.db", file);
    other.letGo();
    // The host's try, and the wait for what it does: the backup kept, the game's save in its place and its
    // journal emptied into it and cut to nothing. The tries go on meanwhile, and the one after it finds the
    // quit finished.
    h.saveClock().advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(Store::get().finishBeforeQuit());
    ASSERT_TRUE(eventually([&] {
        std::error_code none;
        return fs::exists(kept) && fs::file_size(file.string() + "-wal", none) == 0 &&
               aloneIn(file) == session;
    }));
    EXPECT_TRUE(finishedWithoutASteps());
    const std::string told = messagesText(before + 1);
    EXPECT_NE(told.find("kept what it found as progress.db.replaced-1"), std::string::npos)
        << "the quit was finished with the message unshown: " << told;
    EXPECT_EQ(withdrawnText(before), "Save not finished: " + h.messages()[before].text + "\n");
    Store::get().close();
    EXPECT_EQ(aloneIn(file), session);
    EXPECT_EQ(valueOf(aloneIn(kept), "CoinValue"), "100");
}

// A round of the save's that fails after the quit's save was finished (another message still holding the
// quit, say) undoes the finish: the save removed on a disk that fails its writes cannot be written again,
// and the quit says so again; the messages hold it until it can be written, then close by themselves. The
// host's next try comes while the one that finishes the save runs, and is answered by it: the first to meet
// the removal is the save's own look, whatever the moment of it.
TEST_F(SaveQuit, ARoundThatFailsAfterTheQuitsSaveWasFinishedHoldsTheQuitUntilItIsSavedAgain) {
    FaultyDisk disk;
    startSession();
    auto reader = std::make_unique<OtherProgramHolding>("file:" + file.string() + "?mode=ro",
                                                        "BEGIN; SELECT count(*) FROM entries");
    ASSERT_FALSE(Store::get().saveBeforeQuit());
    // The finishing try held just after it cut the journal to nothing, while the host's next try comes; and
    // the next look at the save on the save's thread after that held at its end, until the save is removed.
    std::promise<void> hostTried, removed;
    std::atomic<bool> finishing = false;
    auto gone = removed.get_future().share();
    disk.afterNextTruncate("progress.db-wal", [&, tried = hostTried.get_future().share()] {
        finishing = true;
        tried.wait_for(std::chrono::seconds(10));
        disk.afterNextRead("progress.db", [&disk, gone] {
            disk.beforeNextReadEndOrWriteLock("progress.db",
                                              [gone] { gone.wait_for(std::chrono::seconds(10)); });
        });
    });
    reader->letGo();
    ASSERT_TRUE(eventually([&] {
        h.saveClock().advance(std::chrono::milliseconds(100));
        Store::get().finishBeforeQuit();
        return finishing.load();
    }));
    EXPECT_FALSE(Store::get().finishBeforeQuit()) << "finished before the try that finishes it was done";
    hostTried.set_value();
    ASSERT_TRUE(finishedWithoutASteps());
    ASSERT_EQ(withdrawnText(0), "Save not finished: " + h.messages().back().text + "\n");

    disk.failWrites("progress.db");
    const size_t before = h.messages().size();
    fs::remove(file);
    removed.set_value();
    // The save's own look at the files, a second on, finds it gone and cannot write it again.
    ASSERT_TRUE(eventually([&] {
        h.step();
        Store::get().finishBeforeQuit();
        return h.messages().size() > before;
    }));
    const std::string told = messagesText(before);
    EXPECT_NE(told.find("Cannot save: Your latest progress is not saved (database or disk is full)"),
              std::string::npos)
        << told;
    for (int i = 0; i < 30; ++i) {
        h.step();
        EXPECT_FALSE(Store::get().finishBeforeQuit());
    }
    EXPECT_EQ(withdrawnText(before), "") << "taken back while the save cannot be written: " << told;
    disk.healWrites();
    EXPECT_TRUE(finishedWhileTheMessageShows());
    EXPECT_EQ(withdrawnText(before), told);
    Store::get().close();
    EXPECT_EQ(aloneIn(file), session);
}

// A write into the save that the disk fails as the journal is emptied at rest (a disk full for a moment)
// leaves the file the game's own: the emptying is tried again, progress.db alone then holds everything,
// and the quit leaves no journal beside it.
TEST_F(SaveQuit, AWriteThatTheDiskFailsAsTheJournalIsEmptiedAtRestIsTriedAgain) {
    FaultyDisk disk;
    startSession();  // the purchase in the game's journal
    disk.failWritesOf("/progress.db", 1);
    playFor(std::chrono::milliseconds(1500));
    ASSERT_EQ(disk.writesFailedOf(), 1) << "the emptying at rest did not come";
    playFor(std::chrono::milliseconds(2500));
    EXPECT_EQ(aloneIn(file), session) << "the journal was not emptied into the file again";
    const size_t before = h.messages().size();
    EXPECT_TRUE(Store::get().saveBeforeQuit()) << messagesText(before);
    Store::get().close();
    EXPECT_FALSE(fs::exists(file.string() + "-wal")) << "the game's journal left beside the save";
    EXPECT_EQ(aloneIn(file), session);
}

// The quit's emptying of the journal that the disk fails says what failed, never that another program has
// the save open, and is tried again five seconds on, not before; then the file alone holds everything and
// no journal is left.
TEST_F(SaveQuit, AQuitWhoseEmptyingTheDiskFailsSaysWhyAndTriesAgainFiveSecondsOn) {
    FaultyDisk disk;
    startSession();  // the purchase in the game's journal
    disk.failWritesOf("/progress.db", 1000);
    const size_t before = h.messages().size();
    EXPECT_FALSE(Store::get().saveBeforeQuit());
    ASSERT_EQ(h.messages().size(), before + 1) << messagesText(before);
    const std::string told = messagesText(before);
    EXPECT_NE(told.find("Save not finished: "), std::string::npos) << told;
    EXPECT_NE(told.find("(database or disk is full)"), std::string::npos) << told;
    EXPECT_EQ(told.find("another program"), std::string::npos) << told;
    disk.failWritesOf("/progress.db", 0);
    for (int i = 0; i < 49; ++i) {  // 4.9 s of the host's tries
        h.saveClock().advance(std::chrono::milliseconds(100));
        EXPECT_FALSE(Store::get().finishBeforeQuit());
        Store::get().settle();
    }
    EXPECT_NE(aloneIn(file), session) << "tried again before five seconds";
    h.saveClock().advance(std::chrono::milliseconds(200));  // 5.1 s on
    Store::get().finishBeforeQuit();
    Store::get().settle();
    EXPECT_TRUE(Store::get().finishBeforeQuit()) << "not tried again five seconds on";
    Store::get().close();
    EXPECT_FALSE(fs::exists(file.string() + "-wal")) << "the game's journal left beside the save";
    EXPECT_EQ(aloneIn(file), session);
}

// A quit that ends with the game's journal beside the file, for whatever cause, says so: here the save
// cannot be read back after the disk failed a write into it, so the game cannot tell it for its own and
// puts nothing of the journal into it. Closing the message loses nothing: the journal stays with the file.
TEST_F(SaveQuit, AQuitThatLeavesTheJournalBesideTheFileSaysSo) {
    FaultyDisk disk;
    startSession();  // the purchase in the game's journal
    disk.failWritesOf("/progress.db", 1);
    disk.afterNextWrite("/progress.db", [&disk] { disk.failReadsOf("/progress.db", 1); });
    playFor(std::chrono::milliseconds(2500));
    ASSERT_EQ(disk.writesFailedOf(), 1) << "the emptying at rest did not come";
    const size_t before = h.messages().size();
    EXPECT_FALSE(Store::get().saveBeforeQuit()) << "the quit ended silently with the journal beside the file";
    const std::string told = messagesText(before);
    EXPECT_NE(told.find("Save not finished: "), std::string::npos) << told;
    EXPECT_NE(told.find("(what the save file holds cannot be told)"), std::string::npos) << told;
    Store::get().close();
    EXPECT_EQ(readWithJournal(file), session) << "what the journal held was lost";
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

// Once the quit's save is finished, every message that said the game cannot save is taken back, so that the
// game ends by itself: the one told as the quit's commit failed ("You can keep playing") as well as the
// quit's own, whether the change failed in play just before the quit or in the quit's commit, and where the
// quit saves at once with the message told in play still open. Played by a
// player who is no superuser: a purchase, the save folder made unreachable at once, the quit, the folder
// given back.
TEST(SaveQuitUnreachable, OnceTheQuitsSaveIsFinishedEveryMessageThatItCannotSaveIsTakenBack) {
    const struct {
        const char* what;
        bool failedInPlay;
        bool backBeforeTheQuit;  // the quit then saves at once, the message told in play still open
    } cases[] = {
        {"the purchase failed in the quit's commit", false, false},
        {"the purchase failed in play", true, false},
        {"the purchase failed in play, the folder back before the quit", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        playAsOrdinaryUser([&](const fs::path& folder) {
            Harness h({.saveFolder = folder});
            h.seconds(2);
            const size_t before = h.messages().size();
            h.store().setInt("Gun2Purchase", 1);
            ::chmod(folder.c_str(), 0000);
            if (c.failedInPlay) {
                h.step();
                ASSERT_TRUE(SaveSession::eventually([&] {
                    h.step();
                    return h.messages().size() > before;
                }));
            }
            if (c.backBeforeTheQuit) {
                ::chmod(folder.c_str(), 0700);
                EXPECT_TRUE(h.store().saveBeforeQuit());
                ASSERT_EQ(h.messages().size(), before + 1) << "no message as the purchase failed";
                ASSERT_EQ(h.withdrawn().size(), 1u) << "the quit is finished with its message open";
                EXPECT_EQ(h.withdrawn()[0].text, h.messages().back().text);
            } else {
                EXPECT_FALSE(h.store().saveBeforeQuit());
                ASSERT_EQ(h.messages().size(), before + 2)
                    << "no message as the purchase failed, and at quit";
            }
            ::chmod(folder.c_str(), 0700);
            EXPECT_TRUE(SaveSession::eventually([&] {
                h.saveClock().advance(std::chrono::milliseconds(100));
                return Store::get().finishBeforeQuit();
            }));
            for (size_t i = before; i < h.messages().size(); ++i) {
                const auto& m = h.messages()[i];
                EXPECT_EQ(
                    std::count_if(h.withdrawn().begin(), h.withdrawn().end(),
                                  [&](const auto& w) { return w.title == m.title && w.text == m.text; }),
                    1)
                    << "not taken back: " << m.title << ": " << m.text;
            }
            Store::get().close();
            EXPECT_EQ(valueOf(aloneIn(folder / "progress.db"), "Gun2Purchase"), "1");
        });
    }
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
