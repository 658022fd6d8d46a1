#include "save_keeper.hpp"

#include <algorithm>
#include <system_error>

#include "engine/platform_services.hpp"

namespace eng {

namespace fs = std::filesystem;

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

}  // namespace

SaveKeeper::SaveKeeper(fs::path folder, Callbacks callbacks)
    : folder_(std::move(folder)), callbacks_(std::move(callbacks)) {}

SaveKeeper::~SaveKeeper() {
    closeFile();
}

fs::path SaveKeeper::file() const {
    return folder_ / kFileName;
}

fs::path SaveKeeper::named(std::string_view end) const {
    return folder_ / (std::string(kFileName) + std::string(end));
}

// Closing puts the journal's commits into the file and deletes the journal, unless `intoFile` is false: then
// neither the file nor the journal at its name is touched.
void SaveKeeper::closeFile(bool intoFile) {
    if (upsert_) sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_ && !intoFile) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

int SaveKeeper::exec(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

bool SaveKeeper::othersCommitted() {
    int64_t count = 0;
    return upsert_ && othersCommits(db_, count) && count != dataVersion_;
}

// The save's files as the game leaves them now, after a change of its own: only those that are still the
// game's own are stamped anew.
void SaveKeeper::leaveStamp() {
    SaveStamp::Own own;
    own.isSave = [this](const FileStamp& at) { return disk_.isOpenSave(at); };
    own.isJournal = [this](const FileStamp& at) { return wal_ ? disk_.isOpenJournal(at) : !at; };
    if (disk_.written()) own.written = &*disk_.written();
    gameLeft_ = SaveStamp::takeOwn(file(), gameLeft_, own);
    if (upsert_) othersCommits(db_, dataVersion_);
}

bool SaveKeeper::open(Entries& values) {
    std::error_code ignored;
    fs::create_directories(folder_, ignored);

    // One running copy saves; a second one plays from what the first had saved and keeps its hands off.
    const SaveLock::Taken taken = lock_.take(named(".lock"));
    if (taken == SaveLock::Taken::CannotOpen) {
        values = readOnly(file());
        tellCannotSave("the save folder " + folder_.string() + " cannot be written");
        return false;
    }
    if (taken == SaveLock::Taken::HeldByAnother) {
        values = readOnly(file());
        toldCannotSave_ = true;
        log("progress.db: another copy of the game is running; this one will not save");
        callbacks_.tell(
            "Another copy of the game is running, so the progress made in this one will not be saved.",
            "Cannot save");
        return false;
    }

    canSave_ = true;
    Failure failure = attach();
    if (failure == Failure::None) {
        values = held_;
        return true;
    }
    bool current = true;
    if (held_.empty()) held_ = readOnly(file(), false, &current);
    values = held_;
    if (failure == Failure::Busy && current) {
        // Another program holds the file for now: the game plays from what it holds, and the commits try
        // again, as in play, until it lets go. Another file put in its place meanwhile is not this one.
        log("progress.db: busy at the start; saving once it is free");
        saved_ = held_;
        gameLeft_ = SaveStamp::take(file());
        return true;
    }
    // A save that is held so that its latest entries cannot be read is not saved over: what the game would
    // write, from a start without them, would replace the progress it holds.
    canSave_ = false;
    tellCannotSave(failure == Failure::Busy ? "the save file is locked" : "the save file cannot be written");
    return false;
}

// Opens the file read-write, reads every entry into `read` and prepares the write; the first failure tells
// what went wrong, and leaves the file closed.
Failure SaveKeeper::openReadWrite(Entries& read) {
    const std::string path = file().string();
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, disk_.name());
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db_, patienceMs_);
        sqlite3_extended_result_codes(db_, 1);
        // A file system that cannot share the journal's index keeps the journal SQLite had.
        auto mode = [](void* wal, int, char** value, char**) {
            *static_cast<bool*>(wal) = value[0] && std::string_view(value[0]) == "wal";
            return 0;
        };
        rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL", mode, &wal_, nullptr);
    }
    if (rc == SQLITE_OK) rc = exec("PRAGMA synchronous=NORMAL");
    // The journal is emptied into the file by the keeper, at rest; never inside a commit.
    if (rc == SQLITE_OK) rc = exec("PRAGMA wal_autocheckpoint=0");
    Failure failure = classify(rc);
    if (rc == SQLITE_OK) failure = classifyEntries(rc = prepareEntries(db_, read, upsert_));
    if (failure == Failure::None) {
        filled_ = false;
        leaveStamp();
        journalHolds_ = gameLeft_.journal.size > 0;  // a session ended before it was emptied, say
        return failure;
    }
    whyNot_ = failureText(db_, rc);
    // A held file is tried again within moments; only other failures are worth a line each.
    if (failure != Failure::Busy) log("progress.db: %s", whyNot_.c_str());
    if (upsert_) sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    read.clear();
    return failure;
}

