#include "save_keeper.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/log.hpp"

namespace eng {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "progress.db";
// After a failed write the next try comes this much later: soon for a file that another program holds for a
// moment (a try that finds it held costs next to nothing, and never waits), every five seconds for a disk
// that is full or cannot be written.
constexpr auto kRetryBusyAfter = std::chrono::milliseconds(100);
constexpr auto kRetryAfter = std::chrono::seconds(5);
// At quit the game waits this long for a save file that another program holds.
constexpr int kQuitPatienceMs = 1500;
// This long after the last commit, the journal is emptied into the save, so that the file alone holds it.
constexpr auto kIntoFileAfter = std::chrono::seconds(1);
// A journal this large is emptied into the file in play too (SQLite's own size for it).
constexpr off_t kJournalLarge = 1000 * 4096;

// A failure of another program's making (a file held, read, committed to, put in the save's place or taken
// away) is tried again soon: a try that meets it again costs next to nothing. The disk's failures wait.
bool soon(Failure failure) {
    return failure == Failure::Busy || failure == Failure::Read || failure == Failure::OthersCommit ||
           failure == Failure::TakenAway;
}

SaveClock::Clock::duration retryAfter(Failure failure) {
    return soon(failure) ? SaveClock::Clock::duration(kRetryBusyAfter)
                         : SaveClock::Clock::duration(kRetryAfter);
}

}  // namespace

SaveKeeper::SaveKeeper(fs::path folder, Callbacks callbacks, const SaveClock& clock)
    : folder_(std::move(folder)), callbacks_(std::move(callbacks)), clock_(clock) {}

SaveKeeper::~SaveKeeper() {
    const FileStamp journal = FileStamp::of(SaveStamp::named(file(), SaveStamp::kJournal));
    const bool gamesJournal = conn_.db && conn_.wal && disk_.isOpenJournal(journal);
    const bool lacks = conn_.fileLacks;
    closeFile();
    // The close deletes the journal only where no other program has the save open; what stays is said.
    const FileStamp left = FileStamp::of(SaveStamp::named(file(), SaveStamp::kJournal));
    if (!gamesJournal || !left.sameFile(journal)) return;
    // Where nothing else failed, the close itself found another connection on the save.
    const bool others = failing_.failure == Failure::None || failing_.failure == Failure::Read ||
                        failing_.failure == Failure::Busy;
    const std::string why = others ? "another program has the save open" : failing_.why;
    log(lacks
            ? "progress.db: the game closed with its latest progress in progress.db-wal, which could not go "
              "into progress.db (%s): keep the two files together"
            : "progress.db: the game's journal, progress.db-wal, stays beside the save (%s)",
        why.c_str());
}

bool SaveKeeper::goneFromName() const {
    int error = 0;
    return !FileStamp::of(file(), &error) && error == ENOENT;
}

fs::path SaveKeeper::file() const {
    return folder_ / kFileName;
}

SaveStamp::Own SaveKeeper::own() const {
    SaveStamp::Own own;
    own.isSave = [this](const FileStamp& at) { return disk_.isOpenSave(at); };
    own.isJournal = [this](const FileStamp& at) { return conn_.wal ? disk_.isOpenJournal(at) : !at; };
    own.readSave = [this] { return disk_.readOpenSave(); };
    own.readJournal = [this] { return disk_.readOpenJournal(); };
    own.whyNotRead = [this] { return disk_.readFailure(); };
    if (disk_.written()) own.written = &*disk_.written();
    return own;
}

SaveKeeper::AtName SaveKeeper::fileAtName() const {
    int error = 0;
    const FileStamp at = FileStamp::of(file(), &error);
    if (!at) return error == ENOENT ? AtName::Nothing : AtName::Unknown;  // a folder that cannot be entered
    if (!disk_.isOpenSave(at)) return AtName::Anothers;
    const std::optional<std::string> bytes = disk_.readOpenSave();
    if (!bytes || !disk_.written()) return AtName::Unknown;
    return *bytes == *disk_.written() ? AtName::Games : AtName::Anothers;
}

// Everything the game holds waits to be written: the file at the save's name is to be written afresh, or
// lacks what it held.
void SaveKeeper::pendAll() {
    for (const auto& [key, value] : game_.held) game_.pending[key] = value;
}

