#include "store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "platform_services.hpp"

namespace eng {

namespace {

// A stored value as SQLite typed it: nothing, an integer (ints and bools), a real or a text.
using Value = std::variant<std::monostate, int64_t, double, std::string>;

constexpr const char* kFileName = "progress.db";
// After a failed write the next try comes after this many commits: soon for a file that another program
// holds for a moment (a try that finds it held costs next to nothing, and never waits), about every five
// seconds for a disk that is full or cannot be written.
constexpr int kRetryBusyAfterCommits = 6;
constexpr int kRetryAfterCommits = 300;
// At quit the game waits this long for a save file that another program holds.
constexpr int kQuitPatienceMs = 1500;
// The save is looked at this often also while nothing is written, so that one deleted, damaged or put back
// while the player only looks on is noticed all the same.
constexpr auto kLookEvery = std::chrono::seconds(1);
using Clock = std::chrono::steady_clock;

// Unusable: the file is a database, but its entries are not a table that takes the store's writes (a view,
// or a table of other columns).
enum class Failure { None, Damaged, Unusable, CannotWrite, Busy };

Failure classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW:
            return Failure::None;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
            return Failure::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Failure::Busy;
        default:
            return Failure::CannotWrite;
    }
}

// A failure of a statement on the entries table. An SQL error, a broken constraint or a type mismatch
// comes from the file's own schema, which no retry mends; the file system and locks never give these.
Failure classifyEntries(int rc) {
    switch (rc & 0xff) {
        case SQLITE_ERROR:
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
            return Failure::Unusable;
        default:
            return classify(rc);
    }
}

