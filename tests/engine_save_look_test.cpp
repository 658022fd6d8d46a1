// The save's look at its files while the game runs: what another program does to them (a touch, times put
// back, a copy over them in place, a save editor's commit, a backup restored) is judged by what the files
// hold; at rest the save is whole in its file; kept files take numbers free for all their names, once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
using Entries = std::map<std::string, std::string>;

namespace {

// As cp puts a file over another: into the same file, cut to the new length.
void copyInPlace(const fs::path& from, const fs::path& to) {
    const std::string content = fileBytes(from);
    std::ofstream(to, std::ios::binary | std::ios::trunc) << content;
}

// As cp -a does it: the times of the copy are put on the file it went over.
void copyInPlaceKeepingTimes(const fs::path& from, const fs::path& to) {
    copyInPlace(from, to);
    struct stat st;
    ASSERT_EQ(::stat(from.c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, to.c_str(), times, 0), 0);
}

struct SaveLook : SaveSession {};

// What leaves the save's bytes as the game left them is no change at all: nothing is kept or told, and the
// session stays in the file, whether the look comes in play or at quit.
TEST_F(SaveLook, TimesModeOrTheSameBytesPutOnTheGamesOwnFilesAreNoChange) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change;
    } cases[] = {
        {"touched", [](const fs::path& p) { ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), nullptr, 0), 0); }},
        {"its times put back by a reader",
         [](const fs::path& p) {
             struct stat st;
             ASSERT_EQ(::stat(p.c_str(), &st), 0);
             const std::string read = fileBytes(p);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         }},
        {"its mode set",
         [](const fs::path& p) { fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write); }},
        {"its own bytes copied over it",
         [](const fs::path& p) {
             copyInPlace(p, p.string() + ".same"), copyInPlace(p.string() + ".same", p),
                 fs::remove(p.string() + ".same");
         }},
    };
    for (const auto& c : cases) {
        for (const char* end : {"", "-wal"}) {
            for (bool quit : {false, true}) {
                SCOPED_TRACE(std::string(end[0] ? "the journal " : "the save ") + c.what +
                             (quit ? ", then a quit" : ""));
                startSession();
                const size_t before = h.messages().size();
                c.change(file.string() + end);
                if (quit)
                    EXPECT_TRUE(Store::get().saveBeforeQuit());
                else
                    playFor(std::chrono::milliseconds(1200));
                EXPECT_EQ(keptFiles(), std::vector<std::string>{"progress.db.lock"});
                EXPECT_EQ(messagesText(before), "");
                EXPECT_EQ(readWithJournal(file), session);
                EXPECT_EQ(h.store().getInt("CoinValue"), 2371);
            }
        }
    }
}