bool SaveKeeper::filesAsLeft() {
    // Another program's rollback journal would be played back over the file at the next start.
    return fileAtName() == AtName::Games && journalAsLeft() &&
           !FileStamp::of(SaveStamp::named(file(), SaveStamp::kRollback));
}

bool SaveKeeper::journalAsLeft() {
    // None at the name: the connection's own, deleted, holds the game's commits alone.
    const FileStamp journal = FileStamp::of(SaveStamp::named(file(), SaveStamp::kJournal));
    const bool asLeft = !journal || (disk_.isOpenJournal(journal) && journal.sameBytes(game_.left.journal));
    return asLeft && !othersCommitted();
}

// Closing puts the journal's commits into the file and deletes the journal, as SQLite does, only where the
// file at the save's name is the game's own and the journal holds only the game's commits. Where the file is
// another's, nothing of the game's goes into it, and the game's journal, as the game left it, is taken from
// its name: the next start would read it into that file. Where that cannot be told, or another program
// committed into the journal, the files are left as they are.
void SaveKeeper::closeFile() {
    if (!conn_.db) return;
    const AtName atName = conn_.wal ? fileAtName() : AtName::Games;
    const bool gamesJournal = conn_.wal && journalAsLeft();
    closeConnection(!conn_.wal || filesAsLeft());
    if ((atName == AtName::Anothers || atName == AtName::Nothing) && gamesJournal) dropJournal();
}

