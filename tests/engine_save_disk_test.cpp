// The disk the save's connection goes through: the files it knows are those the connection's opens made,
// whatever is put at their names; what it reads of them it reads through the connection's own files; what
// the game wrote is known exactly or not at all; and as a layer it hands every call to the disk below as it
// is.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "harness/faulty_disk.hpp"
#include "harness/save_session.hpp"
#include "save/disk_layer.hpp"
#include "save/save_disk.hpp"
#include "save/save_stamp.hpp"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Whether what was read is the file's bytes, told without printing them.
::testing::AssertionResult sameBytes(const std::optional<std::string>& read, const std::string& file) {
    if (!read) return ::testing::AssertionFailure() << "nothing read";
    if (*read == file) return ::testing::AssertionSuccess() << "the same " << file.size() << " bytes";
    return ::testing::AssertionFailure()
           << read->size() << " bytes read, other than the file's " << file.size();
}

// A disk of the test's own over the default one, in its place for its life: it runs a hook just after each
// file it opens, fails the writes, the truncates, the reads or an open that the disk below made, where asked,
// and counts the files the disk below opened and those it closed.
class OverDisk final : public DiskLayer {
  public:
    OverDisk() { registerOver(sqlite3_vfs_find(nullptr), "over-disk", true); }
    ~OverDisk() override {
        sqlite3_vfs* under = below();
        unregister();
        sqlite3_vfs_register(under, 1);
    }
    std::function<void(const std::string& name)> afterOpen;
    // The writes fail as on a full disk: at once, or once the first half of their bytes is on it.
    enum class Writes { Pass, Fail, FailHalfway } failWrites = Writes::Pass;
    bool failTruncates = false;
    int failReads = 0;  // the next so many reads fail
    // Runs just before a write or a truncate that is to fail, given the bytes that it may change.
    std::function<void(sqlite3_int64 from, sqlite3_int64 to)> beforeFailure;
    std::string failOpenOf;  // the name whose open fails once the disk below has opened it
    int opened = 0, closed = 0;

  private:
    int open(File* f, int flags, int* out) override {
        const int rc = DiskLayer::open(f, flags, out);
        if (rc != SQLITE_OK || !f->name) return rc;
        ++opened;
        if (f->name == failOpenOf) return SQLITE_CANTOPEN;
        if (afterOpen) afterOpen(f->name);
        return rc;
    }
    int close(File* f) override {
        ++closed;
        return DiskLayer::close(f);
    }
    int read(File* f, void* bytes, int n, sqlite3_int64 at) override {
        if (failReads > 0 && --failReads >= 0) return SQLITE_IOERR_READ;
        return DiskLayer::read(f, bytes, n, at);
    }
    int write(File* f, const void* bytes, int n, sqlite3_int64 at) override {
        if (failWrites == Writes::Pass || !(f->flags & SQLITE_OPEN_MAIN_DB))
            return DiskLayer::write(f, bytes, n, at);
        if (beforeFailure) beforeFailure(at, at + n);
        if (failWrites == Writes::FailHalfway) DiskLayer::write(f, bytes, n / 2, at);
        return SQLITE_FULL;
    }
    int truncate(File* f, sqlite3_int64 size) override {
        if (!failTruncates) return DiskLayer::truncate(f, size);
        sqlite3_int64 now = 0;
        DiskLayer::fileSize(f, &now);
        if (beforeFailure) beforeFailure(std::min(now, size), std::max(now, size));
        return SQLITE_IOERR_TRUNCATE;
    }
};

// Another disk as the default one for the scope's life.
struct DefaultDisk {
    sqlite3_vfs* before = sqlite3_vfs_find(nullptr);
    explicit DefaultDisk(sqlite3_vfs* vfs) { sqlite3_vfs_register(vfs, 1); }
    ~DefaultDisk() { sqlite3_vfs_register(before, 1); }
};

struct SaveDiskTest : ::testing::Test {
    fs::path folder, save;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quenderfall-disk-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        folder = pattern;
        save = folder / "progress.db";
    }
    void TearDown() override { fs::remove_all(folder); }
    // The folder empty again, for the next case.
    void emptyFolder() {
        for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    }

    sqlite3* openThrough(SaveDisk& disk) {
        sqlite3* db = nullptr;
        const int rc =
            sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, disk.name());
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db);
        return db;
    }
    static void exec(sqlite3* db, const char* sql) {
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sql << ": " << sqlite3_errmsg(db);
    }
    static int checkpoint(sqlite3* db) {
        return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    FileStamp at(const std::string& name) const { return FileStamp::of(folder / name); }
};

