#include "store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/platform_services.hpp"
#include "kept_beside.hpp"
#include "save_entries.hpp"
#include "save_lock.hpp"
#include "save_stamp.hpp"

namespace eng {

namespace {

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
// This long after the last commit, the journal is emptied into the save, so that the file alone holds it.
constexpr auto kIntoFileAfter = std::chrono::seconds(1);
// A journal this large is emptied into the file in play too (SQLite's own size for it).
constexpr off_t kJournalLarge = 1000 * 4096;
using Clock = std::chrono::steady_clock;

// What the game does with the file found at the save's name before it writes its own there.
enum class Found {
    Gone,      // none there: written again from what the game holds
    Damaged,   // the game's own, no longer a save: kept beside as progress.db.damaged-N
    Same,      // another's, holding what the game's save holds: the game's written over it
    Replaced,  // another's: kept beside as progress.db.replaced-N
};

}  // namespace

struct Store::Impl {
    std::filesystem::path folder;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;  // prepared once the file is open for writing
    SaveLock lock;
    bool canSave = false;  // this copy owns the save; false for a second copy or an unwritable folder or file
    bool toldCannotSave = false;
    int retryIn = 0;
    std::string whyNot;       // why the last write failed, as the player is told
    bool othersFile = false;  // the last write failed with another program's file at the save's name
    int patienceMs = 0;       // how long a statement waits for a file that another program holds
    Entries values;
    std::map<std::string, Value> pending;   // written since the last commit
    std::map<std::string, Value> unsynced;  // committed since the last commit that reached the disk
    Entries saved;                          // what the game's save holds, as the game left it
    SaveStamp gameLeft;                     // the save's files as the game left them
    int64_t dataVersion = 0;                // the connection's count of other programs' commits
    std::vector<Entries> keptThisSession;   // what each file kept beside as replaced held
    Clock::time_point lookedAt{};           // the last look at the file
    Clock::time_point committedAt{};        // the last commit
    Clock::time_point emptiedAt{};          // the last time the journal was emptied into the file
    bool wal = false;                       // the open save keeps its journal beside it, as progress.db-wal
    bool filled = false;                    // the open save's file has held its first pages
    bool journalHolds = false;              // the journal holds commits that are not in the file yet
    // The journal emptied into the file off the game's thread, which has the connection back with the
    // save's files as the checkpoint left them.
    std::future<SaveStamp> intoFile;

    ~Impl() {
        connectionBack(true);
        closeFile();
    }

    std::filesystem::path file() const { return folder / kFileName; }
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

    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    bool othersCommitted() {
        int64_t count = 0;
        return upsert && othersCommits(db, count) && count != dataVersion;
    }

    // The save's files as the game leaves them now, after a change of its own.
    void leaveStamp() {
        gameLeft = SaveStamp::take(file(), &gameLeft);
        if (upsert) othersCommits(db, dataVersion);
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
        if (rc == SQLITE_OK) rc = exec("PRAGMA wal_autocheckpoint=0");
        Failure failure = rc == SQLITE_OK ? prepareEntries(db, read, upsert) : classify(rc);
        if (failure == Failure::None) {
            filled = false;
            leaveStamp();
            journalHolds = gameLeft.journal.size > 0;  // a session ended before it was emptied, say
            return failure;
        }
        whyNot = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        // A held file is tried again within moments; only other failures are worth a line each.
        if (failure != Failure::Busy) log("progress.db: %s", whyNot.c_str());
        if (upsert) sqlite3_finalize(upsert);
        upsert = nullptr;
        sqlite3_close_v2(db);
        db = nullptr;
        read.clear();
        return failure;
    }

    // A fresh save of `entries` in the save's place, the file found there kept first where `kind` is given;
    // false, with `whyNot` told, where it cannot be.
    bool replaceWithFresh(const Entries& entries, std::string_view kind,
                          const std::vector<std::string>& journals, std::vector<std::string>& kept) {
        KeptBeside::Names names = putFreshSave(file(), entries, kind, journals);
        if (!names) whyNot = names.failure;
        kept = std::move(names.kept);
        return bool(names);
    }