// Opens the file for writing, at the start or, while another program held it then, at a later commit. A
// damaged or unusable save is set aside and a fresh one gets what could still be read from it, with what
// this session changed over that. Once open, the file's entries are read, and the session's own changes
// stand over them.
Failure SaveKeeper::attach() {
    Entries read;
    Failure failure = openReadWrite(read);
    if (failure == Failure::Damaged || failure == Failure::Unusable) {
        Entries salvaged = readOnly(file(), true);
        for (auto& [key, value] : held_) salvaged[key] = value;
        KeptBeside::Names names =
            putFreshSave(file(), salvaged, "damaged", {SaveStamp::kJournal, SaveStamp::kRollback});
        if (!names) {
            whyNot_ = names.failure;
            held_ = std::move(salvaged);  // shown, though it cannot be saved
            callbacks_.adopt(held_);
            return Failure::CannotWrite;
        }
        const std::string what =
            salvaged.empty() ? "Your saved progress was damaged and could not be read, so the game starts "
                               "afresh. The old file was kept as "
                             : "Your saved progress was damaged. What could still be read was kept; the old "
                               "file was kept as ";
        callbacks_.tell(what + KeptBeside::keptAs(names.kept) + ".", "Saved progress");
        failure = openReadWrite(read);
    }
    if (failure != Failure::None) return failure;
    saved_ = read;
    // What the game holds and the file lacks is written to it, so that it never shows what the next start
    // would not find: the entries read while the file was busy at the start, and those of a journal deleted
    // in play that its checkpoint could not put into the file.
    for (const auto& [key, value] : held_)
        if (!read.contains(key) && !pending_.contains(key)) pending_[key] = value;
    Entries adopted;
    for (auto& [key, value] : read)
        if (!pending_.contains(key) && (!held_.contains(key) || held_[key] != value))
            held_[key] = adopted[key] = std::move(value);
    if (!adopted.empty()) callbacks_.adopt(adopted);
    return Failure::None;
}

// Another program changed the save: put another file in its place (a backup restored, a copy moved or put
// over it in place, an empty file), or wrote into it or its journal (a save editor's commit, a copy of a
// journal). The game owns its save while it runs: what the files at the save's name hold, read together as
// the next start would read them, is neither gone on from nor mixed with the game's. Where it is what the
// game's save holds, or what a file kept beside in this session held, the game's save is written in its
// place without a word; otherwise it is kept beside first as progress.db.replaced-N, with the journals that
// go with it, exactly as found. Files that cannot be read are no evidence: nothing is judged or written
// until they can be.
Failure SaveKeeper::changedByAnother(const SaveLook& look) {
    const FoundSave found = readAsFound(file(), look.journals);
    if (found.kind == FoundSave::Kind::Unreadable) {
        whyNot_ = found.why;
        log("progress.db: the save's files cannot be read to look at them: %s", found.why.c_str());
        return Failure::CannotWrite;
    }
    const bool save = found.kind == FoundSave::Kind::Save;
    bool same = save && (found.entries == saved_ || found.entries == held_);
    for (const Entries& kept : keptThisSession_) same = same || (save && found.entries == kept);
    return startAfresh(same ? Found::Same : Found::Replaced, look, save ? &found.entries : nullptr);
}

