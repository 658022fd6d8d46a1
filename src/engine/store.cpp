#include "store.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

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

// A file as the folder shows it: which file is at a name and, for the save, the last change made to it. A
// program that writes the save (a copy put over it in place, say) changes its size or modification time;
// one that puts another file at its name changes the inode. Readers and locks change none of them. Empty
// (inode 0) where there is no file.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;

    static FileId of(const std::filesystem::path& path) {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) return {};
        return {st.st_dev, st.st_ino, st.st_size,
                int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
    }
    explicit operator bool() const { return inode != 0; }
    bool sameFile(const FileId& other) const { return device == other.device && inode == other.inode; }
    bool operator==(const FileId&) const = default;
};

// What a look finds at the save's name, in the order it is asked.
enum class Found {
    Gone,         // no file: written again from what the game holds
    PutInPlace,   // another file, or the save written by another program: kept beside, the game's written
    NotOpen,      // the game's file, not open for writing yet (busy at the start, say)
    JournalGone,  // the open save's journal deleted: its commits go into the save itself
    Damaged,      // the open save no longer reads as one
    Open,         // the open save, as the game left it
};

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
    Entries saved;                          // what the game's save holds, as the game left it
    FileId left;                            // the save's file as the game left it, to notice another one
    FileId ownJournal;                      // the open save's own journal, progress.db-wal
    Clock::time_point lookedAt{};           // the last look at the file
    bool wal = false;                       // the open save keeps its journal beside it, as progress.db-wal
    bool filled = false;                    // the open save's file has held its first pages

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

    std::filesystem::path named(std::string_view end) const {
        return folder / (std::string(kFileName) + std::string(end));
    }

    // Closing puts the journal's commits into the file and deletes the journal, unless `intoFile` is false:
    // then neither the file nor the journal at its name is touched.
    void closeFile(bool intoFile = true) {
        if (upsert) sqlite3_finalize(upsert);
        upsert = nullptr;
        if (db && !intoFile) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    // The open save's own journal is the one at its name.
    bool ownJournalInPlace() const { return upsert && wal && FileId::of(named("-wal")).sameFile(ownJournal); }

    // What is at the save's name, as a look finds it; `whole`: the open save is read through again.
    Found look(bool whole) {
        const FileId found = FileId::of(file());
        if (!found) return Found::Gone;
        if (found != left) return Found::PutInPlace;
        if (!upsert) return Found::NotOpen;
        if (wal && !FileId::of(named("-wal"))) return Found::JournalGone;
        if (wal && !ownJournalInPlace()) return Found::PutInPlace;  // another journal put beside the save
        if (!headerIntact() || (whole && !pagesIntact())) return Found::Damaged;
        return Found::Open;
    }

    // The journals at the save's name that are not the open save's own: they came with what was put there.
    std::vector<std::string> othersJournals() const {
        std::vector<std::string> found;
        for (const char* end : {"-wal", "-journal"})
            if (FileId::of(named(end)) && !(std::string_view(end) == "-wal" && ownJournalInPlace()))
                found.emplace_back(end);
        return found;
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
            left = FileId::of(file());
            ownJournal = FileId::of(named("-wal"));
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
        if (rc == SQLITE_OK) rc = load(db, read);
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
    // another program holds is waited for a moment.
    Entries loadReadOnly(bool partly = false, bool* current = nullptr) {
        Entries read;
        if (current) *current = true;
        if (!std::filesystem::exists(file())) return read;
        for (const char* mode : {"?mode=ro", "?mode=ro&immutable=1"}) {
            std::string uri = "file:" + file().string() + mode;
            int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_busy_timeout(db, 250);
                rc = load(db, read);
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
    static int load(sqlite3* from, Entries& read) {
        sqlite3_stmt* select = nullptr;
        int rc = sqlite3_prepare_v2(from, "SELECT key, value FROM entries", -1, &select, nullptr);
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

    // Puts a fresh save holding `entries` in the save's place. Where `kind` is given, the file found there is
    // kept first as progress.db.<kind>-N (the first free N), with those of the `journals` beside it that are
    // there, in `keptAs`. The fresh one is written in full beside it and then renamed over it, and the old
    // one has its second name before that, so that a process ended on the way leaves the old save in place
    // (to be kept aside again) or the new one, never none. False, with the old save left in place, when the
    // fresh one cannot be written.
    bool replaceWithFresh(const Entries& entries, std::string_view kind,
                          const std::vector<std::string>& journals, std::string& keptAs) {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path fresh = named(".fresh");
        fs::remove(fresh, error);
        fs::remove(fresh.string() + "-journal", error);
        if (!writeFresh(fresh, entries)) {
            fs::remove(fresh, error);
            return false;
        }
        if (!kind.empty()) {
            for (int n = 1;; ++n) {
                keptAs = std::string(kFileName) + "." + std::string(kind) + "-" + std::to_string(n);
                if (!fs::exists(folder / keptAs, error)) break;
            }
            if (!keepAs(file(), folder / keptAs)) return false;
            for (const std::string& end : journals)
                if (fs::exists(named(end), error) && !keepAs(named(end), folder / (keptAs + end)))
                    return false;
        }
        // The old journals go before the fresh file comes: they would otherwise be read into it.
        for (const char* end : {"-wal", "-shm", "-journal"}) fs::remove(named(end), error);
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

    // What the file at the save's name holds, read as the next start would read it with the game closed:
    // with the `journals` that came with it, never with the game's own. Read from a copy, so that the file
    // and its journals stay exactly as they are, whoever holds them; nothing where it is not a save.
    std::optional<Entries> readAsFound(const std::vector<std::string>& journals) {
        namespace fs = std::filesystem;
        std::error_code error;
        const fs::path copy = named(".look");
        auto removeCopy = [&] {
            for (const char* end : {"", "-wal", "-shm", "-journal"}) fs::remove(copy.string() + end, error);
        };
        removeCopy();
        bool copied = fs::copy_file(file(), copy, error);
        for (const std::string& end : journals)
            copied = copied && fs::copy_file(named(end), copy.string() + end, error);
        std::optional<Entries> read;
        sqlite3* found = nullptr;
        if (copied && sqlite3_open_v2(copy.c_str(), &found, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            load(found, read.emplace()) != SQLITE_OK)
            read.reset();
        sqlite3_close_v2(found);
        removeCopy();
        return copied ? read : std::nullopt;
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
    // changes stand over them.
    Failure attach() {
        Entries read;
        Failure failure = openReadWrite(read);
        if (failure == Failure::Damaged || failure == Failure::Unusable) {
            Entries salvaged = loadReadOnly(true);
            for (auto& [key, value] : values) salvaged[key] = value;
            std::string keptAs;
            if (!replaceWithFresh(salvaged, "damaged", {"-wal", "-journal"}, keptAs)) {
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
            failure = openReadWrite(read);
        }
        if (failure != Failure::None) return failure;
        saved = read;
        // What the game holds and the file lacks is written to it, so that it never shows what the
        // next start would not find: the entries read while the file was busy at the start, and those of a
        // journal deleted in play that its checkpoint could not put into the file.
        for (const auto& [key, value] : values)
            if (!read.contains(key) && !pending.contains(key)) pending[key] = value;
        for (auto& [key, value] : read)
            if (!pending.contains(key)) values[key] = std::move(value);
        return Failure::None;
    }

    // The save is written afresh from what the game holds, which is all of it: where it is gone from the
    // folder, where it was found damaged in play (the damaged file kept beside as progress.db.damaged-N, with
    // its journal), and where another program put a file in its place (a backup restored, a copy put over it
    // in place, an empty file) or wrote into it. The game owns its save while it runs: such a file is neither
    // gone on from nor mixed with the game's, but kept beside as progress.db.replaced-N exactly as it was
    // found, with a journal that came with it and never with the game's own; one that holds just what the
    // game's save held is not kept. Until it succeeds, every entry waits to be written, so that the tries to
    // come write it all.
    Failure startAfresh(Found found) {
        const bool putInPlace = found == Found::PutInPlace;
        const std::vector<std::string> journals =
            putInPlace ? othersJournals() : std::vector<std::string>{"-wal", "-journal"};
        const bool ownJournalBeside = ownJournalInPlace();
        // Closed without a word to the file found there, or to the journals at its name.
        closeFile(!putInPlace);
        namespace fs = std::filesystem;
        std::error_code error;
        if (putInPlace && ownJournalBeside) {
            // The game's journal belongs to a file that is no longer there, and the next start would read it
            // into the one that is.
            fs::remove(named("-wal"), error);
            fs::remove(named("-shm"), error);
        }
        for (const auto& [key, value] : values) pending[key] = value;
        std::string kind;
        if (found == Found::Damaged) {
            kind = "damaged";
        } else if (putInPlace) {
            const std::optional<Entries> read = readAsFound(journals);
            if (!read || (*read != saved && *read != values)) kind = "replaced";
        } else {
            log("progress.db: the save is not in its folder; writing it again from what the game holds");
            fs::create_directories(folder, error);  // the folder may have gone with it
        }
        std::string keptAs;
        if (!replaceWithFresh(values, kind, journals, keptAs)) return Failure::CannotWrite;
        if (found == Found::Damaged) {
            messageBox(
                "Your saved progress was found damaged while you played. The game holds all of it and has "
                "saved it afresh; the damaged file was kept as " +
                    keptAs + ".",
                "Saved progress");
        } else if (!kind.empty()) {
            log("progress.db: another program put a file in its place; kept as %s, the game's save written",
                keptAs.c_str());
            messageBox(
                "Another program put a file in your save's place while the game was running. The game "
                "kept that file as " +
                    keptAs +
                    " and saved your progress in its place. To play from that file, move it back to "
                    "progress.db while the game is closed.",
                "Saved progress");
        }
        Entries read;
        Failure failure = openReadWrite(read);
        if (failure == Failure::None) pending.clear(), unsynced.clear(), saved = std::move(read);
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
        for (auto& [key, value] : pending) saved[key] = std::move(value);
        pending.clear();
        left = FileId::of(file());  // a commit may have put the journal into the file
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
        if (!writes() && !lookDue) return true;
        if (!now && retryIn > 0) {
            --retryIn;
            return false;
        }
        if (lookDue) lookedAt = Clock::now();
        Failure failure = Failure::None;
        switch (const Found found = look(lookDue); found) {
            case Found::Gone:  // a file that another program held at the start, and has since taken away, too
            case Found::PutInPlace:
                failure = startAfresh(found);
                break;
            case Found::NotOpen:
                failure = attach();
                break;
            case Found::JournalGone:
                // The commits it holds, and those to come, would be in a file that nothing finds again. They
                // go into the save itself, and the save is opened again with a new journal.
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
                closeFile();
                failure = attach();
                break;
            case Found::Damaged:
                failure = Failure::Damaged;
                break;
            case Found::Open:
                break;
        }
        // After the file, which may have had its folder made again: the lock beside it.
        if (lookDue) keepLock();
        // The look may have found more to write: what the file lacks of what the game holds.
        if (failure == Failure::None && writes()) failure = write(now);
        if (failure == Failure::Damaged && upsert) failure = startAfresh(Found::Damaged);
        if (failure == Failure::None) {
            retryIn = 0;
            return true;
        }
        // Kept for a later try; meanwhile the game goes on from memory.
        retryIn = failure == Failure::Busy ? kRetryBusyAfterCommits : kRetryAfterCommits;
        if (failure != Failure::Busy) tellCannotSave(sqlite3_errstr(lastError));
        return false;
    }

    void flush() {
        commit(true);
        // In WAL mode a checkpoint syncs the journal and then the file.
        if (db && canSave && upsert) {
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
            left = FileId::of(file());
        }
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
        // again, as in play, until it lets go. Another file put in its place meanwhile is not this one.
        log("progress.db: busy at the start; saving once it is free");
        s.saved = s.values;
        s.left = FileId::of(s.file());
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
}

bool Store::commitNow() {
    return impl_ && impl_->commit(true);
}

bool Store::canSave() const {
    return impl_ && impl_->canSave;
}

void Store::flush() {
    if (!impl_) return;
    impl_->flush();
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