// Writes each key and value with the prepared "INSERT OR REPLACE"; SQLITE_OK, or the first failure.
template <typename Container>
int writeEntries(sqlite3_stmt* upsert, const Container& entries) {
    for (const auto& [key, value] : entries) {
        sqlite3_reset(upsert);
        sqlite3_bind_text(upsert, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
        if (auto* i = std::get_if<int64_t>(&value))
            sqlite3_bind_int64(upsert, 2, *i);
        else if (auto* d = std::get_if<double>(&value))
            sqlite3_bind_double(upsert, 2, *d);
        else if (auto* s = std::get_if<std::string>(&value))
            sqlite3_bind_text(upsert, 2, s->c_str(), int(s->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(upsert, 2);
        int rc = sqlite3_step(upsert);
        if (rc != SQLITE_DONE) {
            sqlite3_reset(upsert);
            return rc;
        }
    }
    sqlite3_reset(upsert);
    return SQLITE_OK;
}

constexpr const char* kCreateEntries = "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, value)";
constexpr const char* kUpsert = "INSERT OR REPLACE INTO entries(key, value) VALUES(?, ?)";

}  // namespace

using Entries = std::unordered_map<std::string, Value>;

struct Store::Impl {
    std::filesystem::path folder;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;  // prepared once the file is open for writing
    int lockFd = -1;
    bool canSave = false;  // this copy owns the save; false for a second copy or an unwritable folder or file
    bool toldCannotSave = false;
    bool toldLockLost = false;
    int retryIn = 0;
    int lastError = SQLITE_OK;
    int patienceMs = 0;  // how long a statement waits for a file that another program holds
    Entries values;
    std::map<std::string, Value> pending;   // written since the last commit
    std::map<std::string, Value> unsynced;  // committed since the last commit that reached the disk
    ino_t inode = 0;                        // the open save's file, to notice it gone or replaced
    Clock::time_point lookedAt{};           // the last look at the file
    bool wal = false;                       // the open save keeps its journal beside it, as progress.db-wal
    bool filled = false;                    // the open save's file has held its first pages
    bool putBack = false;                   // a file put in the save's place by someone else, not yet taken
    bool replaced = false;                  // the values were taken from such a file; the game not yet told
    bool heldHoldsAll = false;              // such a file, held by another program, holds all the game holds

    ~Impl() {
        closeFile();
        if (lockFd >= 0) ::close(lockFd);
    }

    std::filesystem::path file() const { return folder / kFileName; }
    std::filesystem::path lockFile() const { return folder / (std::string(kFileName) + ".lock"); }

    // The lock that tells another copy of the game that this one saves is on the file at its name: one
    // deleted (the folder with it, say) is made and taken again, before another copy could take it.
    void keepLock() {
        struct stat held, named;
        if (::fstat(lockFd, &held) == 0 && ::stat(lockFile().c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev)
            return;
        const int fd = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::close(lockFd);
            lockFd = fd;
            return;
        }
        if (fd >= 0) ::close(fd);
        if (!toldLockLost) log("progress.db: the lock file was taken away and cannot be taken again");
        toldLockLost = true;
    }

    void closeFile() {
        if (upsert) sqlite3_finalize(upsert);
        upsert = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    // The inode now at the save's name; 0 when there is no file.
    ino_t inodeOnDisk() const {
        struct stat st;
        return ::stat(file().c_str(), &st) == 0 ? st.st_ino : 0;
    }

    // The open save's journal is still at its name, where the next start looks for it.
    bool journalInPlace() const {
        std::error_code error;
        return !wal || std::filesystem::exists(folder / (std::string(kFileName) + "-wal"), error) || error;
    }

    // The save still starts as an SQLite file does. The open connection works from the pages it read in
    // and would not see other bytes put over them until it reads them again, perhaps only at the next start.
    // Read through the connection's own file: opening and closing the file anew would drop the locks that
    // SQLite holds on it, and another program would then take the journal for its own and delete it.
    bool headerIntact() {
        constexpr std::string_view kHeader{"SQLite format 3\0", 16};
        sqlite3_file* handle = nullptr;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK || !handle ||
            !handle->pMethods)
            return true;  // what cannot be read here is for SQLite to tell
        char header[16];
        const int rc = handle->pMethods->xRead(handle, header, sizeof header, 0);
        // A short read is a save not yet moved from its journal into the file, as a new one is; or a file
        // emptied by someone else, once it had held the save.
        if (rc == SQLITE_IOERR_SHORT_READ) return !filled;
        if (rc != SQLITE_OK) return true;
        filled = true;
        return std::string_view(header, sizeof header) == kHeader;
    }

    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    // Puts what the journal holds on the disk, through the connection's own file of it; where the save keeps
    // no journal beside it, its commits are in the file itself.
    bool syncJournal() {
        sqlite3_file* file = nullptr;
        const int which = wal ? SQLITE_FCNTL_JOURNAL_POINTER : SQLITE_FCNTL_FILE_POINTER;
        if (sqlite3_file_control(db, "main", which, &file) != SQLITE_OK || !file || !file->pMethods)
            return false;
        return file->pMethods->xSync(file, SQLITE_SYNC_FULL) == SQLITE_OK;
    }

    // Opens the file read-write, reads every entry into `read` and prepares the write; the first failure
    // tells what went wrong, and leaves the file closed.
    Failure openReadWrite(Entries& read) {
        std::string path = file().string();
        int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, patienceMs);
            sqlite3_extended_result_codes(db, 1);
            // A file system that cannot share the journal's index keeps the journal SQLite had.
            auto mode = [](void* wal, int, char** value, char**) {
                *static_cast<bool*>(wal) = value[0] && std::string_view(value[0]) == "wal";
                return 0;
            };
            rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", mode, &wal, nullptr);
        }
        if (rc == SQLITE_OK) rc = exec("PRAGMA synchronous=NORMAL");
        Failure failure = rc == SQLITE_OK ? openEntries(read) : classify(rc);
        if (failure == Failure::None) {
            inode = inodeOnDisk();
            filled = false;
        }
        if (failure != Failure::None) {
            lastError = db ? sqlite3_extended_errcode(db) : rc;
            // A held file is tried again within moments; only other failures are worth a line each.
            if (failure != Failure::Busy)
                log("progress.db: %s", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
            if (upsert) sqlite3_finalize(upsert);
            upsert = nullptr;
            sqlite3_close_v2(db);
            db = nullptr;
            read.clear();
        }
        return failure;
    }

    Failure openEntries(Entries& read) {
        int rc = exec(kCreateEntries);
        if (rc == SQLITE_OK) rc = load(read);
        // A damaged index reads like a sound file until the first write: look at the whole file once.
        if (rc == SQLITE_OK) rc = quickCheck();
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, kUpsert, -1, &upsert, nullptr);
        if (rc == SQLITE_OK) rc = tryWrite();
        return classifyEntries(rc);
    }

    // One write, taken back at once: a table that reads well but refuses writes (a column that must be
    // filled, a key of another type) would otherwise only show at the first commit. Busy while another
    // program holds the file's write lock.
    int tryWrite() {
        int rc = exec("BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return rc;
        sqlite3_bind_text(upsert, 1, "", 0, SQLITE_STATIC);
        sqlite3_bind_int64(upsert, 2, 0);
        rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        exec("ROLLBACK");
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    // The whole save still reads as a sound one. The pages the connection read before are read again: other
    // bytes put over them in the file would not show in them.
    bool pagesIntact() {
        sqlite3_db_release_memory(db);
        return classify(quickCheck()) != Failure::Damaged;
    }

    int quickCheck() {
        sqlite3_stmt* check = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(check);
        if (rc == SQLITE_ROW) {
            auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            rc = verdict && std::string_view(verdict) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
        }
        sqlite3_finalize(check);
        return rc;
    }

    // Reads what the save holds without writing anything: for a session that cannot save, one that waits
    // for a busy file, or (with `partly`) every entry that a damaged file yields before the damage. The
    // entries that another running copy has saved but not yet moved from its journal into the file are
    // read too; only where the journal cannot be read (a folder that cannot be written, a file that another
    // program keeps to itself) is the file read on its own, which may miss the latest entries. `current`:
    // what was read is the save as it stands (read with its journal, or there is no file). A lock that
    // another program holds is waited for up to `waitMs`.
    Entries loadReadOnly(bool partly = false, bool* current = nullptr, int waitMs = 250) {
        Entries read;
        if (current) *current = true;
        if (!std::filesystem::exists(file())) return read;
        for (const char* mode : {"?mode=ro", "?mode=ro&immutable=1"}) {
            std::string uri = "file:" + file().string() + mode;
            int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_busy_timeout(db, waitMs);
                rc = load(read);
            }
            sqlite3_close_v2(db);
            db = nullptr;
            if (rc == SQLITE_OK || (partly && !read.empty())) return read;
            read.clear();
            if (current) *current = false;
        }
        return read;
    }

    // Reads every entry; a row without a key is skipped. SQLITE_OK once the last row has been read.
    int load(Entries& read) {
        sqlite3_stmt* select = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM entries", -1, &select, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
                auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
                if (key) read[key] = column(select, 1);
            }
        }
        sqlite3_finalize(select);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }

    static Value column(sqlite3_stmt* select, int i) {
        switch (sqlite3_column_type(select, i)) {
            case SQLITE_INTEGER:
                return int64_t(sqlite3_column_int64(select, i));
            case SQLITE_FLOAT:
                return sqlite3_column_double(select, i);
            case SQLITE_TEXT:
                return std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, i)));
            default:
                return std::monostate{};
        }
    }

    // Keeps a damaged or unusable save as progress.db.damaged-N (the first free N), with its journal, and
    // puts a fresh save holding `entries` in its place. The fresh one is written in full beside it and then
    // renamed over it, and the old one has its second name before that, so that a process ended on the way
    // leaves the old save in place (to be kept aside again at the next start) or the new one, never none.
    // False, with the old save left in place, when the fresh one cannot be written.
    bool replaceWithFresh(const Entries& entries, std::string& keptAs) {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path fresh = folder / (std::string(kFileName) + ".fresh");
        fs::remove(fresh, error);
        fs::remove(fresh.string() + "-journal", error);
        if (!writeFresh(fresh, entries)) {
            fs::remove(fresh, error);
            return false;
        }
        for (int n = 1;; ++n) {
            keptAs = std::string(kFileName) + ".damaged-" + std::to_string(n);
            if (!fs::exists(folder / keptAs, error)) break;
        }
        const fs::path wal = folder / (std::string(kFileName) + "-wal");
        if (!keepAs(file(), folder / keptAs)) return false;
        if (fs::exists(wal, error) && !keepAs(wal, folder / (keptAs + "-wal"))) return false;
        // The old journal goes before the fresh file comes: it would otherwise be read into it.
        fs::remove(wal, error);
        fs::remove(folder / (std::string(kFileName) + "-shm"), error);
        fs::rename(fresh, file(), error);
        if (error) return false;
        syncFolder();
        return true;
    }

    // A second name for a file: a hard link, or a copy where the disk has none.
    static bool keepAs(const std::filesystem::path& from, const std::filesystem::path& to) {
        std::error_code error;
        std::filesystem::create_hard_link(from, to, error);
        if (error) std::filesystem::copy_file(from, to, error);
        return !error;
    }

    // A complete save in a file of its own, on the disk when this returns true.
    bool writeFresh(const std::filesystem::path& path, const Entries& entries) {
        sqlite3* fresh = nullptr;
        sqlite3_stmt* insert = nullptr;
        int rc = sqlite3_open_v2(path.string().c_str(), &fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
        auto run = [&](const char* sql) {
            if (rc == SQLITE_OK) rc = sqlite3_exec(fresh, sql, nullptr, nullptr, nullptr);
        };
        run("PRAGMA synchronous=FULL");
        run("BEGIN");
        run(kCreateEntries);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(fresh, kUpsert, -1, &insert, nullptr);
        if (rc == SQLITE_OK) rc = writeEntries(insert, entries);
        sqlite3_finalize(insert);
        run("COMMIT");
        if (rc != SQLITE_OK) log("progress.db: the fresh save cannot be written: %s", sqlite3_errmsg(fresh));
        sqlite3_close_v2(fresh);
        return rc == SQLITE_OK;
    }

    void syncFolder() const {
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return;
        ::fsync(fd);
        ::close(fd);
    }

    // Opens the file for writing, at the start or, while another program held it then, at a later commit.
    // A damaged or unusable save is set aside and a fresh one gets what could still be read from it, with
    // what this session changed over that. Once open, the file's entries are read, and the session's own
    // changes stand over them. A sound file that another program put in the save's place is taken whole:
    // only what was written since the last commit stands over it.
    Failure attach() {
        heldHoldsAll = false;
        Entries read;
        Failure failure = openReadWrite(read);
        if (failure == Failure::Damaged || failure == Failure::Unusable) {
            Entries salvaged = loadReadOnly(true);
            for (auto& [key, value] : values) salvaged[key] = value;
            std::string keptAs;
            if (!replaceWithFresh(salvaged, keptAs)) {
                values = std::move(salvaged);  // shown, though it cannot be saved
                lastError = SQLITE_CANTOPEN;
                return Failure::CannotWrite;
            }
            if (salvaged.empty()) {
                messageBox(
                    "Your saved progress was damaged and could not be read, so the game starts afresh. The "
                    "old file was kept as " +
                        keptAs + ".",
                    "Saved progress");
            } else {
                messageBox(
                    "Your saved progress was damaged. What could still be read was kept; the old file was "
                    "kept as " +
                        keptAs + ".",
                    "Saved progress");
            }
            // A damaged file put in the save's place is no save to go on from: what the game holds is kept
            // over what could be read from it, as over any damaged save.
            putBack = false;
            failure = openReadWrite(read);
        }
        if (failure == Failure::Busy && putBack) {
            // Held by another program (the one that put it there, say), it can still be read: the game goes
            // on from it at once, rather than from what it held, and writes it once it is free.
            bool current = true;
            Entries held = loadReadOnly(false, &current, 0);
            if (current) takeWhole(std::move(held));
            heldHoldsAll = current && pending.empty();
        }
        if (failure != Failure::None) return failure;
        if (putBack) {
            putBack = false;
            takeWhole(std::move(read));
            return Failure::None;
        }
        // What the game holds and the file lacks is written to it, so that it never shows what the
        // next start would not find: the entries read while the file was busy at the start, and those of a
        // journal deleted in play that its checkpoint could not put into the file.
        for (const auto& [key, value] : values)
            if (!read.contains(key) && !pending.contains(key)) pending[key] = value;
        for (auto& [key, value] : read)
            if (!pending.contains(key)) values[key] = std::move(value);
        return Failure::None;
    }

    // A file put in the save's place by someone else, as restoring a backup does: the game takes what it
    // holds, as the next start would, and drops what it held that the file lacks; only what was written since
    // the last commit stands over it. The commits made to the file it replaced went with that file.
    void takeWhole(Entries read) {
        for (const auto& [key, value] : pending) read[key] = value;
        if (read != values) {
            replaced = true;
            log("progress.db: put in its place by another program; the game goes on from it");
        }
        values = std::move(read);
        unsynced.clear();
    }

    // The open save was found damaged in play, or gone from the folder. The session holds every entry, so
    // a damaged file is set aside and a fresh save written from what the session holds, which saving then
    // goes on with; a file that is gone is written anew the same way.
    // Until it succeeds, every entry waits to be written, so that the tries to come write it all.
    Failure startAfresh(bool damaged) {
        closeFile();
        for (const auto& [key, value] : values) pending[key] = value;
        namespace fs = std::filesystem;
        std::error_code error;
        std::string keptAs;
        if (damaged) {
            if (!replaceWithFresh(values, keptAs)) return Failure::CannotWrite;
            messageBox(
                "Your saved progress was found damaged while you played. The game holds all of it and has "
                "saved it afresh; the damaged file was kept as " +
                    keptAs + ".",
                "Saved progress");
        } else {
            log("progress.db: the save is not in its folder; writing it again from what the game holds");
            fs::create_directories(folder, error);  // the folder may have gone with it
            const fs::path fresh = folder / (std::string(kFileName) + ".fresh");
            fs::remove(folder / (std::string(kFileName) + "-wal"), error);
            fs::remove(folder / (std::string(kFileName) + "-shm"), error);
            if (!writeFresh(fresh, values)) return Failure::CannotWrite;
            fs::rename(fresh, file(), error);
            if (error) return Failure::CannotWrite;
            syncFolder();
        }
        Entries read;
        Failure failure = openReadWrite(read);
        if (failure == Failure::None) pending.clear(), unsynced.clear(), putBack = false;
        return failure;
    }

    void tellCannotSave(const std::string& why) {
        if (toldCannotSave) return;
        toldCannotSave = true;
        log("progress.db: cannot save: %s", why.c_str());
        messageBox("Your progress cannot be saved (" + why +
                       "). You can keep playing; what was saved before stays as it was.",
                   "Cannot save");
    }

    // `durable`: the commit is on the disk, not only in the journal, before this returns true, and so is
    // every earlier commit. The journal holds them all, and its sync takes them along; with nothing new to
    // commit the journal is synced by itself, which takes no lock, so that a save that another program
    // holds keeps back only what was never committed.
    Failure write(bool durable) {
        if (pending.empty()) {
            if (!syncJournal()) {
                lastError = SQLITE_IOERR_FSYNC;
                return Failure::CannotWrite;
            }
            unsynced.clear();
            return Failure::None;
        }
        if (durable) exec("PRAGMA synchronous=FULL");
        // BEGIN IMMEDIATE takes the write lock first, so a busy file is left untouched.
        int rc = exec("BEGIN IMMEDIATE");
        if (rc == SQLITE_OK) {
            rc = writeEntries(upsert, pending);
            if (rc == SQLITE_OK) rc = exec("COMMIT");
            if (rc != SQLITE_OK) {
                lastError = sqlite3_extended_errcode(db);
                log("progress.db: write failed: %s", sqlite3_errmsg(db));
                exec("ROLLBACK");
            }
        } else {
            lastError = rc;
        }
        if (durable) exec("PRAGMA synchronous=NORMAL");
        if (rc != SQLITE_OK) return classify(lastError);
        if (durable) {
            unsynced.clear();
        } else {
            for (auto& [key, value] : pending) unsynced[key] = value;
        }
        pending.clear();
        return Failure::None;
    }

    // True when everything written so far is in the file (and, with `now`, on the disk). Never waits for a
    // file that another program holds, but at quit (patienceMs). With nothing to write, the file is still
    // looked at once a second, and always with `now`.
    bool commit(bool now) {
        if (!canSave) {
            pending.clear();
            return false;
        }
        auto writes = [&] { return !pending.empty() || (now && !unsynced.empty()); };
        // The whole file is looked at once a second, and at once when asked; a write looks at its header.
        const bool lookDue = now || Clock::now() - lookedAt >= kLookEvery;
        if (!writes() && (!upsert || !lookDue)) return true;
        if (!now && retryIn > 0) {
            --retryIn;
            return false;
        }
        if (lookDue) lookedAt = Clock::now();
        Failure failure = Failure::None;
        if (ino_t onDisk = inodeOnDisk(); onDisk == 0) {
            // Gone: written again from what the game holds, which is all of it; a file that another program
            // held at the start, and has since taken away, too.
            failure = startAfresh(false);
        } else if (!upsert) {
            failure = attach();
        } else if (onDisk != inode) {
            // Put in its place by someone else: taken whole, now or, while it is busy, at a later try.
            closeFile();
            putBack = true;
            failure = attach();
        } else if (!journalInPlace()) {
            // Its journal deleted: the commits it holds, and those to come, would be in a file that nothing
            // finds again. They go into the save itself, and the save is opened again with a new journal.
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
            closeFile();
            failure = attach();
        } else if (!headerIntact() || (lookDue && !pagesIntact())) {
            failure = Failure::Damaged;
        }
        // After the file, which may have had its folder made again: the lock beside it.
        if (lookDue) keepLock();
        // The look may have found more to write: what the file lacks of what the game holds.
        if (failure == Failure::None && writes()) failure = write(now);
        if (failure == Failure::Damaged && upsert) failure = startAfresh(true);
        if (failure == Failure::None) {
            retryIn = 0;
            return true;
        }
        // Kept for a later try; meanwhile the game goes on from memory.
        retryIn = failure == Failure::Busy ? kRetryBusyAfterCommits : kRetryAfterCommits;
        if (heldHoldsAll) return true;  // nothing to write into it yet
        if (failure != Failure::Busy) tellCannotSave(sqlite3_errstr(lastError));
        return false;
    }

    void flush() {
        commit(true);
        // In WAL mode a checkpoint syncs the journal and then the file.
        if (db && canSave) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    }

    // At quit: what is left is committed, waiting a little for a file that another program holds.
    bool commitBeforeQuit() {
        patienceMs = kQuitPatienceMs;
        if (db) sqlite3_busy_timeout(db, patienceMs);
        const bool saved = commit(true);
        patienceMs = 0;
        if (db) sqlite3_busy_timeout(db, 0);
        return saved;
    }

    // A value that the key already holds changes nothing: it is not written again (so a save held by another
    // program keeps nothing back for it at quit). The values of keys that wait for no write are the file's.
    void set(const std::string& key, Value value) {
        auto [it, added] = values.try_emplace(key, value);
        if (!added && it->second == value) return;
        it->second = value;
        pending[key] = std::move(value);
    }

    const Value* find(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? nullptr : &it->second;
    }
};