// The connection closed; `intoFile`: SQLite's close puts the journal's commits into the file, as it does
// where it is the last connection.
void SaveKeeper::closeConnection(bool intoFile) {
    if (conn_.upsert) sqlite3_finalize(conn_.upsert);
    conn_.upsert = nullptr;
    if (conn_.db && !intoFile) sqlite3_db_config(conn_.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(conn_.db);
    conn_.db = nullptr;
}

// The game's journal, and its index, taken from their names: a start would read them into the file there.
void SaveKeeper::dropJournal() {
    std::error_code ignored;
    fs::remove(SaveStamp::named(file(), SaveStamp::kJournal), ignored);
    fs::remove(SaveStamp::named(file(), SaveStamp::kIndex), ignored);
}

int SaveKeeper::exec(const char* sql) {
    return sqlite3_exec(conn_.db, sql, nullptr, nullptr, nullptr);
}

bool SaveKeeper::othersCommitted() {
    int64_t count = 0;
    return openForWriting() && othersCommits(conn_.db, count) && count != conn_.othersCommits;
}

// The save's files as the game leaves them now, after a change of its own: only those that are still the
// game's own are stamped anew.
void SaveKeeper::leaveStamp() {
    game_.left = SaveStamp::takeOwn(file(), game_.left, own());
    if (openForWriting()) othersCommits(conn_.db, conn_.othersCommits);
}

bool SaveKeeper::open(Entries& values) {
    std::error_code ignored;
    fs::create_directories(folder_, ignored);

    // One running copy saves; a second one plays from what the first had saved and keeps its hands off.
    const SaveLock::Taken taken = lock_.take(SaveStamp::named(file(), ".lock"));
    if (taken == SaveLock::Taken::CannotOpen) {
        values = readOnly(file());
        tellCannotSave("the save folder " + folder_.string() + " cannot be written: " + lock_.whyNot());
        return false;
    }
    if (taken == SaveLock::Taken::HeldByAnother) {
        values = readOnly(file());
        failing_.told = true;
        log("progress.db: another copy of the game is running; this one will not save");
        callbacks_.tell(
            "Another copy of the game is running, so the progress made in this one will not be saved.",
            "Cannot save", false);
        return false;
    }

    canSave_ = true;
    Failure failure = attach();
    if (failure == Failure::None) {
        values = game_.held;
        return true;
    }
    bool current = true;
    if (game_.held.empty()) game_.held = readOnly(file(), false, &current);
    values = game_.held;
    if (failure == Failure::Busy && current) {
        // Another program holds the file for now: the game plays from what it holds, and the commits try
        // again, as in play, until it lets go. Another file put in its place meanwhile is not this one.
        log("progress.db: busy at the start; saving once it is free");
        game_.saved = game_.held;
        game_.left = SaveStamp::take(file());  // no connection is open: the files are read by name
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
    int rc =
        sqlite3_open_v2(path.c_str(), &conn_.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, disk_.name());
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(conn_.db, conn_.patienceMs);
        sqlite3_extended_result_codes(conn_.db, 1);
        // A file system that cannot share the journal's index keeps the journal SQLite had.
        auto mode = [](void* wal, int, char** value, char**) {
            *static_cast<bool*>(wal) = value[0] && std::string_view(value[0]) == "wal";
            return 0;
        };
        rc = sqlite3_exec(conn_.db, "PRAGMA journal_mode=WAL", mode, &conn_.wal, nullptr);
    }
    if (rc == SQLITE_OK) rc = exec("PRAGMA synchronous=NORMAL");
    // The journal is emptied into the file by the keeper, at rest; never inside a commit.
    if (rc == SQLITE_OK) rc = exec("PRAGMA wal_autocheckpoint=0");
    Failure failure = classify(rc);
    if (rc == SQLITE_OK) failure = classifyEntries(rc = prepareEntries(conn_.db, read, conn_.upsert));
    if (failure == Failure::None) {
        conn_.filled = false;
        leaveStamp();
        conn_.journalHolds = conn_.fileLacks =
            game_.left.journal.size > 0;  // a session ended before it was emptied
        return failure;
    }
    failing_.why = failureText(conn_.db, rc);
    // A file taken away while it was opened is written again at the next round: no failure of the disk's.
    if (goneFromName()) failure = Failure::TakenAway;
    // A held file is tried again within moments; only other failures are worth a line each.
    if (failure != Failure::Busy && failure != Failure::TakenAway)
        log("progress.db: %s", failing_.why.c_str());
    closeConnection(false);  // opened, it never wrote: nothing of it goes into the file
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
        for (auto& [key, value] : game_.held) salvaged[key] = value;
        KeptBeside::Names names =
            putFreshSave(file(), salvaged, "damaged", {SaveStamp::kJournal, SaveStamp::kRollback});
        if (!names) {
            failing_.why = names.failure;
            game_.held = std::move(salvaged);  // shown, though it cannot be saved
            callbacks_.adopt(game_.held);
            return Failure::CannotWrite;
        }
        const std::string what =
            salvaged.empty() ? "Your saved progress was damaged and could not be read, so the game starts "
                               "afresh. The old file was kept as "
                             : "Your saved progress was damaged. What could still be read was kept; the old "
                               "file was kept as ";
        callbacks_.tell(what + KeptBeside::keptAs(names.kept) + ".", "Saved progress", false);
        failure = openReadWrite(read);
    }
    if (failure != Failure::None) return failure;
    game_.saved = read;
    // What the game holds and the file lacks is written to it, so that it never shows what the next start
    // would not find: the entries read while the file was busy at the start, and those of a journal deleted
    // in play that its checkpoint could not put into the file.
    for (const auto& [key, value] : game_.held)
        if (!read.contains(key) && !game_.pending.contains(key)) game_.pending[key] = value;
    Entries adopted;
    for (auto& [key, value] : read)
        if (!game_.pending.contains(key) && (!game_.held.contains(key) || game_.held[key] != value))
            game_.held[key] = adopted[key] = std::move(value);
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
    const FoundSave found = readAsFound(file(), look.journals, own());
    if (found.kind == FoundSave::Kind::Unreadable) {
        failing_.why = found.why;
        // Another's file at the save's name: the game's journal does not stay beside it (a start would read
        // it into that file), and the game holds all of it to write once the file can be read.
        if (const AtName atName = fileAtName();
            !look.gamesFile && (atName == AtName::Anothers || atName == AtName::Nothing)) {
            failing_.stays = AtName::Anothers;
            closeFile();
            pendAll();
        }
        log("progress.db: the save's files cannot be read to look at them: %s", found.why.c_str());
        return Failure::CannotWrite;
    }
    const bool save = found.kind == FoundSave::Kind::Save;
    bool same = save && (found.entries == game_.saved || found.entries == game_.held);
    for (const Entries& kept : game_.keptBeside) same = same || (save && found.entries == kept);
    return startAfresh(AtName::Anothers, same ? "" : "replaced", look, save ? &found.entries : nullptr);
}