// The save is written afresh from what the game holds, which is all of it: where it is gone from the folder,
// found damaged in play (the damaged file kept beside as progress.db.damaged-N, with its journal), or changed
// by another program. Until it succeeds, every entry waits to be written, so that the tries to come write it
// all.
Failure SaveKeeper::startAfresh(Found found, const SaveLook& look, const Entries* read) {
    const bool another = found == Found::Same || found == Found::Replaced;
    // Closed without a word to the file found there, or to the journals at its name.
    closeFile(!another);
    std::error_code error;
    if (another && look.found.journal &&
        std::find(look.journals.begin(), look.journals.end(), SaveStamp::kJournal) == look.journals.end()) {
        // The game's journal belongs to a file that is no longer there, and the next start would read it
        // into the one that is.
        fs::remove(named(SaveStamp::kJournal), error);
        fs::remove(named(SaveStamp::kIndex), error);
    }
    for (const auto& [key, value] : held_) pending_[key] = value;
    std::string kind;
    std::vector<std::string> journals = look.journals;
    if (found == Found::Damaged) {
        kind = "damaged";
        journals = {SaveStamp::kJournal, SaveStamp::kRollback};
    } else if (found == Found::Replaced) {
        kind = "replaced";
    } else if (found == Found::Gone) {
        log("progress.db: the save is not in its folder; writing it again from what the game holds");
        fs::create_directories(folder_, error);  // the folder may have gone with it
    }
    stays_ = another ? Stays::OthersFile : found == Found::Gone ? Stays::Nothing : Stays::Earlier;
    const KeptBeside::Names names = putFreshSave(file(), held_, kind, journals);
    if (!names) {
        whyNot_ = names.failure;
        // A file that another program took away again meanwhile is for the next look, moments later.
        return another && !fs::exists(file(), error) ? Failure::Busy : Failure::CannotWrite;
    }
    stays_ = Stays::Earlier;
    if (found == Found::Damaged) {
        callbacks_.tell(
            "Your saved progress was found damaged while you played. The game holds all of it and has saved "
            "it afresh; the damaged file was kept as " +
                KeptBeside::keptAs(names.kept) + ".",
            "Saved progress");
    } else if (found == Found::Replaced) {
        if (read) keptThisSession_.push_back(*read);
        log("progress.db: another program changed the save or put a file in its place; kept as %s, the "
            "game's save written",
            KeptBeside::keptAs(names.kept).c_str());
        callbacks_.tell(
            "Another program changed your save or put another file in its place while the game was running. "
            "The game kept what it found as " +
                KeptBeside::keptAs(names.kept) + " and saved your progress in its place. To play from " +
                (names.kept.size() > 1 ? "them, " : "that file, ") +
                KeptBeside::moveBack(file(), names.kept) + " while the game is closed.",
            "Saved progress");
    }
    Entries reopened;
    Failure failure = openReadWrite(reopened);
    if (failure == Failure::None) pending_.clear(), unsynced_.clear(), saved_ = std::move(reopened);
    return failure;
}

void SaveKeeper::tellCannotSave(const std::string& why) {
    if (toldCannotSave_) return;
    toldCannotSave_ = true;
    log("progress.db: cannot save: %s", why.c_str());
    const char* meanwhile = "what was saved before stays as it was.";
    if (stays_ == Stays::OthersFile)
        meanwhile =
            "the file that another program put in the save's place stays as it was, and the game saves your "
            "progress once it can.";
    if (stays_ == Stays::Nothing) meanwhile = "the game saves your progress once it can.";
    callbacks_.tell(
        "Your progress cannot be saved (" + why + "). You can keep playing; " + std::string(meanwhile),
        "Cannot save");
}