// What the game wrote is the save's bytes, as its writes and truncates leave them. One of them that the disk
// fails (a full disk) leaves the file the game's own: what the disk left is known, read back, and the next
// emptying goes on from it. Only where the file then shows a change that was not the game's (another
// program's byte, outside what the failed call may change), or cannot be read back, is what it holds not
// known.
TEST_F(SaveDiskTest, WrittenIsTheSavesBytesAsItsWritesLeaveThemFailedOnesIncluded) {
    enum class Fault { Write, HalfWrite, Truncate };
    const struct {
        const char* what;
        Fault fault;
        bool othersChange, unreadable;
    } cases[] = {
        {"a write of the save fails", Fault::Write, false, false},
        {"a write of the save fails halfway", Fault::HalfWrite, false, false},
        {"a truncate of the save fails", Fault::Truncate, false, false},
        {"a write fails just after another program changed the file", Fault::Write, true, false},
        {"a truncate fails just after another program changed the file", Fault::Truncate, true, false},
        {"a write fails and the file cannot be read back", Fault::HalfWrite, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        emptyFolder();
        OverDisk over;
        SaveDisk disk;
        sqlite3* db = openThrough(disk);
        exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(v)");
        exec(db, "INSERT INTO t SELECT randomblob(9000) FROM (SELECT 1 UNION SELECT 2 UNION SELECT 3)");
        ASSERT_EQ(checkpoint(db), SQLITE_OK);
        EXPECT_TRUE(sameBytes(disk.written(), fileBytes(save)));
        exec(db, "INSERT INTO t VALUES (randomblob(9000))");
        over.beforeFailure = [&](sqlite3_int64 from, sqlite3_int64) {
            if (c.othersChange) {
                // The other program's byte is the inverse of the one there: a fixed one would already be
                // there now and then, among the rows' random bytes, and change nothing.
                const int fd = ::open(save.c_str(), O_RDWR);
                ASSERT_GE(fd, 0);
                const sqlite3_int64 at = from > 0 ? 0 : fs::file_size(save) - 1;
                unsigned char byte = 0;
                ASSERT_EQ(::pread(fd, &byte, 1, at), 1);
                byte = static_cast<unsigned char>(~byte);
                ASSERT_EQ(::pwrite(fd, &byte, 1, at), 1);
                ::close(fd);
            }
            if (c.unreadable) over.failReads = 1;
            over.beforeFailure = nullptr;
        };
        if (c.fault == Fault::Truncate)
            over.failTruncates = true;
        else
            over.failWrites =
                c.fault == Fault::Write ? OverDisk::Writes::Fail : OverDisk::Writes::FailHalfway;
        EXPECT_NE(checkpoint(db), SQLITE_OK);
        ASSERT_EQ(over.beforeFailure, nullptr) << "nothing failed";
        const bool known = !c.othersChange && !c.unreadable;
        EXPECT_EQ(disk.written().has_value(), known);
        if (known) {
            EXPECT_TRUE(sameBytes(disk.written(), fileBytes(save)));
        }
        over.failWrites = OverDisk::Writes::Pass;
        over.failTruncates = false;
        EXPECT_EQ(checkpoint(db), SQLITE_OK);
        if (known) {
            EXPECT_TRUE(sameBytes(disk.written(), fileBytes(save))) << "after the emptying tried again";
        }
        sqlite3_close(db);
    }
}

// The save and its journal are the files the connection's opens made: another file moved in just after an
// open, or later, is not the connection's, and what is read of the open files is theirs.
TEST_F(SaveDiskTest, TheOpenFilesAreThoseTheOpensMadeWhateverIsPutAtTheirNames) {
    OverDisk over;
    SaveDisk disk;
    for (const char* end : {"", "-wal"})
        std::ofstream(folder / ("other" + std::string(end))) << "another's file";
    // Just after each open, the file opened is moved away and another put at its name.
    over.afterOpen = [&](const std::string& name) {
        for (const std::string end : {"", "-wal"})
            if (name == save.string() + end) {
                fs::rename(name, folder / ("opened" + end));
                fs::rename(folder / ("other" + end), name);
            }
    };
    sqlite3* db = openThrough(disk);
    exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(v); INSERT INTO t VALUES ('the game''s')");
    over.afterOpen = nullptr;

    EXPECT_FALSE(disk.isOpenSave(at("progress.db")));
    EXPECT_FALSE(disk.isOpenJournal(at("progress.db-wal")));
    EXPECT_TRUE(disk.isOpenSave(at("opened")));
    EXPECT_TRUE(disk.isOpenJournal(at("opened-wal")));
    EXPECT_FALSE(disk.isOpenSave(at("opened-wal")));
    EXPECT_FALSE(disk.isOpenJournal(at("opened")));
    EXPECT_TRUE(sameBytes(disk.readOpenSave(), fileBytes(folder / "opened")));
    EXPECT_TRUE(sameBytes(disk.readOpenJournal(), fileBytes(folder / "opened-wal")));
    EXPECT_FALSE(sameBytes(disk.readOpenJournal(), fileBytes(save.string() + "-wal")));

    // Put back at their names they are the connection's; another file renamed onto a name is not.
    fs::rename(folder / "opened", save);
    fs::rename(folder / "opened-wal", save.string() + "-wal");
    EXPECT_TRUE(disk.isOpenSave(at("progress.db")));
    EXPECT_TRUE(disk.isOpenJournal(at("progress.db-wal")));
    for (const std::string end : {"", "-wal"}) {
        std::ofstream(folder / "copy") << "another's file";
        fs::rename(folder / "copy", save.string() + end);
    }
    EXPECT_FALSE(disk.isOpenSave(at("progress.db")));
    EXPECT_FALSE(disk.isOpenJournal(at("progress.db-wal")));
    EXPECT_FALSE(disk.isOpenSave(at("gone")));
    EXPECT_FALSE(disk.isOpenJournal(at("gone")));
    EXPECT_TRUE(disk.readOpenSave());
    EXPECT_TRUE(disk.readOpenJournal());

    sqlite3_close(db);
    EXPECT_FALSE(disk.readOpenSave().has_value());
    EXPECT_FALSE(disk.readOpenJournal().has_value());
}

// The open files are read whole, however large: a save and a journal of several of the pieces they are read
// in, as a save grown over a long game and a journal of many commits.
TEST_F(SaveDiskTest, TheOpenFilesAreReadWholePastTheFirstPiece) {
    SaveDisk disk;
    sqlite3* db = openThrough(disk);
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(v)");
    exec(db, "INSERT INTO t SELECT randomblob(600000) FROM (SELECT 1 UNION SELECT 2 UNION SELECT 3)");
    ASSERT_EQ(checkpoint(db), SQLITE_OK);
    exec(db, "INSERT INTO t SELECT randomblob(600000) FROM (SELECT 1 UNION SELECT 2 UNION SELECT 3)");
    ASSERT_GT(fileBytes(save).size(), 1536u * 1024);
    ASSERT_GT(fileBytes(save.string() + "-wal").size(), 1536u * 1024);
    EXPECT_TRUE(sameBytes(disk.readOpenSave(), fileBytes(save)));
    EXPECT_TRUE(sameBytes(disk.readOpenJournal(), fileBytes(save.string() + "-wal")));
    sqlite3_close(db);
    // What the game wrote, as the file read whole at the open.
    db = openThrough(disk);
    exec(db, "SELECT count(*) FROM t");
    EXPECT_TRUE(sameBytes(disk.written(), fileBytes(save)));
    sqlite3_close(db);
}

// Where another connection of the process holds the save, the descriptor of one closed is kept open, and
// the next open takes it again without opening the file: the file is still known as the one open.
TEST_F(SaveDiskTest, ASaveWhoseDescriptorIsTakenAgainIsKnownAsTheOpenOne) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(save.c_str(), &other), SQLITE_OK);
    exec(other, "PRAGMA journal_mode=WAL; CREATE TABLE t(v); INSERT INTO t VALUES (1); SELECT * FROM t");
    SaveDisk disk;
    sqlite3* first = openThrough(disk);
    exec(first, "SELECT * FROM t");
    sqlite3_close(first);
    sqlite3* again = openThrough(disk);
    exec(again, "SELECT * FROM t");
    EXPECT_TRUE(disk.isOpenSave(at("progress.db")));
    EXPECT_TRUE(disk.isOpenJournal(at("progress.db-wal")));
    sqlite3_close(again);
    sqlite3_close(other);
}