// A restore that another program makes over the game's files in place, or a save editor's commit into
// them, is another program's save: kept beside with the journal at its name exactly as that program left
// it, the game's save written in its place, and the player told which files to move back, and how.
TEST_F(SaveLook, ARestoreOrAnEditorsCommitIntoTheSaveIsKeptWithItsJournal) {
    const fs::path backup = folder / "backup";
    const struct {
        const char* what;
        std::function<void()> beforePurchase, afterPurchase;
        Entries left;  // what that program left at the save's name
        bool withJournal = true;
    } cases[] = {
        {"a backup's file and journal copied over the game's",
         [&] { makeBackup(backup / "progress.db", true); },
         [&] {
             copyInPlace(backup / "progress.db", file);
             copyInPlace(backup / "progress.db-wal", file.string() + "-wal");
         },
         {{"CoinValue", "100"}}},
        {"the game's own file and journal copied with their times, then copied back",
         [&] {
             for (const char* end : {"", "-wal"})
                 copyInPlaceKeepingTimes(file.string() + end, backup / ("progress.db" + std::string(end)));
         },
         [&] {
             for (const char* end : {"", "-wal"})
                 copyInPlaceKeepingTimes(backup / ("progress.db" + std::string(end)), file.string() + end);
         },
         {{"CoinValue", "4321"}, {"StarValue", "9"}}},
        {"a save editor's commit",
         [] {},
         [&] {
             RawDatabase(file).exec(
                 "UPDATE entries SET value = 99999 WHERE key = 'CoinValue'; UPDATE entries SET value = 55 "
                 "WHERE key = 'StarValue'");
         },
         {{"CoinValue", "99999"}, {"Gun2Purchase", "1"}, {"StarValue", "55"}}},
        // The journal at the name is the game's, with the editor's commit to the game's save: not the
        // backup's.
        {"a save editor's commit, then a backup moved in alone",
         [] {},
         [&] {
             RawDatabase(file).exec("UPDATE entries SET value = 55 WHERE key = 'StarValue'");
             makeBackup(backup / "progress.db", false);
             fs::rename(backup / "progress.db", file);
         },
         {{"CoinValue", "100"}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startSession([&] {
            fs::create_directories(backup);
            c.beforePurchase();
        });
        const size_t before = h.messages().size();
        c.afterPurchase();
        testing::internal::CaptureStderr();
        playFor(std::chrono::milliseconds(1200));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(readWithJournal(kept), c.left) << "not kept as that program left it";
        EXPECT_EQ(fs::exists(kept.string() + "-wal"), c.withJournal);
        EXPECT_EQ(readWithJournal(file), session);
        EXPECT_EQ(h.store().getInt("CoinValue"), 2371);
        ASSERT_EQ(h.messages().size(), before + 1) << messagesText(before);
        const std::string& told = h.messages().back().text;
        EXPECT_EQ(told.find("progress.db.replaced-1 with its journal as progress.db.replaced-1-wal") !=
                      std::string::npos,
                  c.withJournal)
            << told;
        EXPECT_EQ(told.find("move them back together, as progress.db and progress.db-wal, while the game is "
                            "closed") != std::string::npos,
                  c.withJournal)
            << told;
        EXPECT_NE(log.find("kept as progress.db.replaced-1"), std::string::npos) << log;
        // Moved back together with the game closed, the pair is what the game plays from.
        Store::get().close();
        for (const char* end : {"-wal", "-shm"}) fs::remove(file.string() + end);
        for (const char* end : {"", "-wal"})
            if (fs::exists(kept.string() + end)) fs::rename(kept.string() + end, file.string() + end);
        Store::get().open(folder);
        EXPECT_EQ(h.store().getInt("CoinValue"), std::stoi(c.left.at("CoinValue")));
    }
}

// A file moved into the save's place at any moment after a change, before or after the game empties its
// journal into its file, is kept beside and never taken for the game's own: the session stays in the save.
TEST_F(SaveLook, AFileMovedInAroundTheJournalsEmptyingIsKeptBeside) {
    const fs::path copy = folder / "copy.db";
    for (int afterMs = 100; afterMs <= 1900; afterMs += 150) {
        SCOPED_TRACE(std::to_string(afterMs) + " ms after the purchase");
        // The purchase half a second after a look, so that the emptying is due between two looks.
        startSession([&] { playFor(std::chrono::milliseconds(500)); });
        playFor(std::chrono::milliseconds(afterMs));
        makeBackup(copy, false);
        fs::rename(copy, file);
        playFor(std::chrono::milliseconds(1200));
        EXPECT_TRUE(Store::get().saveBeforeQuit());
        Store::get().close();
        EXPECT_EQ(readWithJournal(kept), (Entries{{"CoinValue", "100"}}));
        EXPECT_EQ(readWithJournal(file), session);
    }
}

// About a second after the last change the journal is in the file, so that a copy of the file alone holds
// the session, and a game killed then reads nothing of its own into a file put in its place meanwhile.
TEST_F(SaveLook, AtRestTheSaveIsWholeInItsFile) {
    enum class Then { MovedInThenKilled, KilledThenMovedIn };
    const struct {
        const char* what;
        int rows;
        Then then;
    } cases[] = {
        {"an older copy moved in, then the game killed", 0, Then::MovedInThenKilled},
        {"a backup of 300 rows moved in, then the game killed", 300, Then::MovedInThenKilled},
        {"the game killed, then an older copy moved in beside its journal", 0, Then::KilledThenMovedIn},
    };
    const fs::path saves = folder / "killed", save = saves / "progress.db", copy = folder / "copy.db";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Store::get().close();
        fs::remove_all(saves);
        fs::remove(copy);
        fs::create_directories(saves);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t game = fork();
        if (game == 0) {
            if (!freopen("/dev/null", "w", stderr)) _exit(2);
            Store::get().open(saves);
            Store::get().setInt("CoinValue", 4321);
            Store::get().setInt("StarValue", 9);
            Store::get().commit();
            Store::get().setInt("CoinValue", 2371);
            Store::get().setBool("Gun2Purchase", true);
            Store::get().commit();
            for (int steps = 0;; ++steps) {
                // A game step that changes nothing, three seconds after the purchase.
                h.saveClock().advance(std::chrono::microseconds(16'667));
                Store::get().commit();
                Store::get().settle();
                if (steps == 180) {
                    if (write(ready[1], "", 1) != 1) _exit(3);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        }
        ASSERT_GT(game, 0);
        char done;
        ASSERT_EQ(read(ready[0], &done, 1), 1);
        close(ready[0]);
        close(ready[1]);
        kill(game, SIGSTOP);  // between two steps: no look of its own comes in between what follows
        fs::copy_file(save, copy);
        EXPECT_EQ(RawDatabase(copy).entries(), session) << "the copy of the file alone lacks the session";
        fs::remove(copy);
        makeBackup(copy, false, c.rows);
        if (c.then == Then::MovedInThenKilled) fs::rename(copy, save);
        kill(game, SIGKILL);
        waitpid(game, nullptr, 0);
        if (c.then == Then::KilledThenMovedIn) fs::rename(copy, save);
        const size_t before = h.messages().size();
        testing::internal::CaptureStderr();
        Store::get().open(saves);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(h.store().getInt("CoinValue"), 100);
        EXPECT_FALSE(h.store().getBool("Gun2Purchase"));
        EXPECT_EQ(h.store().getInt("Row299"), c.rows ? 299 : 0);
        EXPECT_EQ(messagesText(before), "");
        EXPECT_FALSE(fs::exists(saves / "progress.db.damaged-1"));
    }
    Store::get().close();
}

// A file put in the save's place is kept under a number that is free for it and for each of its journals'
// names, with what is at those names left alone; a file that holds what one kept in this session held is
// not kept again, nor told of again, though the game's save is written in its place.
TEST_F(SaveLook, KeptFilesTakeANumberFreeForEveryNameAndAreKeptOnce) {
    const fs::path copy = folder / "copy.db";
    auto moveInBackup = [&](bool withJournal) {
        makeBackup(copy, withJournal);
        if (withJournal) fs::rename(copy.string() + "-wal", file.string() + "-wal");
        fs::remove(file.string() + "-shm");
        fs::rename(copy, file);
    };
    const struct {
        const char* what;
        const char* leftThere;  // a name already in the folder
        std::vector<std::string> keptAs;
    } cases[] = {
        {"a journal left from a kept pair moved back alone",
         "progress.db.replaced-1-wal",
         {"progress.db.replaced-2", "progress.db.replaced-2-wal"}},
        {"a kept file left there",
         "progress.db.replaced-1",
         {"progress.db.replaced-2", "progress.db.replaced-2-wal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startSession();
        std::ofstream(folder / c.leftThere, std::ios::binary) << "left by the player";
        const size_t before = h.messages().size();
        moveInBackup(true);
        playFor(std::chrono::milliseconds(1200));
        std::vector<std::string> expected = c.keptAs;
        expected.push_back(c.leftThere);
        expected.push_back("progress.db.lock");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keptFiles(), expected);
        EXPECT_EQ(fileBytes(folder / c.leftThere), "left by the player");
        EXPECT_EQ(readWithJournal(folder / c.keptAs[0]), (Entries{{"CoinValue", "100"}}));
        ASSERT_EQ(h.messages().size(), before + 1) << messagesText(before);
        EXPECT_NE(h.messages().back().text.find(c.keptAs[1]), std::string::npos) << h.messages().back().text;
        EXPECT_EQ(readWithJournal(file), session);
    }

    SCOPED_TRACE("the same older copy put back five times");
    startSession();
    const size_t before = h.messages().size();
    for (int i = 0; i < 5; ++i) {
        moveInBackup(false);
        playFor(std::chrono::milliseconds(1100));
        EXPECT_EQ(readWithJournal(file), session);
    }
    EXPECT_EQ(keptFiles(), (std::vector<std::string>{"progress.db.lock", "progress.db.replaced-1"}));
    EXPECT_EQ(h.messages().size(), before + 1) << messagesText(before);
}

// Where the game's save cannot be written in the place of a file that another program put there, the
// player is told the real cause, and that the other program's file stays as it was.
TEST_F(SaveLook, ASaveThatCannotBeWrittenOverAnothersFileSaysWhyAndWhatStays) {
    FaultyDisk disk;
    startSession();
    makeBackup(folder / "copy.db", false);
    fs::rename(folder / "copy.db", file);
    const size_t before = h.messages().size();
    disk.failWrites(".fresh");
    playFor(std::chrono::milliseconds(1200));
    ASSERT_EQ(h.messages().size(), before + 1) << messagesText(before);
    EXPECT_EQ(h.messages().back().title, "Cannot save");
    const std::string& told = h.messages().back().text;
    EXPECT_NE(told.find("(database or disk is full)"), std::string::npos) << told;
    EXPECT_NE(told.find("the file that another program put in the save's place stays as it was"),
              std::string::npos)
        << told;
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "100");
    EXPECT_FALSE(fs::exists(folder / "progress.db.fresh"));
    EXPECT_EQ(h.store().getInt("CoinValue"), 2371);
}

// The game's own changes to its files are never taken for another program's: its emptying of a journal
// grown large into the file in play, nor its emptying of the journal at rest.
TEST_F(SaveLook, TheGamesOwnChangesToItsFilesAreNotAnothers) {
    startSession();
    struct stat first, st;
    ASSERT_EQ(::stat(file.c_str(), &first), 0);
    const size_t before = h.messages().size();
    bool fileWritten = false;
    for (int i = 0; i < 1500; ++i) {
        h.store().setInt("Kills", i);
        h.step();
        if (i % 100 == 0) {
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            fileWritten = fileWritten || st.st_mtim.tv_sec != first.st_mtim.tv_sec ||
                          st.st_mtim.tv_nsec != first.st_mtim.tv_nsec || st.st_size != first.st_size;
            playFor(std::chrono::milliseconds(30));
        }
    }
    EXPECT_TRUE(fileWritten) << "the journal grown large was not emptied into the file in play";
    playFor(std::chrono::milliseconds(2500));
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, first.st_ino) << "the game's save was written anew";
    EXPECT_EQ(fs::file_size(file.string() + "-wal"), 0u) << "the journal was not emptied at rest";
    EXPECT_EQ(keptFiles(), std::vector<std::string>{"progress.db.lock"});
    EXPECT_EQ(messagesText(before), "");
    EXPECT_EQ(RawDatabase(file).value("Kills"), "1499");
}

// The journal is emptied into the file off the game's thread: while the disk takes its time over it, the
// game's steps go on, their changes waiting for the next commit, and are saved once it is done.
TEST_F(SaveLook, TheJournalIsEmptiedIntoTheFileWithoutTheGameWaitingForIt) {
    FaultyDisk disk;
    startSession();  // on the faulty disk
    h.waitForSave(false);
    disk.holdSyncs();
    playFor(std::chrono::milliseconds(1500));
    EXPECT_TRUE(eventually([&] { return disk.syncsWaiting() == 1; }))
        << "the journal was not emptied, or the game's steps waited for it";
    h.store().setInt("CoinValue", 2000);
    playFor(std::chrono::milliseconds(300));
    EXPECT_EQ(disk.syncsWaiting(), 1);
    disk.letSyncsGo();
    h.waitForSave(true);
    playFor(std::chrono::milliseconds(2500));
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "2000");
    EXPECT_EQ(fs::file_size(file.string() + "-wal"), 0u);
    EXPECT_EQ(keptFiles(), std::vector<std::string>{"progress.db.lock"});
}

// A save that another program held from the start is opened as soon as it lets go, though nothing waits
// to be written; a damaged save is kept aside with the rollback journal beside it.
TEST_F(SaveLook, ASaveBusyFromTheStartIsOpenedOnceFreeAndADamagedOneKeptWithItsJournal) {
    emptyFolder();
    RawDatabase(file).exec(
        "CREATE TABLE entries(key TEXT PRIMARY KEY, value); INSERT INTO entries VALUES ('CoinValue', 7)");
    {
        WriteLock holder(file);
        testing::internal::CaptureStderr();
        Store::get().open(folder);
        testing::internal::GetCapturedStderr();
        playFor(std::chrono::milliseconds(300));
    }
    playFor(std::chrono::milliseconds(1500));
    {
        sqlite3_stmt* mode = nullptr;
        RawDatabase reader(file);
        sqlite3_prepare_v2(reader.db(), "PRAGMA journal_mode", -1, &mode, nullptr);
        ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal")
            << "not opened once free";
        sqlite3_finalize(mode);
    }
    EXPECT_EQ(h.store().getInt("CoinValue"), 7);

    // A save cut off in the middle of a write, its rollback journal still beside it, and its header gone.
    emptyFolder();
    const fs::path writing = folder / "writing.db";
    {
        RawDatabase other(writing);
        other.exec(
            "CREATE TABLE entries(key TEXT PRIMARY KEY, value); INSERT INTO entries VALUES ('CoinValue', 7)");
        other.exec("BEGIN; UPDATE entries SET value = 8");
        for (int i = 0; i < 200; ++i)
            other.exec("INSERT INTO entries VALUES ('Row" + std::to_string(i) + "', zeroblob(200))");
        fs::copy_file(writing, file);
        fs::copy_file(writing.string() + "-journal", file.string() + "-journal");
        other.exec("ROLLBACK");
    }
    fs::remove(writing);
    std::fstream(file, std::ios::binary | std::ios::in | std::ios::out) << std::string(100, 'x');
    const std::string damaged = fileBytes(file), journal = fileBytes(file.string() + "-journal");
    ASSERT_FALSE(journal.empty());
    testing::internal::CaptureStderr();
    Store::get().open(folder);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fileBytes(folder / "progress.db.damaged-1") == damaged);
    EXPECT_TRUE(fileBytes(folder / "progress.db.damaged-1-journal") == journal)
        << "the journal was not kept beside it";
    ASSERT_FALSE(h.messages().empty());
    EXPECT_NE(h.messages().back().text.find(
                  "progress.db.damaged-1 with its journal as progress.db.damaged-1-journal"),
              std::string::npos)
        << h.messages().back().text;
}

}  // namespace

// A file put in the save's place at the worst moment of the game's own write is another program's all the
// same: renamed onto the save (a copy of the save's own bytes too), or onto its journal, while the game's
// commit waits for its journal's sync, or written over the save in place just after the game cuts its journal
// to nothing, before it looks at what it left. What was put there is kept beside exactly as it was, and the
// game's save holds the session.
TEST_F(SaveLook, AFilePutInPlaceDuringTheGamesOwnWriteIsAnothersFile) {
    enum class Put { RenamedDuringTheCommitsSync, CopiedInPlaceAfterTheJournalsCut };
    const struct {
        const char* what;
        Put put;
        bool journal = false;  // the backup's journal is put at the save's journal, not its file at the save
        bool copyOfTheSave =
            false;  // what is put there is a copy of the save's file, made as the commit syncs
    } cases[] = {
        {"a backup renamed onto the save while the purchase's commit syncs the journal",
         Put::RenamedDuringTheCommitsSync},
        {"a backup's journal renamed onto the save's while the purchase's commit syncs it",
         Put::RenamedDuringTheCommitsSync, true},
        {"a copy of the save's own file renamed onto it while the purchase's commit syncs the journal",
         Put::RenamedDuringTheCommitsSync, false, true},
        {"a backup copied over the save in place just after the journal is cut",
         Put::CopiedInPlaceAfterTheJournalsCut},
    };
    // Outside the save's folder, which each session starts empty.
    const fs::path backup = folder.string() + "-backup.db";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string at = c.journal ? "-wal" : "";  // the ending of the name it is put at
        for (const char* end : {"", "-wal", "-shm"}) fs::remove(backup.string() + end);
        makeBackup(backup, c.journal);  // before the disk holds its syncs
        const std::string putFrom = backup.string() + at;
        std::string put = fileBytes(putFrom);
        FaultyDisk disk;
        if (c.put == Put::RenamedDuringTheCommitsSync) {
            startSession([&] {
                playFor(std::chrono::milliseconds(2500));  // the journal emptied: the next commit syncs it
                ASSERT_EQ(fs::file_size(file.string() + "-wal"), 0u);
                h.waitForSave(false);
                disk.holdSyncs();
            });
            for (int i = 0; i < 500 && disk.syncsWaiting() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(disk.syncsWaiting(), 1) << "the purchase's commit synced nothing";
            if (c.copyOfTheSave) {
                fs::copy_file(file, putFrom, fs::copy_options::overwrite_existing);
                put = fileBytes(putFrom);
            }
            fs::rename(putFrom, file.string() + at);
            disk.letSyncsGo();
            h.waitForSave(true);
        } else {
            startSession();
            bool copied = false;
            disk.afterNextTruncate("progress.db-wal", [&] { copyInPlace(backup, file), copied = true; });
            playFor(std::chrono::milliseconds(2500));
            ASSERT_TRUE(copied) << "the journal was not cut at rest";
        }
        playFor(std::chrono::milliseconds(1500));
        h.store().setInt("Kills",
                         1);  // a later change of the game's is never written over the file put there
        h.step();
        EXPECT_TRUE(Store::get().saveBeforeQuit());
        Store::get().close();
        EXPECT_TRUE(fileBytes(kept.string() + at) == put) << "the file put there is not kept as it was";
        Entries held = session;
        held["Kills"] = "1";
        EXPECT_EQ(readWithJournal(file), held);
        emptyFolder();
    }
    for (const char* end : {"", "-wal", "-shm"}) fs::remove(backup.string() + end);
}

// In play the game's thread never waits for the disk: purchases each after the journal was emptied at rest
// (whose first commit syncs the journal's new header) and a stream of kills sync nothing on it.
TEST_F(SaveLook, OrdinaryChangesSyncNothingOnTheGamesThread) {
    FaultyDisk disk;
    startSession();  // the start itself may wait for the disk
    const size_t atStart = disk.syncsOn(std::this_thread::get_id()).size();
    for (int upgrade = 1; upgrade <= 4; ++upgrade) {
        playFor(std::chrono::milliseconds(2200));
        h.store().setInt("PistolLevel", upgrade);
        h.store().setInt("CoinValue", 2371 - 100 * upgrade);
        h.step();
    }
    for (int kill = 1; kill <= 120; ++kill) {
        h.store().setInt("Kills", kill);
        h.step();
    }
    playFor(std::chrono::milliseconds(1500));
    const std::vector<std::string> synced = disk.syncsOn(std::this_thread::get_id());
    ASSERT_EQ(synced.size(), atStart) << "synced on the game's thread in play: " << synced.back();
    EXPECT_EQ(RawDatabase(file).value("PistolLevel"), "4");
    EXPECT_EQ(RawDatabase(file).value("Kills"), "120");
}

// A look that cannot read the files (no room for the copies it reads them from, a read error of a copy) is no
// evidence of anything: nothing is kept or told of another program, whether the files are the game's own
// (only touched) or another program's file was moved in. What waits to be saved meanwhile (a change; beside
// another program's file, all that the game holds) is told as not saved, for the disk's own reason, with what
// stays at the save's name meanwhile; once the files can be read, another program's file is kept beside
// exactly as it was put there, and the change is saved.
TEST_F(SaveLook, ALookThatCannotReadTheFilesJudgesNothing) {
    FaultyDisk disk;
    const fs::path obstacle = folder / "progress.db.look";  // where the look copies the save to read it
    const struct {
        const char* what;
        std::function<void()> block, unblock;
        std::string cause;  // as the player is told it
        bool anothers;      // another program's file moved in, or else the game's journal touched
    } cases[] = {
        {"no room for the copy (a folder in its way), the game's journal touched",
         [&] { fs::create_directories(obstacle / "in the way"); }, [&] { fs::remove_all(obstacle); },
         std::make_error_code(std::errc::file_exists).message(), false},
        {"a read error of the copy, another program's file moved in",
         [&] { disk.failReads("progress.db.look", 1 << 20); }, [&] { disk.failReads("progress.db.look", 0); },
         "disk I/O error", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startSession();
        playFor(std::chrono::milliseconds(2500));  // at rest
        const size_t before = h.messages().size();
        c.block();
        if (c.anothers) {
            makeBackup(folder / "copy.db", false);
            fs::rename(folder / "copy.db", file);
        } else {
            // A sync tool's touch.
            ASSERT_EQ(utimensat(AT_FDCWD, (file.string() + "-wal").c_str(), nullptr, 0), 0);
        }
        const std::string put = fileBytes(file);
        playFor(std::chrono::milliseconds(2000));
        EXPECT_FALSE(fs::exists(kept));
        const std::string toldMeanwhile = messagesText(before);
        EXPECT_EQ(toldMeanwhile.find("Saved progress"), std::string::npos) << toldMeanwhile;
        if (!c.anothers) {
            EXPECT_EQ(toldMeanwhile, "");  // nothing waits to be saved
        }

        h.store().setInt("CoinValue", 1000);
        h.step(301);  // the next try after the look that could not read
        playFor(std::chrono::milliseconds(1200));
        ASSERT_EQ(h.messages().size(), before + 1) << messagesText(before);
        EXPECT_EQ(h.messages().back().title, "Cannot save");
        const std::string& told = h.messages().back().text;
        EXPECT_NE(told.find("(" + c.cause + ")"), std::string::npos) << told;
        EXPECT_NE(
            told.find(c.anothers ? "the file that another program put in the save's place stays as it was"
                                 : "what was saved before stays as it was"),
            std::string::npos)
            << told;
        if (!c.anothers) {
            EXPECT_EQ(told.find("another program"), std::string::npos) << told;
        }
        EXPECT_FALSE(fs::exists(kept));

        c.unblock();
        h.step(301);  // the next try
        playFor(std::chrono::milliseconds(1200));
        EXPECT_EQ(fs::exists(kept), c.anothers);
        if (c.anothers) {
            EXPECT_TRUE(fileBytes(kept) == put) << "not kept as it was put there";
        }
        EXPECT_EQ(h.messages().size(), before + (c.anothers ? 2 : 1)) << messagesText(before);
        EXPECT_EQ(RawDatabase(file).value("CoinValue"), "1000");
    }
}

// Other bytes of the same size written over the save in place with its old times put back: its change time
// moved, so the bytes are read again and the file is another program's.
TEST_F(SaveLook, OtherBytesOfTheSameSizeWithTheOldTimesPutBackAreAnothersFile) {
    startSession();
    playFor(std::chrono::milliseconds(2500));  // at rest: the file alone holds the session
    const fs::path edited = folder.string() + "-edited.db";
    fs::copy_file(file, edited, fs::copy_options::overwrite_existing);
    RawDatabase(edited).exec("UPDATE entries SET value=99999 WHERE key='CoinValue'");
    ASSERT_EQ(fs::file_size(edited), fs::file_size(file));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    copyInPlace(edited, file);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    fs::remove(edited);
    playFor(std::chrono::milliseconds(1500));
    ASSERT_TRUE(fs::exists(kept));
    EXPECT_EQ(RawDatabase(kept).value("CoinValue"), "99999");
    EXPECT_EQ(readWithJournal(file), session);
}

// A reader that another program holds keeps the journal's emptying off; it is tried again, and the journal
// is empty once the reader lets go, with no further change of the game's.
TEST_F(SaveLook, AJournalKeptFromTheFileByAReaderIsEmptiedOnceItLetsGo) {
    startSession();
    auto reader = std::make_unique<RawDatabase>(file);
    reader->exec("BEGIN; SELECT count(*) FROM entries");
    playFor(std::chrono::milliseconds(2500));
    EXPECT_GT(fs::file_size(file.string() + "-wal"), 0u);
    reader->exec("COMMIT");
    playFor(std::chrono::milliseconds(2500));
    EXPECT_EQ(fs::file_size(file.string() + "-wal"), 0u);
    reader.reset();
    EXPECT_EQ(readWithJournal(file), session);
}

// The emptying that a reader kept off comes again only just after a look at the files, whose read of the save
// comes first: a backup copied over the save in place the moment the game next reads it, once the reader lets
// go, is seen before any of the game's journal goes into it, and kept beside exactly as it was put there. The
// reader began before the purchase, so that the purchase is still only in the journal.
TEST_F(SaveLook, AFileCopiedInPlaceAsAReaderLetsGoGetsNothingOfTheGamesJournal) {
    const fs::path backup = folder.string() + "-backup.db";  // outside the save's folder
    fs::remove(backup);
    makeBackup(backup, false);
    const std::string put = fileBytes(backup);
    FaultyDisk disk;
    std::unique_ptr<RawDatabase> reader;
    startSession([&] {
        reader = std::make_unique<RawDatabase>(file);
        reader->exec("BEGIN; SELECT count(*) FROM entries");
    });
    playFor(std::chrono::milliseconds(2500));
    EXPECT_GT(fs::file_size(file.string() + "-wal"), 0u);
    reader->exec("COMMIT");
    reader.reset();
    bool copied = false;
    disk.afterNextRead("progress.db", [&] { copyInPlace(backup, file), copied = true; });
    for (int i = 0; i < 120 && !copied; ++i) h.step();
    ASSERT_TRUE(copied) << "the game did not read the save again";
    playFor(std::chrono::milliseconds(2500));
    EXPECT_TRUE(fileBytes(kept) == put) << "the file put there is not kept as it was";
    EXPECT_EQ(readWithJournal(file), session);
    fs::remove(backup);
}

// A save editor's commit that lands after the game's look and before its own commit takes the write lock is
// seen inside the game's write transaction: the edited save is kept beside, never laid over with the game's
// change. It lands just after the look's last read of the save (its header, through the game's own
// connection), or at the last moment before the write: as the game's connection next ends a read of the save
// or takes its write lock, whichever comes first, so that a read of the game's between the look and the write
// transaction would have missed it.
TEST_F(SaveLook, AnEditorsCommitJustBeforeTheGamesOwnIsKeptBeside) {
    const struct {
        const char* what;
        bool lastMoment;
    } moments[] = {
        {"just after the look's last read", false},
        {"at the last moment before the write takes its lock", true},
    };
    for (const auto& m : moments) {
        SCOPED_TRACE(m.what);
        FaultyDisk disk;
        startSession();
        bool edited = false;
        auto edit = [&] {
            RawDatabase(file).exec("UPDATE entries SET value=99999 WHERE key='CoinValue'");
            edited = true;
        };
        disk.afterNextRead("progress.db", [&] {
            if (m.lastMoment)
                disk.beforeNextReadEndOrWriteLock("progress.db", edit);
            else
                edit();
        });
        h.store().setInt("Kills", 7);
        h.step();
        ASSERT_TRUE(edited);
        playFor(std::chrono::milliseconds(1500));
        ASSERT_TRUE(fs::exists(kept));
        EXPECT_EQ(readWithJournal(kept)["CoinValue"], "99999");
        Entries held = session;
        held["Kills"] = "7";
        EXPECT_EQ(readWithJournal(file), held);
    }
}

// Another program's save moved into the save's place in a file its own mode keeps from being read (as another
// user than root sees it): a look that cannot read it is no evidence that it is the game's. Nothing is
// written over it; once it can be read, it is kept beside and the game's save written. The same bytes written
// over the game's own file in place are read through the game's own connection, which the mode does not bind:
// kept beside at once.
TEST(SaveLookUnreadable, AnothersBytesThatCannotBeReadAreNeverTakenForTheGamesOwn) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root reads whatever the mode says: the case is played as a user that the mode binds.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(inPlace ? "written in place" : "moved in");
            Harness h({.startGame = false});
            h.run(Scene::create());
            const fs::path file = h.saveFolder() / "progress.db",
                           kept = h.saveFolder() / "progress.db.replaced-1";
            h.store().setInt("CoinValue", 2371);
            h.step(126);
            const fs::path edited = h.saveFolder().string() + "-edited.db";
            fs::copy_file(file, edited);
            RawDatabase(edited).exec(
                "UPDATE entries SET value=99999 WHERE key='CoinValue'; INSERT INTO entries VALUES ('Note', "
                "'an editor was here')");
            if (inPlace) {
                copyInPlace(edited, file);
                fs::remove(edited);
                ASSERT_EQ(::chmod(file.c_str(), 0200), 0);
            } else {
                ASSERT_EQ(::chmod(edited.c_str(), 0200), 0);
                fs::rename(edited, file);
            }
            h.store().setInt("Kills", 7);
            h.step(400);
            EXPECT_EQ(fs::exists(kept), inPlace);
            ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
            if (!inPlace) {
                EXPECT_NE(fileBytes(file).find("an editor was here"), std::string::npos)
                    << "written over the file put there";
                h.step(400);
                EXPECT_TRUE(fs::exists(kept));
            }
            ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);  // kept exactly as found, its mode too
            EXPECT_EQ(readWithJournal(kept)["CoinValue"], "99999");
            EXPECT_EQ(readWithJournal(file)["CoinValue"], "2371");
            EXPECT_EQ(readWithJournal(file)["Kills"], "7");
        }
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: cannot play as another user";
}