void SaveKeeper::take(Changes changes) {
    for (auto& [key, value] : changes) {
        held_[key] = value;
        pending_[key] = std::move(value);
    }
}

// `durable`: the commit is on the disk, not only in the journal, before this returns true, and so is every
// earlier commit. The journal holds them all, and its sync takes them along; with nothing new to commit the
// journal is synced by itself, which takes no lock, so that a save that another program holds keeps back
// only what was never committed. OthersCommit: another program committed to the save since the last look,
// which the game's commit would lay itself over; it is asked inside the write transaction, where no other
// commit can come between.
Failure SaveKeeper::write(bool durable) {
    if (pending_.empty()) {
        if (!syncJournal(db_, wal_)) {
            whyNot_ = sqlite3_errstr(SQLITE_IOERR_FSYNC);
            return Failure::CannotWrite;
        }
        unsynced_.clear();
        return Failure::None;
    }
    if (durable) exec("PRAGMA synchronous=FULL");
    // BEGIN IMMEDIATE takes the write lock first, so a busy file is left untouched.
    int rc = exec("BEGIN IMMEDIATE");
    Failure failure = classify(rc);
    if (int64_t count = 0; rc == SQLITE_OK && othersCommits(db_, count) && count != dataVersion_) {
        exec("ROLLBACK");
        failure = Failure::OthersCommit;
    } else if (rc == SQLITE_OK) {
        rc = writeEntries(upsert_, pending_);
        if (rc == SQLITE_OK) rc = exec("COMMIT");
        if (rc != SQLITE_OK) {
            rc = sqlite3_extended_errcode(db_);
            whyNot_ = failureText(db_, rc);
            failure = classify(rc);
            log("progress.db: write failed: %s", whyNot_.c_str());
            exec("ROLLBACK");
        }
    } else {
        whyNot_ = sqlite3_errstr(rc);
    }
    if (durable) exec("PRAGMA synchronous=NORMAL");
    if (failure != Failure::None) return failure;
    if (durable) {
        unsynced_.clear();
    } else {
        for (auto& [key, value] : pending_) unsynced_[key] = value;
    }
    for (auto& [key, value] : pending_) saved_[key] = std::move(value);
    pending_.clear();
    committedAt_ = Clock::now();
    journalHolds_ = wal_;
    leaveStamp();
    return Failure::None;
}

bool SaveKeeper::commit(bool now, int commits) {
    if (!canSave_) {
        pending_.clear();
        return false;
    }
    auto writes = [&] { return !pending_.empty() || (now && !unsynced_.empty()); };
    // The whole file is looked at once a second, at once when asked, and before the journal is emptied into
    // it at rest; a write looks at its header.
    const bool emptying = emptyingDue();
    const bool lookDue = now || emptying || Clock::now() - lookedAt_ >= kLookEvery;
    if (!writes() && !lookDue) return true;
    if (!now && retryIn_ > 0) {
        retryIn_ -= commits;
        if (retryIn_ > 0) return false;
    }
    if (lookDue) lookedAt_ = Clock::now();
    Failure failure = look(lookDue, othersCommitted());
    // After the file, which may have had its folder made again: the lock beside it.
    if (lookDue) lock_.keep();
    // The look may have found more to write: what the file lacks of what the game holds.
    if (failure == Failure::None && writes()) failure = write(now);
    if (failure == Failure::OthersCommit) failure = look(lookDue, true);
    if (failure == Failure::None && writes()) failure = write(now);
    if (failure == Failure::Damaged && upsert_) failure = startAfresh(Found::Damaged);
    if (failure == Failure::None) {
        retryIn_ = 0;
        emptyJournalWhenDue(lookDue);
        return true;
    }
    // Kept for a later try, soon for a file held or committed to by another program in the moment of the
    // game's write; meanwhile the game goes on from memory. A look that could not read the files tells the
    // player only where something waits to be saved.
    const bool soon = failure == Failure::Busy || failure == Failure::OthersCommit;
    retryIn_ = soon ? kRetryBusyAfterCommits : kRetryAfterCommits;
    if (!soon && writes()) tellCannotSave(whyNot_);
    return false;
}