// A descriptor of the save opened and closed beside the connection would drop all of its locks on the file:
// reading the open files leaves them held.
TEST_F(SaveDiskTest, ReadingTheOpenFilesKeepsTheConnectionsLocks) {
    SaveDisk disk;
    sqlite3* db = openThrough(disk);
    exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(v); INSERT INTO t VALUES (1); SELECT * FROM t");
    // Seen through a descriptor of the test's own, open throughout.
    const int fd = ::open(save.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    auto locked = [fd] {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000;  // where SQLite takes its locks on a database
        lock.l_len = 512;
        return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    };
    ASSERT_TRUE(locked());
    EXPECT_TRUE(disk.readOpenSave());
    EXPECT_TRUE(disk.readOpenJournal());
    EXPECT_TRUE(locked());
    sqlite3_close(db);
    ::close(fd);
}

// The disk below gets every call of the layer's disk, handed itself; its files keep their version, with the
// calls that version has; and one that the disk below left with calls after a failed open is closed.
TEST_F(SaveDiskTest, TheLayerHandsEveryCallToTheDiskBelowAsItIs) {
    static sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    static sqlite3_vfs bottom;
    static int marker;
    static std::set<std::string> reached, wronglyHanded;
    reached.clear(), wronglyHanded.clear();
    bottom = *real;
    bottom.zName = "bottom-disk";
    bottom.pAppData = &marker;
    // Each call notes whether it was handed the bottom disk itself, then goes on to the system's.
    static auto note = [](sqlite3_vfs* vfs, const char* call) {
        reached.insert(call);
        if (vfs != &bottom || vfs->pAppData != &marker) wronglyHanded.insert(call);
    };
    bottom.xOpen = [](sqlite3_vfs* v, sqlite3_filename n, sqlite3_file* f, int fl, int* o) {
        return note(v, "open"), real->xOpen(real, n, f, fl, o);
    };
    bottom.xDelete = [](sqlite3_vfs* v, const char* n, int s) {
        return note(v, "delete"), real->xDelete(real, n, s);
    };
    bottom.xAccess = [](sqlite3_vfs* v, const char* n, int fl, int* o) {
        return note(v, "access"), real->xAccess(real, n, fl, o);
    };
    bottom.xFullPathname = [](sqlite3_vfs* v, const char* n, int s, char* o) {
        return note(v, "fullPathname"), real->xFullPathname(real, n, s, o);
    };
    bottom.xDlOpen = [](sqlite3_vfs* v, const char* n) { return note(v, "dlOpen"), real->xDlOpen(real, n); };
    bottom.xDlError = [](sqlite3_vfs* v, int s, char* o) { note(v, "dlError"), real->xDlError(real, s, o); };
    bottom.xDlSym = [](sqlite3_vfs* v, void* l, const char* s) {
        return note(v, "dlSym"), real->xDlSym(real, l, s);
    };
    bottom.xDlClose = [](sqlite3_vfs* v, void* l) { note(v, "dlClose"), real->xDlClose(real, l); };
    bottom.xRandomness = [](sqlite3_vfs* v, int s, char* o) {
        return note(v, "randomness"), real->xRandomness(real, s, o);
    };
    bottom.xSleep = [](sqlite3_vfs* v, int us) { return note(v, "sleep"), real->xSleep(real, us); };
    bottom.xCurrentTime = [](sqlite3_vfs* v, double* t) {
        return note(v, "time"), real->xCurrentTime(real, t);
    };
    bottom.xGetLastError = [](sqlite3_vfs* v, int s, char* o) {
        return note(v, "lastError"), real->xGetLastError(real, s, o);
    };
    bottom.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* t) {
        return note(v, "time64"), real->xCurrentTimeInt64(real, t);
    };
    bottom.xSetSystemCall = [](sqlite3_vfs* v, const char* n, sqlite3_syscall_ptr p) {
        return note(v, "setSystemCall"), real->xSetSystemCall(real, n, p);
    };
    bottom.xGetSystemCall = [](sqlite3_vfs* v, const char* n) {
        return note(v, "getSystemCall"), real->xGetSystemCall(real, n);
    };
    bottom.xNextSystemCall = [](sqlite3_vfs* v, const char* n) {
        return note(v, "nextSystemCall"), real->xNextSystemCall(real, n);
    };
    {
        DefaultDisk onBottom(&bottom);
        SaveDisk disk;
        sqlite3* db = openThrough(disk);
        exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(v); INSERT INTO t VALUES (1)");
        sqlite3_close(db);  // the journal deleted
        sqlite3_vfs* layer = sqlite3_vfs_find(disk.name());
        char text[64];
        double now;
        sqlite3_int64 now64;
        layer->xRandomness(layer, sizeof text, text);
        layer->xSleep(layer, 0);
        layer->xCurrentTime(layer, &now);
        layer->xCurrentTimeInt64(layer, &now64);
        layer->xGetLastError(layer, sizeof text, text);
        void* library = layer->xDlOpen(layer, "libsqlite3.so.0");
        EXPECT_TRUE(library);
        layer->xDlError(layer, sizeof text, text);
        EXPECT_TRUE(layer->xDlSym(layer, library, "sqlite3_libversion"));
        layer->xDlClose(layer, library);
        EXPECT_EQ(layer->xSetSystemCall(layer, "no-such-call", nullptr), SQLITE_NOTFOUND);
        EXPECT_TRUE(layer->xGetSystemCall(layer, "open"));
        EXPECT_TRUE(layer->xNextSystemCall(layer, nullptr));
    }
    EXPECT_EQ(reached,
              (std::set<std::string>{"access", "delete", "dlClose", "dlError", "dlOpen", "dlSym",
                                     "fullPathname", "getSystemCall", "lastError", "nextSystemCall", "open",
                                     "randomness", "setSystemCall", "sleep", "time", "time64"}));
    EXPECT_EQ(wronglyHanded, std::set<std::string>{});
    sqlite3_vfs_unregister(&bottom);

    // Files without the shared memory's calls: those of the first version, and those of the second and third
    // whose calls for it are left out (a disk of the test's own, whose files are the system's with those
    // calls taken away).
    static sqlite3_vfs lacking;
    static int lackingVersion;
    // For each of the calls that the system's files have (a file of each kind keeps its own), those calls
    // less the shared memory's, of the version asked for.
    static std::map<const sqlite3_io_methods*, sqlite3_io_methods> lackingCalls;
    lacking = *real;
    lacking.pNext = nullptr;
    lacking.zName = "no-shared-memory";
    lacking.xOpen = [](sqlite3_vfs*, sqlite3_filename n, sqlite3_file* f, int fl, int* o) {
        const int rc = real->xOpen(real, n, f, fl, o);
        if (f->pMethods) {
            sqlite3_io_methods& calls = lackingCalls.try_emplace(f->pMethods, *f->pMethods).first->second;
            calls.iVersion = lackingVersion;
            calls.xShmMap = nullptr, calls.xShmLock = nullptr, calls.xShmBarrier = nullptr,
            calls.xShmUnmap = nullptr;
            f->pMethods = &calls;
        }
        return rc;
    };
    for (const int version : {1, 2, 3}) {
        SCOPED_TRACE("files of version " + std::to_string(version) + " without shared memory");
        emptyFolder();
        lackingVersion = version;
        DefaultDisk onLacking(version == 1 ? sqlite3_vfs_find("unix-dotfile") : &lacking);
        SaveDisk disk;
        sqlite3* db = openThrough(disk);
        sqlite3_file* file = nullptr;
        ASSERT_EQ(sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file), SQLITE_OK);
        EXPECT_EQ(file->pMethods->iVersion, version);
        ASSERT_FALSE(file->pMethods->xShmMap) << "shared memory offered over a file that has none";
        EXPECT_EQ(bool(file->pMethods->xFetch), version == 3);
        // Without the shared memory's calls there is no journal of the second kind.
        exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(v); INSERT INTO t VALUES (1)");
        EXPECT_FALSE(fs::exists(save.string() + "-wal"));
        EXPECT_TRUE(sameBytes(disk.written(), fileBytes(save)));
        sqlite3_close(db);
    }
    sqlite3_vfs_unregister(&lacking);
    {
        SCOPED_TRACE("an open that fails after the disk below opened the file");
        emptyFolder();
        OverDisk over;
        over.failOpenOf = save.string();
        SaveDisk disk;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(save.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, disk.name()),
                  SQLITE_CANTOPEN);
        sqlite3_close(db);
        EXPECT_GE(over.opened, 1);
        EXPECT_EQ(over.closed, over.opened);
        EXPECT_FALSE(disk.isOpenSave(at("progress.db")));
    }
}

}  // namespace