Store& Store::get() {
    static auto* store = new Store;
    return *store;
}

void Store::open(const std::filesystem::path& folder) {
    close();
    impl_ = std::make_unique<Impl>();
    Impl& s = *impl_;
    s.folder = folder;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    // One running copy saves; a second one plays from what the first had saved and keeps its hands off.
    s.lockFd = ::open(s.lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (s.lockFd < 0) {
        s.values = s.loadReadOnly();
        s.tellCannotSave("the save folder " + folder.string() + " cannot be written");
        return;
    }
    if (flock(s.lockFd, LOCK_EX | LOCK_NB) != 0) {
        s.values = s.loadReadOnly();
        s.toldCannotSave = true;
        log("progress.db: another copy of the game is running; this one will not save");
        messageBox("Another copy of the game is running, so the progress made in this one will not be saved.",
                   "Cannot save");
        return;
    }

    s.canSave = true;
    Failure failure = s.attach();
    if (failure == Failure::None) return;
    bool current = true;
    if (s.values.empty()) s.values = s.loadReadOnly(false, &current);
    if (failure == Failure::Busy && current) {
        // Another program holds the file for now: the game plays from what it holds, and the commits try
        // again, as in play, until it lets go.
        log("progress.db: busy at the start; saving once it is free");
        return;
    }
    // A save that is held so that its latest entries cannot be read is not saved over: what the game would
    // write, from a start without them, would replace the progress it holds.
    s.canSave = false;
    s.tellCannotSave(failure == Failure::Busy ? "the save file is locked"
                                              : "the save file cannot be written");
}

bool Store::saveBeforeQuit() {
    if (!impl_) return true;
    Impl& s = *impl_;
    const bool saved = s.commitBeforeQuit();
    s.replaced = false;  // the game quits: nothing is shown from the values any more
    if (saved || !s.canSave || s.toldCannotSave) return true;
    log("progress.db: the latest progress cannot be saved before the game closes: the file is held");
    messageBox(
        "Your latest progress is not saved: another program holds the save file. If it lets go while this "
        "message is open, the game saves it; closing the message quits without it.",
        "Cannot save");
    return false;
}

void Store::close() {
    if (!impl_) return;
    impl_->flush();
    impl_.reset();
}

void Store::commit() {
    if (impl_) impl_->commit(false);
    tellIfReplaced();
}

bool Store::commitNow() {
    const bool saved = impl_ && impl_->commit(true);
    tellIfReplaced();
    return saved;
}

void Store::setReplacedListener(std::function<void()> listener) {
    replacedListener_ = std::move(listener);
}

void Store::tellIfReplaced() {
    if (!impl_ || !impl_->replaced) return;
    impl_->replaced = false;
    if (replacedListener_) replacedListener_();
}

bool Store::canSave() const {
    return impl_ && impl_->canSave;
}

void Store::flush() {
    if (!impl_) return;
    impl_->flush();
    tellIfReplaced();
}

bool Store::getBool(const std::string& key, bool fallback) const {
    const Value* v = impl_ ? impl_->find(key) : nullptr;
    auto* i = v ? std::get_if<int64_t>(v) : nullptr;
    return i ? *i != 0 : fallback;
}

int Store::getInt(const std::string& key, int fallback) const {
    const Value* v = impl_ ? impl_->find(key) : nullptr;
    auto* i = v ? std::get_if<int64_t>(v) : nullptr;
    return i ? int(*i) : fallback;
}

float Store::getFloat(const std::string& key, float fallback) const {
    const Value* v = impl_ ? impl_->find(key) : nullptr;
    if (!v) return fallback;
    if (auto* d = std::get_if<double>(v)) return float(*d);
    if (auto* i = std::get_if<int64_t>(v)) return float(*i);  // a number written as an integer
    return fallback;
}

std::string Store::getString(const std::string& key, const std::string& fallback) const {
    const Value* v = impl_ ? impl_->find(key) : nullptr;
    auto* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : fallback;
}

void Store::setBool(const std::string& key, bool value) {
    setInt(key, value ? 1 : 0);
}

void Store::setInt(const std::string& key, int value) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->set(key, int64_t(value));
}

void Store::setFloat(const std::string& key, float value) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->set(key, double(value));
}

void Store::setString(const std::string& key, const std::string& value) {
    if (!impl_) impl_ = std::make_unique<Impl>();
    impl_->set(key, value);
}

}  // namespace eng