// The save is written afresh from what the game holds, which is all of it, in place of what is `found` at its
// name: nothing (the save gone from its folder); the game's own file found damaged in play (kept beside as
// progress.db.damaged-N, with its journal); or another program's file, written over where it holds what the
// game's save holds and otherwise kept beside as progress.db.replaced-N (`keepAs`), with the journals that go
// with it. Until it succeeds, every entry waits to be written, so that the tries to come write it all.
Failure SaveKeeper::startAfresh(AtName found, std::string_view keepAs, const SaveLook& look,
                                const Entries* read) {
    const bool another = found == AtName::Anothers;
    // Nothing of the game's goes into the file found there, or into the journals at its name.
    closeFile();
    std::error_code error;
    if (another && look.found.journal &&
        std::find(look.journals.begin(), look.journals.end(), SaveStamp::kJournal) == look.journals.end()) {
        // The game's journal belongs to a file that is no longer there, and the next start would read it
        // into the one that is.
        dropJournal();
    }
    pendAll();
    std::vector<std::string> journals = look.journals;
    if (found == AtName::Games) journals = {SaveStamp::kJournal, SaveStamp::kRollback};
    if (found == AtName::Nothing) {
        log("progress.db: the save is not in its folder; writing it again from what the game holds");
        fs::create_directories(folder_, error);  // the folder may have gone with it
    }
    failing_.stays = found;
    const KeptBeside::Names names = putFreshSave(file(), game_.held, keepAs, journals);
    if (!names) {
        failing_.why = names.failure;
        // A file that another program took away again meanwhile is for the next look, moments later.
        // Tried again soon, as after another program's commit.
        const bool takenAway = another && !fs::exists(file(), error) && !error;
        if (takenAway) failing_.why = "the file put in the save's place was taken away again";
        return takenAway ? Failure::OthersCommit : Failure::CannotWrite;
    }
    failing_.stays = AtName::Games;
    if (found == AtName::Games) {
        callbacks_.tell(
            "Your saved progress was found damaged while you played. The game holds all of it and has saved "
            "it afresh; the damaged file was kept as " +
                KeptBeside::keptAs(names.kept) + ".",
            "Saved progress", false);
    } else if (!keepAs.empty()) {
        if (read) game_.keptBeside.push_back(*read);
        log("progress.db: another program changed the save or put a file in its place; kept as %s, the "
            "game's save written",
            KeptBeside::keptAs(names.kept).c_str());
        callbacks_.tell(
            "Another program changed your save or put another file in its place while the game was running. "
            "The game kept what it found as " +
                KeptBeside::keptAs(names.kept) + " and saved your progress in its place. To play from " +
                (names.kept.size() > 1 ? "them, " : "that file, ") +
                KeptBeside::moveBack(file(), names.kept) + " while the game is closed.",
            "Saved progress", false);
    }
    // Opened again, the file holds the fresh save; or, where that was taken away just before the open, it is
    // an empty one that the open made in its place, and what it lacks still waits to be written.
    Entries reopened;
    Failure failure = openReadWrite(reopened);
    if (failure == Failure::None) {
        game_.pending.clear();
        game_.unsynced.clear();
        for (const auto& [key, value] : game_.held)
            if (auto it = reopened.find(key); it == reopened.end() || it->second != value)
                game_.pending[key] = value;
        game_.saved = std::move(reopened);
    }
    return failure;
}

void SaveKeeper::tellCannotSave(const std::string& why) {
    if (failing_.told) return;
    failing_.told = true;
    log("progress.db: cannot save: %s", why.c_str());
    const char* meanwhile = "what was saved before stays as it was.";
    if (failing_.stays == AtName::Anothers)
        meanwhile =
            "the file that another program put in the save's place stays as it was, and the game saves your "
            "progress once it can.";
    if (failing_.stays == AtName::Nothing) meanwhile = "the game saves your progress once it can.";
    callbacks_.tell(
        "Your progress cannot be saved (" + why + "). You can keep playing; " + std::string(meanwhile),
        "Cannot save", true);
}