    // Opens the file for writing, at the start or, while another program held it then, at a later commit.
    // A damaged or unusable save is set aside and a fresh one gets what could still be read from it, with
    // what this session changed over that. Once open, the file's entries are read, and the session's own
    // changes stand over them.
    Failure attach() {
        Entries read;
        Failure failure = openReadWrite(read);
        if (failure == Failure::Damaged || failure == Failure::Unusable) {
            Entries salvaged = readOnly(file(), true);
            for (auto& [key, value] : values) salvaged[key] = value;
            std::vector<std::string> kept;
            if (!replaceWithFresh(salvaged, "damaged", {SaveStamp::kJournal, SaveStamp::kRollback}, kept)) {
                values = std::move(salvaged);  // shown, though it cannot be saved
                return Failure::CannotWrite;
            }
            const std::string what =
                salvaged.empty() ? "Your saved progress was damaged and could not be read, so the game "
                                   "starts afresh. The old file was kept as "
                                 : "Your saved progress was damaged. What could still be read was kept; "
                                   "the old file was kept as ";
            messageBox(what + KeptBeside::keptAs(kept) + ".", "Saved progress");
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

    // Another program changed the save: put another file in its place (a backup restored, a copy moved or
    // put over it in place, an empty file), or wrote into it or its journal (a save editor's commit, a copy
    // of a journal). The game owns its save while it runs: what the files at the save's name hold, read
    // together as the next start would read them, is neither gone on from nor mixed with the game's. Where
    // it is what the game's save holds, or what a file kept beside in this session held, the game's save is
    // written in its place without a word; otherwise it is kept beside first as progress.db.replaced-N, with
    // the journals that go with it, exactly as found.
    Failure changedByAnother(const SaveLook& look) {
        const std::optional<Entries> read = readAsFound(file(), look.journals);
        Found found = Found::Replaced;
        if (read && (*read == saved || *read == values)) found = Found::Same;
        for (const Entries& kept : keptThisSession)
            if (read && *read == kept) found = Found::Same;
        return startAfresh(found, look, read);
    }

    // The save is written afresh from what the game holds, which is all of it: where it is gone from the
    // folder, found damaged in play (the damaged file kept beside as progress.db.damaged-N, with its
    // journal), or changed by another program. Until it succeeds, every entry waits to be written, so that
    // the tries to come write it all.
    Failure startAfresh(Found found, const SaveLook& look = {}, const std::optional<Entries>& read = {}) {
        const bool another = found == Found::Same || found == Found::Replaced;
        // Closed without a word to the file found there, or to the journals at its name.
        closeFile(!another);
        namespace fs = std::filesystem;
        std::error_code error;
        if (another && look.found.journal &&
            std::find(look.journals.begin(), look.journals.end(), SaveStamp::kJournal) ==
                look.journals.end()) {
            // The game's journal belongs to a file that is no longer there, and the next start would read it
            // into the one that is.
            fs::remove(named(SaveStamp::kJournal), error);
            fs::remove(named("-shm"), error);
        }
        for (const auto& [key, value] : values) pending[key] = value;
        std::string kind;
        std::vector<std::string> journals = look.journals;
        if (found == Found::Damaged) {
            kind = "damaged";
            journals = {SaveStamp::kJournal, SaveStamp::kRollback};
        } else if (found == Found::Replaced) {
            kind = "replaced";
        } else if (found == Found::Gone) {
            log("progress.db: the save is not in its folder; writing it again from what the game holds");
            fs::create_directories(folder, error);  // the folder may have gone with it
        }
        std::vector<std::string> kept;
        othersFile = another;
        if (!replaceWithFresh(values, kind, journals, kept)) {
            // A file that another program took away again meanwhile is for the next look, moments later.
            return another && !fs::exists(file(), error) ? Failure::Busy : Failure::CannotWrite;
        }
        othersFile = false;
        if (found == Found::Damaged) {
            messageBox(
                "Your saved progress was found damaged while you played. The game holds all of it and has "
                "saved it afresh; the damaged file was kept as " +
                    KeptBeside::keptAs(kept) + ".",
                "Saved progress");
        } else if (found == Found::Replaced) {
            if (read) keptThisSession.push_back(*read);
            log("progress.db: another program changed the save or put a file in its place; kept as %s, "
                "the game's save written",
                KeptBeside::keptAs(kept).c_str());
            messageBox(
                "Another program changed your save or put another file in its place while the game was "
                "running. The game kept what it found as " +
                    KeptBeside::keptAs(kept) + " and saved your progress in its place. To play from " +
                    (kept.size() > 1 ? "them, " : "that file, ") + KeptBeside::moveBack(file(), kept) +
                    " while the game is closed.",
                "Saved progress");
        }
        Entries reopened;
        Failure failure = openReadWrite(reopened);
        if (failure == Failure::None) pending.clear(), unsynced.clear(), saved = std::move(reopened);
        return failure;
    }

    void tellCannotSave(const std::string& why) {
        if (toldCannotSave) return;
        toldCannotSave = true;
        log("progress.db: cannot save: %s", why.c_str());
        const std::string meanwhile =
            othersFile
                ? "the file that another program put in the save's place stays as it was, and the game "
                  "saves your progress once it can."
                : "what was saved before stays as it was.";
        messageBox("Your progress cannot be saved (" + why + "). You can keep playing; " + meanwhile,
                   "Cannot save");
    }

    // `durable`: the commit is on the disk, not only in the journal, before this returns true, and so is
    // every earlier commit. The journal holds them all, and its sync takes them along; with nothing new to
    // commit the journal is synced by itself, which takes no lock, so that a save that another program
    // holds keeps back only what was never committed. Changed: another program committed to the save since
    // the last look, which the game's commit would lay itself over.
    Failure write(bool durable) {
        if (pending.empty()) {
            if (!syncJournal(db, wal)) {
                whyNot = sqlite3_errstr(SQLITE_IOERR_FSYNC);
                return Failure::CannotWrite;
            }
            unsynced.clear();
            return Failure::None;
        }
        if (durable) exec("PRAGMA synchronous=FULL");
        // BEGIN IMMEDIATE takes the write lock first, so a busy file is left untouched.
        int rc = exec("BEGIN IMMEDIATE");
        Failure failure = classify(rc);
        if (int64_t count = 0; rc == SQLITE_OK && othersCommits(db, count) && count != dataVersion) {
            exec("ROLLBACK");
            failure = Failure::Changed;
        } else if (rc == SQLITE_OK) {
            rc = writeEntries(upsert, pending);
            if (rc == SQLITE_OK) rc = exec("COMMIT");
            if (rc != SQLITE_OK) {
                whyNot = sqlite3_errmsg(db);
                failure = classify(sqlite3_extended_errcode(db));
                log("progress.db: write failed: %s", whyNot.c_str());
                exec("ROLLBACK");
            }
        } else {
            whyNot = sqlite3_errstr(rc);
        }
        if (durable) exec("PRAGMA synchronous=NORMAL");
        if (failure != Failure::None) return failure;
        if (durable) {
            unsynced.clear();
        } else {
            for (auto& [key, value] : pending) unsynced[key] = value;
        }
        for (auto& [key, value] : pending) saved[key] = std::move(value);
        pending.clear();
        committedAt = Clock::now();
        journalHolds = wal;
        leaveStamp();  // a commit may have put the journal into the file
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
        if (!connectionBack(now)) return pending.empty();
        auto writes = [&] { return !pending.empty() || (now && !unsynced.empty()); };
        // The whole file is looked at once a second, and at once when asked; a write looks at its header.
        const bool lookDue = now || Clock::now() - lookedAt >= kLookEvery;
        if (!writes() && !lookDue) return true;
        if (!now && retryIn > 0) {
            --retryIn;
            return false;
        }
        if (lookDue) lookedAt = Clock::now();
        Failure failure = look(lookDue, othersCommitted());
        // After the file, which may have had its folder made again: the lock beside it.
        if (lookDue) lock.keep();
        // The look may have found more to write: what the file lacks of what the game holds.
        if (failure == Failure::None && writes()) failure = write(now);
        if (failure == Failure::Changed) failure = look(lookDue, true);
        if (failure == Failure::None && writes()) failure = write(now);
        if (failure == Failure::Damaged && upsert) failure = startAfresh(Found::Damaged);
        if (failure == Failure::None) {
            retryIn = 0;
            emptyJournalWhenDue();
            return true;
        }
        // Kept for a later try, soon for a file held or committed to by another program in the moment of the
        // game's write; meanwhile the game goes on from memory.
        const bool soon = failure == Failure::Busy || failure == Failure::Changed;
        retryIn = soon ? kRetryBusyAfterCommits : kRetryAfterCommits;
        if (!soon) tellCannotSave(whyNot);
        return false;
    }

    // Looks at the save's files against what the game left there and does what they call for;
    // `othersCommitted`: the connection saw another program's commit; `whole`: the open save is read through
    // again.
    Failure look(bool whole, bool othersCommitted) {
        const SaveLook look = SaveLook::at(file(), gameLeft, othersCommitted);
        switch (look.state) {
            case SaveLook::State::Gone:  // one that another program held at the start and took away, too
                return startAfresh(Found::Gone);
            case SaveLook::State::Changed:
                return changedByAnother(look);
            case SaveLook::State::JournalGone:
                if (!upsert) break;
                // The commits it holds, and those to come, would be in a file that nothing finds again. They
                // go into the save itself, and the save is opened again with a new journal.
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
                closeFile();
                return attach();
            case SaveLook::State::Unchanged:
                gameLeft = look.found;  // at most its times or mode set: the same files still
                break;
        }
        if (!upsert) return attach();  // not open for writing yet: busy at the start, say
        if (!headerIntact(db, filled) || (whole && !pagesIntact(db))) return Failure::Damaged;
        return Failure::None;
    }

    // About a second after the last commit, or once the journal has grown large, the journal is emptied
    // into the file and cut to nothing, off the game's thread (SQLite's own emptying, which would come in a
    // commit, is off): the save's file alone then holds all of it, for a copy of it to take, and nothing of
    // the game's journal can be read into a file put in its place. It starts only just after a look found
    // the files as the game left them. A reader that another program holds may keep it off; it is tried
    // again a second later, never waited for.
    void emptyJournalWhenDue() {
        const auto now = Clock::now();
        if (!journalHolds || !upsert || !pending.empty() || intoFile.valid() ||
            now - emptiedAt < kLookEvery ||
            (now - committedAt < kIntoFileAfter && gameLeft.journal.size < kJournalLarge))
            return;
        emptiedAt = now;
        sqlite3* connection = db;
        const std::filesystem::path save = file();
        auto checkpoint = [connection, save, before = gameLeft] {
            sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            return SaveStamp::take(save, &before);
        };
        // Where no thread can be had (or SQLite is built without them), it runs at the next commit instead.
        try {
            intoFile =
                std::async(sqlite3_threadsafe() ? std::launch::async : std::launch::deferred, checkpoint);
        } catch (const std::system_error&) {
            intoFile = std::async(std::launch::deferred, checkpoint);
        }
    }

    // True once the connection is the game thread's again (at once with `wait`). The checkpoint changed the
    // save's files, which are stamped as it left them; where another file came to a name meanwhile, the
    // stamp from before stays, for the next look to find it.
    bool connectionBack(bool wait) {
        if (!intoFile.valid()) return true;
        if (!wait && intoFile.wait_for(std::chrono::seconds(0)) == std::future_status::timeout) return false;
        SaveStamp after = intoFile.get();
        const auto same = [](const FileStamp& a, const FileStamp& b) { return a.sameFile(b) || (!a && !b); };
        if (same(after.file, gameLeft.file) && same(after.journal, gameLeft.journal) &&
            same(after.rollback, gameLeft.rollback))
            gameLeft = std::move(after);
        journalHolds = gameLeft.journal.size > 0;  // kept off by a reader, or commits came since
        return true;
    }

    void flush() {
        commit(true);
        connectionBack(true);
        // In WAL mode a checkpoint syncs the journal and then the file.
        if (db && canSave && upsert) {
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
            leaveStamp();
            journalHolds = gameLeft.journal.size > 0;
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

    // The key's value where it holds one of type T.
    template <typename T>
    const T* value(const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? nullptr : std::get_if<T>(&it->second);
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
    const SaveLock::Taken taken = s.lock.take(s.named(".lock"));
    if (taken == SaveLock::Taken::CannotOpen) {
        s.values = readOnly(s.file());
        s.tellCannotSave("the save folder " + folder.string() + " cannot be written");
        return;
    }
    if (taken == SaveLock::Taken::HeldByAnother) {
        s.values = readOnly(s.file());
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
    if (s.values.empty()) s.values = readOnly(s.file(), false, &current);
    if (failure == Failure::Busy && current) {
        // Another program holds the file for now: the game plays from what it holds, and the commits try
        // again, as in play, until it lets go. Another file put in its place meanwhile is not this one.
        log("progress.db: busy at the start; saving once it is free");
        s.saved = s.values;
        s.gameLeft = SaveStamp::take(s.file());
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
    flush();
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
    if (impl_) impl_->flush();
}

bool Store::getBool(const std::string& key, bool fallback) const {
    const int64_t* i = impl_ ? impl_->value<int64_t>(key) : nullptr;
    return i ? *i != 0 : fallback;
}

int Store::getInt(const std::string& key, int fallback) const {
    const int64_t* i = impl_ ? impl_->value<int64_t>(key) : nullptr;
    return i ? int(*i) : fallback;
}

float Store::getFloat(const std::string& key, float fallback) const {
    if (const double* d = impl_ ? impl_->value<double>(key) : nullptr) return float(*d);
    const int64_t* i = impl_ ? impl_->value<int64_t>(key) : nullptr;  // a number written as an integer
    return i ? float(*i) : fallback;
}

std::string Store::getString(const std::string& key, const std::string& fallback) const {
    const std::string* text = impl_ ? impl_->value<std::string>(key) : nullptr;
    return text ? *text : fallback;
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