SaveKeeper::Clock::time_point SaveKeeper::nextDue() const {
    // A retry after a failure waits for the game's commits, which it counts.
    if (retryIn_ > 0) return Clock::time_point::max();
    const Clock::time_point look = lookedAt_ + kLookEvery;
    return journalHolds_ && upsert_
               ? std::min(look, std::max(committedAt_ + kIntoFileAfter, emptiedAt_ + kLookEvery))
               : look;
}

// Looks at the save's files against what the game left there and does what they call for;
// `othersCommitted`: the connection saw another program's commit; `whole`: the open save is read through
// again.
Failure SaveKeeper::look(bool whole, bool othersCommitted) {
    const SaveLook look = SaveLook::at(file(), gameLeft_, othersCommitted);
    switch (look.state) {
        case SaveLook::State::Gone:  // one that another program held at the start and took away, too
            return startAfresh(Found::Gone);
        case SaveLook::State::Changed:
            return changedByAnother(look);
        case SaveLook::State::JournalGone:
            if (!upsert_) break;
            // The commits it holds, and those to come, would be in a file that nothing finds again. They go
            // into the save itself, and the save is opened again with a new journal.
            sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
            closeFile();
            return attach();
        case SaveLook::State::Unchanged:
            gameLeft_ = look.found;  // at most its times or mode set: the same files still
            break;
    }
    if (!upsert_) return attach();  // not open for writing yet: busy at the start, say
    if (!headerIntact(db_, filled_) || (whole && !pagesIntact(db_))) return Failure::Damaged;
    return Failure::None;
}

// About a second after the last commit, or once the journal has grown large, the journal is emptied into
// the file and cut to nothing (SQLite's own emptying, which would come in a commit, is off): the save's file
// alone then holds all of it, for a copy of it to take, and nothing of the game's journal can be read into a
// file put in its place. At rest it comes only just after a look found the files as the game left them. A
// reader that another program holds may keep it off; it is tried again a second later, never waited for.
void SaveKeeper::emptyJournalWhenDue(bool looked) {
    const auto now = Clock::now();
    const bool atRest = looked && now - committedAt_ >= kIntoFileAfter;
    const bool large = gameLeft_.journal.size >= kJournalLarge && now - emptiedAt_ >= kLookEvery;
    if ((!atRest && !large) || !journalHolds_ || !upsert_ || !pending_.empty()) return;
    emptiedAt_ = now;
    emptyJournal();
}

bool SaveKeeper::emptyingDue() const {
    const auto now = Clock::now();
    return journalHolds_ && now - committedAt_ >= kIntoFileAfter && now - emptiedAt_ >= kLookEvery;
}

void SaveKeeper::emptyJournal() {
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    leaveStamp();
    journalHolds_ = gameLeft_.journal.size > 0;  // kept off by a reader
}

bool SaveKeeper::flush() {
    const bool saved = commit(true);
    // In WAL mode a checkpoint syncs the journal and then the file.
    if (db_ && canSave_ && upsert_) emptyJournal();
    return saved;
}

bool SaveKeeper::commitBeforeQuit() {
    patienceMs_ = kQuitPatienceMs;
    if (db_) sqlite3_busy_timeout(db_, patienceMs_);
    const bool saved = commit(true);
    patienceMs_ = 0;
    if (db_) sqlite3_busy_timeout(db_, 0);
    return saved;
}

}  // namespace eng