void SaveKeeper::take(Changes changes) {
    for (auto& [key, value] : changes) {
        game_.held[key] = value;
        game_.pending[key] = std::move(value);
    }
}

// `durable`: the commit is on the disk, not only in the journal, before this returns true, and so is every
// earlier commit. The journal holds them all, and its sync takes them along; with nothing new to commit the
// journal is synced by itself, which takes no lock, so that a save that another program holds keeps back
// only what was never committed. OthersCommit: another program committed to the save since the last look,
// which the game's commit would lay itself over; it is asked inside the write transaction, where no other
// commit can come between.
Failure SaveKeeper::write(bool durable) {
    if (game_.pending.empty()) {
        if (!syncJournal(conn_.db, conn_.wal)) {
            failing_.why = sqlite3_errstr(SQLITE_IOERR_FSYNC);
            return Failure::CannotWrite;
        }
        game_.unsynced.clear();
        return Failure::None;
    }
    if (durable) exec("PRAGMA synchronous=FULL");
    // BEGIN IMMEDIATE takes the write lock first, so a busy file is left untouched.
    int rc = exec("BEGIN IMMEDIATE");
    Failure failure = classify(rc);
    if (int64_t count = 0;
        rc == SQLITE_OK && othersCommits(conn_.db, count) && count != conn_.othersCommits) {
        exec("ROLLBACK");
        failure = Failure::OthersCommit;
        failing_.why = "another program wrote into the save file meanwhile";
    } else if (rc == SQLITE_OK) {
        rc = writeEntries(conn_.upsert, game_.pending);
        if (rc == SQLITE_OK) rc = exec("COMMIT");
        if (rc != SQLITE_OK) {
            rc = sqlite3_extended_errcode(conn_.db);
            failing_.why = failureText(conn_.db, rc);
            failure = goneFromName() ? Failure::TakenAway : classify(rc);
            if (failure != Failure::TakenAway) log("progress.db: write failed: %s", failing_.why.c_str());
            exec("ROLLBACK");
            // What the disk left of the game's own commit in its own files (a frame of the journal cut short
            // on a full disk) leaves them the game's: no other program committed, as the write transaction
            // made sure, and the next commit writes over it.
            if (failure == Failure::CannotWrite) leaveStamp();
        }
    } else {
        failing_.why = sqlite3_errstr(rc);
    }
    if (durable) exec("PRAGMA synchronous=NORMAL");
    if (failure != Failure::None) return failure;
    if (durable) {
        game_.unsynced.clear();
    } else {
        for (auto& [key, value] : game_.pending) game_.unsynced[key] = value;
    }
    for (auto& [key, value] : game_.pending) game_.saved[key] = std::move(value);
    game_.pending.clear();
    when_.committed = clock_.now();
    conn_.journalHolds = conn_.fileLacks = conn_.wal;
    leaveStamp();
    return Failure::None;
}

bool SaveKeeper::commit(bool durable) {
    if (!canSave_) {
        game_.pending.clear();
        return false;
    }
    auto writes = [&] { return !game_.pending.empty() || (durable && !game_.unsynced.empty()); };
    // The whole file is looked at once a second, at once when asked, and before the journal is emptied into
    // it at rest; a write looks at its header.
    const Clock::time_point now = clock_.now();
    const bool lookDue = durable || emptyingDue(now) || now - when_.looked >= kLookEvery;
    if (!writes() && !lookDue) return true;
    if (!durable && now < when_.retry) return false;
    if (lookDue) when_.looked = now;
    failing_.stays = AtName::Games;  // the earlier save, unless this round finds otherwise
    Failure failure = look({.allPages = lookDue, .othersCommitted = othersCommitted()});
    // After the file, which may have had its folder made again: the lock beside it.
    if (lookDue) lock_.keep();
    // The look may have found more to write: what the file lacks of what the game holds.
    if (failure == Failure::None && writes()) failure = write(durable);
    if (failure == Failure::OthersCommit) failure = look({.allPages = lookDue, .othersCommitted = true});
    if (failure == Failure::None && writes()) failure = write(durable);
    if (failure == Failure::Damaged && openForWriting()) failure = startAfresh(AtName::Games, "damaged");
    failing_.failure = failure;
    conn_.lookedAsLeft = lookDue && failure == Failure::None;
    if (failure == Failure::None) {
        when_.retry = {};
        failing_.told = false;  // a later failure is news again
        return true;
    }
    // Kept for a later try, soon for a file held or committed to by another program in the moment of the
    // game's write, or taken away as the game wrote it; meanwhile the game goes on from memory. A look that
    // could not read the files tells the player only where something waits to be saved.
    when_.retry = now + retryAfter(failure);
    if (!soon(failure) && writes()) tellCannotSave(failing_.why);
    return false;
}

