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

#include <ctime>
#include <fstream>
#include <thread>

#include "engine/layer.hpp"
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

struct SaveRounds : SaveSession {};

// A journal deleted while the file could not be told for the game's own (its bytes could not be read just
// then): what the journal held is written again from what the game holds, never given up for the file's
// older entries.
TEST_F(SaveRounds, ADeletedJournalLosesNothingWhereTheFileCannotBeTold) {
    FaultyDisk disk;
    startSession();
    playFor(std::chrono::milliseconds(2500));  // at rest: the session in the file
    // The file's times well past the emptying's write, and looked at again since: trusted.
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    for (timespec now{};
         clock_gettime(CLOCK_REALTIME, &now) == 0 &&
         (now.tv_sec - st.st_ctim.tv_sec) * 1'000'000'000 + now.tv_nsec - st.st_ctim.tv_nsec < 50'000'000;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    playFor(std::chrono::milliseconds(1100));
    h.store().setInt("CoinValue", 2000);  // in the journal only
    h.step();
    fs::remove(file.string() + "-wal");
    disk.failReads("progress.db", 2);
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
// start would play that journal back over it.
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

}  // namespace

// After a failed write the save's thread sleeps until the next try: nothing it could do is due before then,
// so it never wakes round after round while another program holds the save or the disk is full.
TEST(SaveKeeperRounds, AfterAFailureNothingIsDueBeforeTheNextTry) {
    char pattern[] = "/tmp/quenderfall-rounds-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern));
    const fs::path folder = pattern;
    {
        MovedClock clock;
        SaveKeeper keeper(folder, {[](const std::string&, const std::string&) {}, [](const Entries&) {}},
                          clock);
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
