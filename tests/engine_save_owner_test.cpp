// What the game keeps of SQLite's own rules on its save while it runs: it holds its locks on the file for
// the whole session, so that another program's reader never takes the game's journal for its own; it puts
// its journal's commits only into a file it knows to be its own; and a folder it cannot reach is a message,
// never a crash.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <thread>

#include "engine/layer.hpp"
#include "engine/platform_services.hpp"
#include "harness/faulty_disk.hpp"
#include "harness/harness.hpp"
#include "harness/other_programs.hpp"
#include "harness/save_session.hpp"
#include "save/save_keeper.hpp"
#include "save/store.hpp"

using namespace eng;
namespace fs = std::filesystem;

extern char** environ;

namespace {

// Whether this process holds a lock on the file, as another process asks the kernel: the first lock that a
// write lock on the whole file would meet, and whose it is. (Asked here, a descriptor of the save opened and
// closed would drop the very locks it asks about; the kernel's list in /proc/locks can skip a line while
// other processes lock and unlock.)
bool holdsLockOn(const fs::path& file) {
    const pid_t game = getpid();
    const pid_t child = fork();
    if (child == 0) {
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool held =
            fd >= 0 && fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK && lock.l_pid == game;
        _exit(held ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Another program's reader in a process of its own: opens the save, counts its entries, closes it.
void readInAnotherProgram(const fs::path& file) {
    std::string path = file.string(), sql = "SELECT count(*) FROM entries";
    char* argv[] = {const_cast<char*>(QF_OTHER_PROGRAM), path.data(), sql.data(), nullptr};
    pid_t other = -1;
    ASSERT_EQ(posix_spawn(&other, QF_OTHER_PROGRAM, nullptr, nullptr, argv, environ), 0);
    int status = -1;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_EQ(status, 0);
}

// As cp puts a file over another: into the same file, cut to the new length.
void copyInPlace(const fs::path& from, const fs::path& to) {
    const std::string content = fileBytes(from);
    std::ofstream(to, std::ios::binary | std::ios::trunc) << content;
}

struct SaveOwner : SaveSession {};

// From the first look on, and after its journal's emptying into the file, the game still holds its lock on
// the save, so a reader that opens and closes it in another program leaves the game's journal and its
// index where they are, and the game's later commits in them.
TEST_F(SaveOwner, TheGameHoldsItsLockOnTheSaveForTheWholeSession) {
    const struct {
        const char* what;
        int restMs;
    } moments[] = {{"after the first looks, a purchase in the journal", 1100}, {"at rest", 2500}};
    for (const auto& m : moments) {
        SCOPED_TRACE(m.what);
        startSession();
        playFor(std::chrono::milliseconds(m.restMs));
        EXPECT_TRUE(holdsLockOn(file)) << "the game's process holds no lock on its save";
        readInAnotherProgram(file);
        EXPECT_TRUE(fs::exists(file.string() + "-wal")) << "the reader deleted the game's journal";
        EXPECT_TRUE(fs::exists(file.string() + "-shm")) << "the reader deleted the game's index";
        h.store().setInt("Kills", 7);
        h.step();
        Entries held = session;
        held["Kills"] = "7";
        EXPECT_EQ(readWithJournal(file), held);
    }
}

// A file copied over the save in place while the look cannot read it (no room for its copy) is not known
// to be the game's: nothing of the game's journal goes into it, at a flush, at the quit or at the close, and
// the journal does not stay beside it for the next start to read into it. The file at the save's name is
// the backup exactly, and the player is told the real cause, never that another program holds the save.
TEST_F(SaveOwner, NothingOfTheGamesJournalGoesIntoAFileItDoesNotKnowForItsOwn) {
    const fs::path backup = folder.string() + "-backup.db";
    const struct {
        const char* what;
        bool changeBeforeQuit;  // the music turned off just before: a change told as not saved
        bool flushFirst;        // the sound button's flush comes before the quit
    } cases[] = {
        {"the quit", false, false},
        {"a change just before the quit", true, false},
        {"a flush, then the quit", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(backup);
        makeBackup(backup, false);
        const std::string put = fileBytes(backup);
        startSession();  // the purchase is in the game's journal
        // Where the look copies the files to read them: blocked, as on a full disk.
        fs::create_directories(folder / "progress.db.look" / "in the way");
        copyInPlace(backup, file);
        const size_t before = h.messages().size();
        playFor(std::chrono::milliseconds(1200));
        if (c.changeBeforeQuit) {
            h.store().setInt("SoundOn", 0);
            h.step();
        }
        if (c.flushFirst) {
            h.store().flush();
            h.step();
        }
        Store::get().saveBeforeQuit();
        Store::get().close();
        EXPECT_TRUE(fileBytes(file) == put) << "the file put there was written into";
        EXPECT_FALSE(fs::exists(file.string() + "-wal")) << "the game's journal stays beside another's file";
        EXPECT_EQ(readWithJournal(file), (Entries{{"CoinValue", "100"}}));
        const std::string told = messagesText(before);
        EXPECT_EQ(told.find("another program holds"), std::string::npos) << told;
        if (c.changeBeforeQuit) {
            EXPECT_NE(told.find("Cannot save"), std::string::npos) << told;
        }
        fs::remove_all(folder / "progress.db.look");
    }
    fs::remove(backup);
}

}  // namespace

// A save folder that the player cannot enter (as a user other than root sees it; root enters any): the game
// starts, plays on and says that it cannot save and why. Nothing in the save or the star file ends it.
TEST(SaveFolderUnreachable, TheGamePlaysOnAndSaysItCannotSave) {
    for (const mode_t mode : {0600, 0000}) {
        SCOPED_TRACE(mode);
        playAsOrdinaryUser([mode](const fs::path& folder) {
            ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
            Harness h({.saveFolder = folder});
            h.seconds(2);
            h.store().setInt("CoinValue", 5);
            h.seconds(1);
            EXPECT_EQ(h.store().getInt("CoinValue"), 5);
            EXPECT_FALSE(h.store().canSave());
            ASSERT_FALSE(h.messages().empty());
            EXPECT_EQ(h.messages().front().title, "Cannot save");
            EXPECT_NE(h.messages().front().text.find("Permission denied"), std::string::npos)
                << h.messages().front().text;
            ::chmod(folder.c_str(), 0700);
        });
    }
}

namespace {

struct SaveRounds : SaveSession {
    // The session at rest, then Kills 7 written, whose write meets a save editor's commit and the edited file
    // taken away (editAndTakeAwayAtTheNextWrite). The number of messages shown before it.
    size_t changeThatMeetsAnEditTakenAway(FaultyDisk& disk, bool& takenAway);
    // At rest, the session in the file, whose times are well past the game's last write into it and which was
    // looked at again since: its stamp is trusted, and a look reads no more of the file than its header.
    void restTrusted() {
        playFor(std::chrono::milliseconds(2500));
        waitPastTheChangeOf(file);
        playFor(std::chrono::milliseconds(1100));
    }
};

// A journal deleted while the file could not be told for the game's own (its bytes could not be read just
// then): what the journal held is written again from what the game holds, never given up for the file's
// older entries.
TEST_F(SaveRounds, ADeletedJournalLosesNothingWhereTheFileCannotBeTold) {
    FaultyDisk disk;
    startSession();
    restTrusted();
    h.store().setInt("CoinValue", 2000);  // in the journal only
    h.step();
    fs::remove(file.string() + "-wal");
    // The look's read of the file, and the close's two (whose it is, and whether the journal may go into it):
    // the file cannot be told, and nothing of the deleted journal goes into it.
    disk.failReadsOf("progress.db", 3);
    playFor(std::chrono::milliseconds(1200));
    EXPECT_EQ(h.store().getInt("CoinValue"), 2000) << "the file's older entry taken over the game's";
    Store::get().close();
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "2000");
}

// Another program's file moved into the save's place while the look cannot read it (no room for its copy):
// the game's journal leaves the name at once, so that a start after a kill never reads it into that file.
TEST_F(SaveRounds, TheGamesJournalNeverStaysBesideAFileThatCannotBeReadAndIsNotTheGames) {
    FaultyDisk disk;
    startSession();  // the purchase in the game's journal
    const fs::path other = folder.string() + "-other.db";
    fs::remove(other);
    makeBackup(other, false);
    const std::string put = fileBytes(other);
    fs::rename(other, file);
    disk.failReads("progress.db.look", 1000);
    playFor(std::chrono::milliseconds(1200));
    EXPECT_FALSE(fs::exists(file.string() + "-wal")) << "the game's journal beside another's file";
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(h.store().getInt("CoinValue"), 2371);
    disk.failReads("", 0);
    playFor(
        std::chrono::milliseconds(6000));  // the next try, once it can be read: kept beside, the save written
    EXPECT_TRUE(fileBytes(kept) == put);
    EXPECT_EQ(readWithJournal(file), session);
}

// Another program's rollback journal put beside the game's file, while the look cannot read them (no room for
// its copies): nothing of the game's journal goes into the file at the flush or at the quit, since the next
// start would play that journal back over it; and the game's journal stays at its name, with the commits that
// the next start reads.
TEST_F(SaveRounds, NothingOfTheGamesJournalGoesIntoAFileBesideAnothersRollbackJournal) {
    startSession();  // the purchase in the game's journal
    const std::string before = fileBytes(file);
    std::ofstream(file.string() + "-journal", std::ios::binary) << "another program's rollback journal";
    fs::create_directories(folder / "progress.db.look" / "in the way");
    playFor(std::chrono::milliseconds(1200));
    h.store().flush();
    h.step();
    Store::get().saveBeforeQuit();
    Store::get().close();
    EXPECT_TRUE(fileBytes(file) == before) << "the game's journal went into the file";
    EXPECT_EQ(readWithJournal(file), session) << "the game's journal was taken from beside its file";
    fs::remove_all(folder / "progress.db.look");
}

// A failure told to the player that later cleared is not the last word: the next one is told again, at quit
// too, where the latest progress would otherwise be lost without a word.
TEST_F(SaveRounds, AFailureAfterOneThatClearedIsToldAgainAtQuit) {
    FaultyDisk disk;
    startSession();
    disk.failWrites();
    h.store().setInt("CoinValue", 110);
    h.step();
    ASSERT_NE(messagesText(0).find("Cannot save"), std::string::npos);
    disk.healWrites();
    playFor(std::chrono::milliseconds(6000));  // the next try, five seconds on
    ASSERT_EQ(RawDatabase(file).value("CoinValue"), "110");
    WriteLock holder(file);
    h.store().setInt("CoinValue", 150);
    h.step();
    const size_t before = h.messages().size();
    EXPECT_FALSE(Store::get().saveBeforeQuit());
    EXPECT_NE(messagesText(before).find("another program holds the save file"), std::string::npos)
        << messagesText(before);
}

// The game's own file, whose bytes cannot be read at the close: it cannot be told for the game's, so nothing
// of the journal goes into it, and the journal stays at its name with the purchase, for the next start to
// read.
TEST_F(SaveRounds, TheJournalStaysBesideAFileThatCannotBeToldAtTheClose) {
    FaultyDisk disk;
    startSession();  // the purchase in the game's journal
    const std::string before = fileBytes(file);
    disk.failReadsOf("progress.db", 1 << 20);
    Store::get().close();
    disk.failReadsOf("", 0);
    EXPECT_TRUE(fileBytes(file) == before) << "the game's journal went into the file";
    EXPECT_EQ(readWithJournal(file), session) << "the game's journal was taken from its name";
}

// Another program's backup copied over the save in place, which the game's connection still has open, and
// whose bytes cannot be read through the connection: it cannot be told for the game's own or another's, and
// nothing of the game's journal goes into it at the close. It stays exactly as the backup was put there.
TEST_F(SaveRounds, NothingOfTheGamesJournalGoesIntoAFileThatCannotBeTold) {
    FaultyDisk disk;
    const fs::path backup = folder.string() + "-backup.db";
    fs::remove(backup);
    makeBackup(backup, false);
    const std::string put = fileBytes(backup);
    startSession();  // the purchase in the game's journal
    copyInPlace(backup, file);
    disk.failReadsOf("progress.db", 1 << 20);
    testing::internal::CaptureStderr();
    Store::get().close();
    testing::internal::GetCapturedStderr();
    disk.failReadsOf("", 0);
    EXPECT_TRUE(fileBytes(file) == put) << "the game's journal went into the file put there";
    fs::remove(backup);
}

// The same where the file's name cannot be looked at (the save's folder moved away, and a plain file put at
// the folder's name), just as the journal, grown large, is due to be emptied in play, between two looks: the
// game's connection still has the file open, and nothing of its journal goes into it. (At the close SQLite
// itself puts nothing of the journal into a file moved from its name.)
TEST_F(SaveRounds, NothingOfAJournalGrownLargeGoesIntoAFileWhoseNameCannotBeLookedAt) {
    const fs::path backup = folder.string() + "-backup.db", away = folder.string() + "-away";
    fs::remove(backup);
    makeBackup(backup, false);
    const std::string put = fileBytes(backup);
    startSession();
    // A step that grows the journal large empties it into the file at once; a commit waited for a step later
    // grows it large again, too soon after that emptying for another, and looks at the files.
    h.store().setString("Notes", std::string(4'200'000, 'a'));
    h.step();
    ASSERT_EQ(fs::file_size(file.string() + "-wal"), 0u) << "the journal grown large was not emptied";
    h.step();
    h.store().setString("Notes", std::string(4'200'000, 'b'));
    ASSERT_TRUE(Store::get().commitNow());
    copyInPlace(backup, file);
    fs::rename(folder, away);
    std::ofstream(folder) << "not a folder";
    // A step a second after the first emptying, before the next look is due: the next emptying is due.
    h.saveClock().advance(std::chrono::milliseconds(970));
    h.step();
    testing::internal::CaptureStderr();
    Store::get().close();
    testing::internal::GetCapturedStderr();
    fs::remove(folder);
    fs::rename(away, folder);
    EXPECT_TRUE(fileBytes(file) == put) << "the game's journal went into the file put there";
    fs::remove(backup);
}

// A read of the game's open save through its connection that fails is no evidence of anything: what the
// failed read left is not taken for the file's bytes (so the game's own file for another's), nor is the file
// read anew by name, which would drop the game's locks on it, so that another program's reader would take the
// game's journal for its own and delete it. The save's mode set, its one read failing; or the save touched,
// the look's read and that of its copy failing.
TEST_F(SaveRounds, AReadOfTheOpenSaveThatFailsIsNoEvidenceAndKeepsTheGamesLocks) {
    FaultyDisk disk;
    const struct {
        const char* what;
        std::function<void()> change;
        int failing;
    } cases[] = {
        {"its mode set", [&] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); }, 1},
        {"touched", [&] { ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), nullptr, 0), 0); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startSession();  // the purchase in the game's journal
        const size_t before = h.messages().size();
        c.change();
        disk.failReadsOf("progress.db", c.failing);
        playFor(std::chrono::milliseconds(1200));
        disk.failReadsOf("", 0);
        EXPECT_EQ(keptFiles(), std::vector<std::string>{"progress.db.lock"});
        EXPECT_EQ(messagesText(before), "");
        EXPECT_TRUE(holdsLockOn(file)) << "the game's process holds no lock on its save";
        readInAnotherProgram(file);
        h.store().setInt("Kills", 7);
        playFor(std::chrono::milliseconds(5100));  // the next try after a look that could not read
        Entries held = session;
        held["Kills"] = "7";
        EXPECT_EQ(readWithJournal(file), held);
    }
}

// Something that the save's work did not foresee, thrown on the save's thread, never ends the game: no memory
// for it, or an error of no kind it knows, in a round's commit, in the journal's emptying into the file at
// rest, or in the last round as the game closes. What waits to be saved meanwhile is told as not saved, and
// the next try saves it. Thrown from a read of the save that the keeper makes itself, beside SQLite.
TEST_F(SaveRounds, AnErrorThrownInTheSavesWorkNeverEndsTheGame) {
    FaultyDisk disk;
    enum class When { Commit, Emptying, Close };
    const struct {
        const char* what;
        When when;
        std::function<void()> fail;
        std::string told;  // the failure's words, as the player is told them; none where nothing waits
    } cases[] = {
        {"no memory in a commit", When::Commit, [] { throw std::bad_alloc(); }, "(std::bad_alloc)"},
        {"an error of no standard kind in a commit", When::Commit, [] { throw 7; }, "(an unknown error)"},
        {"no memory as the journal is emptied at rest", When::Emptying, [] { throw std::bad_alloc(); },
         "(std::bad_alloc)"},
        {"no memory in the last round, at the close", When::Close, [] { throw std::bad_alloc(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startSession();
        const size_t before = h.messages().size();
        Entries held = session;
        if (c.when == When::Commit) {
            // The commit's first read of the save, its look at the file.
            disk.afterNextRead("progress.db", c.fail);
            h.store().setInt("Kills", 7);
            h.step();
            held["Kills"] = "7";
        } else {
            // The emptying's first read of the save after it has cut the journal: its look at what it left.
            disk.afterNextTruncate("progress.db-wal", [&] { disk.afterNextRead("progress.db", c.fail); });
        }
        if (c.when == When::Close) {
            Store::get().close();
            Store::get().open(folder);
        } else {
            playFor(std::chrono::milliseconds(2500));
        }
        const std::string told = messagesText(before);
        if (c.told.empty()) {
            EXPECT_EQ(told, "");
        } else {
            EXPECT_NE(told.find("Cannot save: Your progress cannot be saved " + c.told), std::string::npos)
                << told;
        }
        playFor(std::chrono::milliseconds(5100));  // the next try
        EXPECT_EQ(readWithJournal(file), held);
        EXPECT_EQ(h.store().getInt("CoinValue"), 2371);
    }
}

// Arms the disk so that the game's next write meets a save editor's commit, made just after the game's look
// at the save (its read of the save's header, where the stamp is trusted), and the edited file is taken away
// from the save's name as the game reads its copy of it to keep it beside: another program's doing
// throughout. `done` once it is taken away.
void editAndTakeAwayAtTheNextWrite(FaultyDisk& disk, const fs::path& file, bool& done) {
    disk.afterNextRead("progress.db", [&disk, file, &done] {
        RawDatabase(file).exec("UPDATE entries SET value=99999 WHERE key='CoinValue'");
        disk.afterNextRead("progress.db.look", [file, &done] {
            fs::remove(file);
            done = true;
        });
    });
}

size_t SaveRounds::changeThatMeetsAnEditTakenAway(FaultyDisk& disk, bool& takenAway) {
    startSession();
    restTrusted();
    const size_t before = h.messages().size();
    editAndTakeAwayAtTheNextWrite(disk, file, takenAway);
    h.store().setInt("Kills", 7);
    return before;
}

// After a failed write that is not another program's doing (a disk that takes no write) the next try comes
// five seconds on, and nothing is tried before it: the change waits, though the disk takes writes again at
// once, and is in the save from that try on.
TEST_F(SaveRounds, AfterTheDiskFailsAWriteTheNextTryComesFiveSecondsOnAndNotBefore) {
    FaultyDisk disk;
    startSession();
    disk.failWrites();
    h.store().setInt("Kills", 7);
    h.step();
    disk.healWrites();
    ASSERT_NE(messagesText(0).find("Cannot save"), std::string::npos);
    h.step(298);  // 4.97 s on
    EXPECT_EQ(RawDatabase(file).value("Kills"), "-") << "tried again before five seconds";
    h.step(2);  // 5.00 s on
    EXPECT_EQ(RawDatabase(file).value("Kills"), "7");
}

// A commit whose write into the game's own journal the disk cuts short (a frame half written on a disk full
// for a moment) leaves both files the game's own: the next try, five seconds on, commits into the same
// journal of the same file, and nothing is written afresh in the save's place as if another program had
// changed it.
TEST_F(SaveRounds, ACommitThatTheDiskCutsShortInTheJournalLeavesTheFilesTheGamesOwn) {
    FaultyDisk disk;
    startSession();
    restTrusted();
    auto inode = [this] {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t before = inode();
    disk.failWritesOf("-wal", 1, true);
    h.store().setInt("Kills", 7);
    h.step();
    ASSERT_EQ(disk.writesFailedOf(), 1);
    playFor(std::chrono::milliseconds(6000));
    EXPECT_EQ(RawDatabase(file).value("Kills"), "7");
    EXPECT_EQ(inode(), before) << "the save was written afresh, as if another program had changed it";
    EXPECT_EQ(keptFiles(), std::vector<std::string>{"progress.db.lock"});
}

// After another program's change fails the game's write (an editor's commit just before it, the edited file
// then taken away as the game keeps it beside), the next try comes a tenth of a second on, not before, and
// the player is not told that the save cannot be made: the game's save is at its name again then, with the
// change.
TEST_F(SaveRounds, AfterAnotherProgramsChangeTheNextTryComesATenthOfASecondOnUntold) {
    FaultyDisk disk;
    bool takenAway = false;
    const size_t before = changeThatMeetsAnEditTakenAway(disk, takenAway);
    h.step();
    ASSERT_TRUE(takenAway);
    h.step(5);  // 83 ms on
    EXPECT_FALSE(fs::exists(file)) << "tried again before a tenth of a second";
    h.step(2);  // 117 ms on
    ASSERT_TRUE(fs::exists(file)) << "not tried again a tenth of a second on";
    Entries held = session;
    held["Kills"] = "7";
    EXPECT_EQ(readWithJournal(file), held);
    EXPECT_EQ(messagesText(before), "");
}

// At quit, "another program holds the save" is said only of a file held: the quit's commit that fails for
// another program's change (an editor's commit just before it, the edited file then taken away) says what
// happened, and the host's try while the message shows saves it.
TEST_F(SaveRounds, AtQuitAnotherProgramHoldingTheSaveIsSaidOnlyOfAHeldFile) {
    FaultyDisk disk;
    bool takenAway = false;
    const size_t before = changeThatMeetsAnEditTakenAway(disk, takenAway);
    EXPECT_FALSE(Store::get().saveBeforeQuit());
    ASSERT_TRUE(takenAway);
    const std::string told = messagesText(before);
    EXPECT_EQ(told.find("another program holds"), std::string::npos) << told;
    EXPECT_NE(told.find("(the file put in the save's place was taken away again)"), std::string::npos)
        << told;
    EXPECT_TRUE(Store::get().commitNow());
    Entries held = session;
    held["Kills"] = "7";
    EXPECT_EQ(readWithJournal(file), held);
}

// A commit that the game waits for (commitNow) is done, and the game goes on, before the journal's emptying
// into the file that comes after it in the same round: the game never waits for the disk to take that.
TEST_F(SaveRounds, ACommitWaitedForIsDoneBeforeTheJournalIsEmptiedAfterIt) {
    FaultyDisk disk;
    startSession();                         // the purchase in the game's journal
    ASSERT_TRUE(Store::get().commitNow());  // on the disk: the next one has nothing of its own to sync
    Store::get().settle();                  // its round done before the clock moves on
    h.saveClock().advance(std::chrono::milliseconds(1100));  // the emptying due after the next look
    disk.holdSyncs();
    std::atomic<bool> done{false};
    std::thread game([&] {
        EXPECT_TRUE(Store::get().commitNow());
        done = true;
    });
    EXPECT_TRUE(eventually([&] { return done && disk.syncsWaiting() == 1; }))
        << "the commit was not done while the emptying after it waited for the disk";
    disk.letSyncsGo();
    game.join();
    Store::get().settle();
    EXPECT_EQ(fs::file_size(file.string() + "-wal"), 0u);
    EXPECT_EQ(RawDatabase(file).entries(), session);
}

// A commit that the game asks to wait for while the save's thread is in a round is not kept waiting by the
// journal's emptying that this round would end with: the emptying comes after it, in its own round. Here the
// round opens a save that another program held from the start and that turned out to be of another shape,
// kept aside (the player is told) and written afresh with a journal grown large, whose emptying is then due
// at once; the commit is asked just after the player was told, which the game's thread shows as it asks.
TEST_F(SaveRounds, NoEmptyingComesBeforeACommitWaitedForThatWasAskedMeanwhile) {
    FaultyDisk disk;
    emptyFolder();
    RawDatabase(file).exec(
        "CREATE TABLE stored(k, v); INSERT INTO stored VALUES ('CoinValue', 250); "
        "CREATE VIEW entries AS SELECT k AS key, v AS value FROM stored");
    auto holder = std::make_unique<WriteLock>(file);
    testing::internal::CaptureStderr();
    Store::get().open(folder);
    h.store().setString("Notes", std::string(4'200'000, 'a'));  // a journal grown large, once written
    h.step();
    holder.reset();
    // What the game's thread shows, on whichever thread asks for it; through the host again afterwards.
    std::mutex shownLock;
    std::condition_variable shownChanged;
    std::vector<std::string> shown;
    struct ThroughTheHostAgain {
        ~ThroughTheHostAgain() { Store::setMessages(messageBox, withdrawMessageBox); }
    } throughTheHostAgain;
    Store::setMessages(
        [&](const std::string& text, const std::string& title) {
            std::lock_guard<std::mutex> hold(shownLock);
            shown.push_back(title + ": " + text);
            shownChanged.notify_all();
        },
        {});
    std::atomic<bool> stepped{false}, asked{false}, waited{false};
    std::thread waiting;
    // As the fresh save is written, before the player is told: the game's step has been handed over. As the
    // fresh save is opened, after the player was told: the commit waited for is asked, and shows the message.
    disk.afterNextRead("progress.db.fresh", [&] {
        while (!stepped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        disk.afterNextRead("progress.db", [&] {
            waiting = std::thread([&] {
                EXPECT_TRUE(Store::get().commitNow());
                waited = true;
            });
            std::unique_lock<std::mutex> hold(shownLock);
            asked = shownChanged.wait_for(hold, std::chrono::seconds(30), [&] { return !shown.empty(); });
        });
    });
    h.waitForSave(false);
    h.step(6);  // the next try, a tenth of a second on
    stepped = true;
    EXPECT_TRUE(eventually([&] { return bool(waited); }));
    if (waiting.joinable()) waiting.join();
    h.waitForSave(true);
    Store::get().settle();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(asked) << "the player was not told of the save kept aside";
    const std::vector<std::string> changes = disk.changes();
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), "truncate progress.db-wal")
        << "the journal was emptied before the commit waited for, which then synced it again";
    EXPECT_EQ(RawDatabase(file).value("CoinValue"), "250");
    EXPECT_EQ(fs::file_size(file.string() + "-wal"), 0u);
}

}  // namespace

// After a failed write the save's thread sleeps until the next try: nothing it could do is due before then,
// so it never wakes round after round while another program holds the save or the disk is full.
TEST(SaveKeeperRounds, AfterAFailureNothingIsDueBeforeTheNextTry) {
    char pattern[] = "/tmp/quenderfall-rounds-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const fs::path folder = pattern;
    {
        MovedClock clock;
        SaveKeeper keeper(
            folder, {[](const std::string&, const std::string&, bool) {}, [](const Entries&) {}}, clock);
        Entries values;
        ASSERT_TRUE(keeper.open(values));
        keeper.take({{"CoinValue", int64_t(1)}});
        ASSERT_TRUE(keeper.commit(false));
        WriteLock holder(folder / "progress.db");
        clock.advance(std::chrono::seconds(2));
        keeper.take({{"CoinValue", int64_t(2)}});
        EXPECT_FALSE(keeper.commit(false));
        EXPECT_GT(keeper.nextDue(), clock.now()) << "due at once: the save's thread would spin";
        clock.advance(std::chrono::milliseconds(50));
        EXPECT_FALSE(keeper.commit(false));  // too soon to try again
        EXPECT_GT(keeper.nextDue(), clock.now());
    }
    fs::remove_all(folder);
}