void SaveKeeper::failed(const std::string& why) {
    log("progress.db: the save failed: %s", why.c_str());
    failing_.why = why;
    failing_.failure = Failure::CannotWrite;
    when_.retry = clock_.now() + kRetryAfter;
    if (!game_.pending.empty() || !game_.unsynced.empty()) tellCannotSave(why);
}

SaveKeeper::Clock::time_point SaveKeeper::nextDue() const {
    Clock::time_point due = when_.looked + kLookEvery;
    if (conn_.journalHolds && openForWriting())
        due = std::min(due, std::max(when_.committed + kIntoFileAfter, when_.emptied + kLookEvery));
    // Nothing is done before the next try after a failure: never due before it.
    return std::max(due, when_.retry);
}

// Looks at the save's files against what the game left there and does what they call for.
Failure SaveKeeper::look(LookAt what) {
    const SaveLook look = SaveLook::at(file(), game_.left, what.othersCommitted, own());
    switch (look.state) {
        case SaveLook::State::Gone:  // one that another program held at the start and took away, too
            return startAfresh(AtName::Nothing);
        case SaveLook::State::Changed:
            return changedByAnother(look);
        case SaveLook::State::JournalGone:
            if (!openForWriting()) break;
            // The commits it holds, and those to come, would be in a file that nothing finds again. They go
            // into the save itself, and the save is opened again with a new journal.
            emptyJournal(SQLITE_CHECKPOINT_FULL);
            closeFile();
            // Where the file could not take them (it could not be told for the game's own), what the game
            // holds goes to it all the same: the game's, never the file's older entries.
            pendAll();
            return attach();
        case SaveLook::State::Unchanged:
            game_.left = look.found;  // at most its times or mode set: the same files still
            break;
        case SaveLook::State::Unreachable:
            // Nothing is known of the files: nothing is judged, and nothing written, until they can be seen.
            failing_.why =
                "the save folder " + folder_.string() + " cannot be reached: " + std::strerror(look.error);
            return Failure::CannotWrite;
    }
    if (!openForWriting()) return attach();  // not open for writing yet: busy at the start, say
    if (!headerIntact(conn_.db, conn_.filled) || (what.allPages && !pagesIntact(conn_.db)))
        return Failure::Damaged;
    return Failure::None;
}

// About a second after the last commit, or once the journal has grown large, the journal is emptied into
// the file and cut to nothing (SQLite's own emptying, which would come in a commit, is off): the save's file
// alone then holds all of it, for a copy of it to take, and nothing of the game's journal can be read into a
// file put in its place. At rest it comes only just after a look found the files as the game left them. A
// reader that another program holds may keep it off; it is tried again a second later, never waited for.
void SaveKeeper::emptyJournalWhenDue() {
    const auto now = clock_.now();
    const bool atRest = std::exchange(conn_.lookedAsLeft, false) && now - when_.committed >= kIntoFileAfter;
    const bool large = game_.left.journal.size >= kJournalLarge && now - when_.emptied >= kLookEvery;
    if ((!atRest && !large) || !conn_.journalHolds || !openForWriting() || !game_.pending.empty() ||
        failing_.failure != Failure::None)
        return;
    when_.emptied = now;
    emptyJournal(SQLITE_CHECKPOINT_TRUNCATE);
}

bool SaveKeeper::emptyingDue(Clock::time_point now) const {
    return conn_.journalHolds && now - when_.committed >= kIntoFileAfter && now - when_.emptied >= kLookEvery;
}

// The journal's commits put into the file (with TRUNCATE, the journal cut to nothing), only where the file
// at the save's name is the game's own and the journal holds the game's commits alone: never into another
// program's file, nor into one it cannot tell, nor another program's commits.
bool SaveKeeper::emptyJournal(int mode, int* result) {
    if (!conn_.wal || !conn_.db || !filesAsLeft()) return false;
    int frames = -1, done = -1;
    const int rc = sqlite3_wal_checkpoint_v2(conn_.db, nullptr, mode, &frames, &done);
    if (result) *result = rc;
    leaveStamp();
    conn_.journalHolds = game_.left.journal.size > 0;  // kept off by a reader
    // A reader that began before the last commits keeps those out of the file; one that began after them
    // keeps only the journal from being cut.
    conn_.fileLacks = conn_.fileLacks && conn_.journalHolds && !(frames >= 0 && done >= frames);
    return true;
}

void SaveKeeper::emptyJournalNow() {
    // In WAL mode a checkpoint syncs the journal and then the file.
    if (canSave_ && openForWriting() && failing_.failure == Failure::None)
        emptyJournal(SQLITE_CHECKPOINT_TRUNCATE);
}

bool SaveKeeper::commitBeforeQuit(bool patient) {
    if (!patient && clock_.now() < when_.retry) return false;
    conn_.patienceMs = patient ? kQuitPatienceMs : 0;
    if (conn_.db) sqlite3_busy_timeout(conn_.db, conn_.patienceMs);
    bool saved = commit(true);
    if (saved) {
        failing_.failure = finishForQuit();
        saved = failing_.failure == Failure::None;
        if (!saved) when_.retry = clock_.now() + retryAfter(failing_.failure);
    }
    conn_.patienceMs = 0;
    if (conn_.db) sqlite3_busy_timeout(conn_.db, 0);
    return saved;
}

// At quit, once everything is committed: the journal emptied into the file, and the file left to the close,
// which deletes the journal only where no other connection has the save open. Another program that has the
// save open keeps that off: a reader's snapshot or a writer's lock keeps the journal's last commits out of
// the file, and any connection keeps the journal from being deleted. Where the files are not as the game left
// them, the close does what they call for, as ever.
Failure SaveKeeper::finishForQuit() {
    if (!conn_.wal || !openForWriting()) return Failure::None;
    // Never waited for: the quit's message says what keeps it, and the tries go on while it shows.
    sqlite3_busy_timeout(conn_.db, 0);
    int rc = SQLITE_OK;
    // Files that are not as the game left them take nothing of its journal, which the close leaves beside
    // the file: the quit says so, and the next try does what they call for.
    if (!emptyJournal(SQLITE_CHECKPOINT_TRUNCATE, &rc)) return whyNotAsLeft();
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) {
        failing_.why = failureText(conn_.db, rc);
        log("progress.db: the journal cannot be put into the file: %s", failing_.why.c_str());
        return Failure::CannotWrite;
    }
    if (!conn_.journalHolds && disk_.aloneOnSave()) return Failure::None;
    failing_.why = "another program has the save open";
    return Failure::Read;
}

// Why the files at the save's name are not as the game left them, for a try soon where another program
// changed them and in five seconds where they cannot be told.
Failure SaveKeeper::whyNotAsLeft() {
    switch (fileAtName()) {
        case AtName::Nothing:
            failing_.why = "the save was taken away";
            return Failure::TakenAway;
        case AtName::Anothers:
            failing_.why = "another program put a file in the save's place";
            return Failure::OthersCommit;
        case AtName::Unknown:
            failing_.why = disk_.readFailure().empty()
                               ? "what the save file holds cannot be told"
                               : "the save file cannot be read: " + disk_.readFailure();
            log("progress.db: the journal cannot be put into the file: %s", failing_.why.c_str());
            return Failure::CannotWrite;
        case AtName::Games:
            break;
    }
    failing_.why = FileStamp::of(SaveStamp::named(file(), SaveStamp::kRollback))
                       ? "another program's journal, progress.db-journal, is beside the save"
                       : "another program changed the save's journal";
    return Failure::OthersCommit;
}

}  // namespace eng
