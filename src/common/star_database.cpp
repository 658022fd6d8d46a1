#include "common/star_database.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "common/persisted_keys.hpp"
#include "engine/platform_services.hpp"
#include "save/save_files.hpp"
#include "save/store.hpp"

namespace {

template <typename... Ints>
std::string format(const char* pattern, Ints... numbers) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, numbers...);
    return text;
}

// The star file's one table.
constexpr const char* kCreateStars =
    "create table DataZKW(MainPK integer primary key autoincrement,LevelNo integer,Star number)";

// What the game holds of the star file: each level's stars as the game last read them from the file or wrote
// them. Filled at the launch's check and kept up to date by every read and write of a row, it is what a star
// file gone from its folder is written again from. It belongs to the file at the path it was filled for.
struct HeldStars {
    std::string path;
    std::array<int, StarDatabase::kLevels> stars{};
    bool filled = false;  // every level has been read (or written) since the launch
};

HeldStars& heldStars() {
    static HeldStars held;
    if (held.path != StarDatabase::path()) held = HeldStars{StarDatabase::path()};
    return held;
}

void holdStars(int level, int stars) {
    if (level >= 1 && level <= StarDatabase::kLevels) heldStars().stars[level - 1] = stars;
}

// Every level holds `stars` now: the file was read whole, cleared or made afresh.
void holdAll(const std::array<int, StarDatabase::kLevels>& stars) {
    HeldStars& held = heldStars();
    held.stars = stars;
    held.filled = true;
}

bool goneFromItsFolder(const std::string& file) {
    struct stat found {};
    return ::lstat(file.c_str(), &found) != 0 && errno == ENOENT;
}

std::string writeStarFileAgainIfGone();

// One connection for the length of one operation. Only the seeding makes the file (`Make::File`); every other
// open asks for the file that is there, first writing it again where it is gone (writeStarFileAgainIfGone),
// so that no open of the game's leaves an empty file at the name, to be read as no stars at all or judged
// damaged. A failed open runs no statement, and counts neither as damage nor as an SQL error. SQLite hands
// back a handle also when the open fails; it is closed all the same.
class Connection {
  public:
    enum class Make { Nothing, File };
    // `logOpenFailure`: the reads and the creation log a failed open; the writes do not.
    explicit Connection(bool logOpenFailure, Make make = Make::Nothing) {
        const std::string file = StarDatabase::path();
        if (make == Make::Nothing) writeStarFileAgainIfGone();
        openRc_ =
            sqlite3_open_v2(file.c_str(), &db_,
                            SQLITE_OPEN_READWRITE | (make == Make::File ? SQLITE_OPEN_CREATE : 0), nullptr);
        ok_ = openRc_ == SQLITE_OK;
        // Gone at the very open, after the check (the folder with it, perhaps): the name stays empty.
        missing_ = !ok_ && goneFromItsFolder(file);
        if (!ok_ && logOpenFailure) eng::log("open database failed,  number%d", openRc_);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int exec(const char* sql) {
        return ok_ ? note(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)) : openRc_;
    }
    // Runs a statement and hands the first column of each row it yields to `row`.
    int exec(const char* sql, const std::function<void(const char*)>& row) {
        if (!ok_) return openRc_;
        auto call = [](void* to, int, char** values, char**) {
            (*static_cast<const std::function<void(const char*)>*>(to))(values[0]);
            return 0;
        };
        return note(
            sqlite3_exec(db_, sql, call, const_cast<std::function<void(const char*)>*>(&row), nullptr));
    }

    // A change of stars is on the disk, the end of its journal included, before the save pays for it.
    void makeWritesDurable() { exec("PRAGMA synchronous=EXTRA"); }

    // A level's stars as its row holds them: a whole number from 0 to 3. NULL, text, any other number and a
    // level without a row read as 0. `answered` tells whether the row could be looked up at all.
    int readStars(int level, bool* answered = nullptr) {
        if (!ok_) {
            if (answered) *answered = false;
            return 0;
        }
        sqlite3_stmt* stmt = nullptr;
        double value = 0;
        int rc = sqlite3_prepare_v2(db_, format("select Star from DataZKW where LevelNo=%d", level).c_str(),
                                    -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            int type = rc == SQLITE_ROW ? sqlite3_column_type(stmt, 0) : SQLITE_NULL;
            if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) value = sqlite3_column_double(stmt, 0);
        }
        sqlite3_finalize(stmt);
        note(rc);
        const bool read = rc == SQLITE_ROW || rc == SQLITE_DONE;
        if (answered) *answered = read;
        const int stars = value >= 0 && value <= 3 && value == std::floor(value) ? int(value) : 0;
        if (read) holdStars(level, stars);
        return stars;
    }

    // Every level's stars, each as readStars reads it; `answered` tells whether every row could be looked up.
    // With no file at the name, what the game holds (0 in a copy of the game that cannot save, which holds
    // nothing of the star file's).
    std::array<int, StarDatabase::kLevels> readAll(bool* answered = nullptr) {
        std::array<int, StarDatabase::kLevels> stars{};
        if (missing_) {
            if (answered) *answered = false;
            if (eng::Store::get().canSave()) stars = heldStars().stars;
            return stars;
        }
        bool all = true;
        for (int level = 1; level <= StarDatabase::kLevels; ++level) {
            bool read = false;
            stars[level - 1] = readStars(level, &read);
            all = all && read;
        }
        if (all) holdAll(stars);
        if (answered) *answered = all;
        return stars;
    }

    // Writes a level's stars; a level whose row is gone (its key taken by another row, so the seeding cannot
    // bring it back) gets a new one. True once the row holds them.
    bool writeStars(int level, int stars) {
        makeWritesDurable();
        int rc = exec(format("UPDATE DataZKW SET Star=%d where LevelNo=%d", stars, level).c_str());
        if (rc == SQLITE_OK && changes() == 0)
            rc = exec(format("INSERT INTO DataZKW(LevelNo,Star) VALUES(%d,%d)", level, stars).c_str());
        if (rc != SQLITE_OK) eng::log("failed,  number%d", rc);
        const bool written = rc == SQLITE_OK && changes() > 0;
        if (written) holdStars(level, stars);
        return written;
    }

    int changes() const { return ok_ ? sqlite3_changes(db_) : 0; }
    // Something showed that the file is not a database or a damaged one, or that its DataZKW is not a table
    // of stars that takes writes (SQL errors: no such table, no such column, a view), which no retry mends.
    bool foundDamage() const { return damaged_; }
    bool foundSqlError() const { return sqlError_; }

  private:
    int note(int rc) {
        if ((rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT) damaged_ = true;
        if ((rc & 0xff) == SQLITE_ERROR) sqlError_ = true;
        return rc;
    }
    sqlite3* db_ = nullptr;
    int openRc_ = SQLITE_OK;
    bool ok_ = false, missing_ = false;
    bool damaged_ = false, sqlError_ = false;
};

// The table and its fifteen rows of 0 stars, where they are missing. Once they exist the create fails
// (logged) and the inserts fail on the key: that is how stored stars survive. `make`: the launch, and the
// fresh file after a damaged one was kept aside, make the file where there is none; the mending of a file
// whose table is gone does not.
void seedRows(Connection::Make make) {
    const std::string file = StarDatabase::path();
    const bool wasGone = make == Connection::Make::File && goneFromItsFolder(file);
    struct stat made {};
    int created = SQLITE_OK, committed = SQLITE_OK;
    {
        Connection db(true, make);
        if (wasGone) ::lstat(file.c_str(), &made);
        // One transaction: a first start writes the file once, and a process ended on the way leaves all the
        // rows or none. A statement that fails (the table or a row already there) is taken back on its own.
        db.exec("BEGIN");
        created = db.exec(kCreateStars);
        if (created != SQLITE_OK) eng::log("create table failed,number%d", created);
        for (int level = 1; level <= StarDatabase::kLevels; ++level)
            db.exec(
                format("INSERT INTO DataZKW(MainPK,LevelNo,Star) VALUES(%d,%d,0) ", level, level).c_str());
        committed = db.exec("COMMIT");
    }
    // A file this open made and could not seed (on a full disk, say) is taken away again, its journal with
    // it, rather than left to be read as no stars or judged damaged: the next launch makes it.
    struct stat found {};
    if (wasGone && (created != SQLITE_OK || committed != SQLITE_OK) && made.st_ino != 0 &&
        ::lstat(file.c_str(), &found) == 0 && found.st_ino == made.st_ino && found.st_dev == made.st_dev) {
        std::error_code error;
        std::filesystem::remove(file + "-journal", error);
        std::filesystem::remove(file, error);
    }
}

// Whether the seeded file cannot serve as the star file: not a database, a damaged one, or one whose DataZKW
// does not read or take writes (a view, a table of other columns). A file that another program holds is not
// judged.
bool starFileUnusable() {
    Connection db(false);
    bool intact = true;
    db.exec("PRAGMA quick_check(1)",
            [&](const char* verdict) { intact = verdict && std::string(verdict) == "ok"; });
    if (!intact || db.foundDamage()) return true;
    db.exec("SELECT LevelNo, Star FROM DataZKW LIMIT 1");
    db.exec("UPDATE DataZKW SET Star=Star WHERE 0");
    return db.foundDamage() || db.foundSqlError();
}

// Keeps a damaged or unusable star file as Hidden.db.damaged-N (N free for the file and its journals' names),
// its journal with it, and makes a fresh one as for a missing file; the player is told. The stars to spend
// ("StarValue") stay as they are: they were earned, and some may be spent; each level's own record starts
// again at 0 stars.
void keepDamagedStarFileAside() {
    namespace fs = std::filesystem;
    const fs::path file = StarDatabase::path();
    std::string why;
    const std::optional<int> number = eng::KeptBeside::firstFreeNumber(file, "damaged", why);
    std::error_code error;
    const std::string keptAs = file.filename().string() + ".damaged-" + std::to_string(number.value_or(0));
    if (number) fs::rename(file, file.parent_path() / keptAs, error);
    if (!number || error) {
        eng::log("Hidden.db: the damaged star file cannot be moved aside: %s",
                 number ? error.message().c_str() : why.c_str());
        return;
    }
    std::vector<std::string> kept{keptAs};
    fs::rename(file.string() + "-journal", file.parent_path() / (keptAs + "-journal"), error);
    if (!error) kept.push_back(keptAs + "-journal");
    eng::log("Hidden.db: damaged, kept as %s; starting afresh", eng::KeptBeside::keptAs(kept).c_str());
    seedRows(Connection::Make::File);
    holdAll({});
    eng::messageBox(
        "The record of your stars per level was damaged, so it starts afresh: each level shows its stars "
        "again "
        "once it is won again, and the stars you have to spend stay yours. The old file was kept as " +
            eng::KeptBeside::keptAs(kept) + ".",
        "Saved stars");
}

// A star file gone from its folder (no file at its name; the folder may have gone with it) is written again
// from what the game holds, the way the save is, before anything opens it (each open of an operation asks for
// it first): the open itself asks for a file that is there and makes none. It is written whole, in one
// transaction, as a fresh file that is on the disk before it takes the star file's place. Only a copy of the
// game that can save writes it, and only once the game holds every level; until then, and until the folder
// can be written, the name stays empty and it is tried again each time. Empty once nothing waits to be
// written; otherwise why it cannot be.
std::string writeStarFileAgainIfGone() {
    namespace fs = std::filesystem;
    const HeldStars& held = heldStars();
    if (!held.filled || !eng::Store::get().canSave()) return "";
    const fs::path file = held.path;
    auto gone = [&] { return goneFromItsFolder(file); };
    if (!gone()) return "";

    static bool toldFailure = false;  // once until it can be written
    if (!toldFailure)
        eng::log("Hidden.db: the star file is not in its folder; writing it again from what the game holds");
    std::error_code error;
    fs::create_directories(file.parent_path(), error);  // the folder may have gone with it
    const std::string fresh = file.string() + ".fresh";
    auto removeFresh = [&] {
        for (const char* end : {"", "-journal"}) fs::remove(fresh + end, error);
    };
    removeFresh();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(fresh.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto run = [&](const std::string& sql) {
        if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    };
    run("PRAGMA synchronous=FULL");
    run("BEGIN");
    run(kCreateStars);
    for (int level = 1; level <= StarDatabase::kLevels; ++level)
        run(format("INSERT INTO DataZKW(MainPK,LevelNo,Star) VALUES(%d,%d,%d)", level, level,
                   held.stars[level - 1]));
    run("COMMIT");
    std::string failure = rc == SQLITE_OK ? "" : db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    if (failure.empty()) {
        // A journal left without its file would be read into the fresh one.
        fs::remove(file.string() + "-journal", error);
        // A file that another program put there meanwhile stays.
        if (!gone()) {
            removeFresh();
            return "";
        }
        fs::rename(fresh, file, error);
        if (error) failure = error.message();
    }
    if (!failure.empty()) {
        removeFresh();
        if (!toldFailure) eng::log("Hidden.db: the star file cannot be written again: %s", failure.c_str());
        toldFailure = true;
        return failure;
    }
    toldFailure = false;
    const int folder = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) ::fsync(folder), ::close(folder);
    return "";
}

// Wins under way, in the order they were won, each "level stars gain" (gain "?" while it is not known yet),
// separated by ";". A win waits here until both files have it: its gain is fixed, in the save and on the
// disk, before its row changes; the gain is paid in the commit that takes the win off the list.
struct Win {
    int level = 0, stars = 0;
    std::optional<int> gain;
};

std::vector<Win> winsUnderWay() {
    std::vector<Win> wins;
    std::string list = eng::Store::get().getString(key::StarWinUnderWay);
    size_t at = 0;
    while (at < list.size()) {
        size_t end = std::min(list.find(';', at), list.size());
        Win win;
        int gain = 0;
        const std::string entry = list.substr(at, end - at);
        if (std::sscanf(entry.c_str(), "%d %d %d", &win.level, &win.stars, &gain) == 3) {
            win.gain = gain;
            wins.push_back(win);
        } else if (std::sscanf(entry.c_str(), "%d %d", &win.level, &win.stars) == 2) {
            wins.push_back(win);
        }
        at = end + 1;
    }
    return wins;
}

void noteWinsUnderWay(const std::vector<Win>& wins) {
    std::string list;
    for (const Win& win : wins) {
        if (!list.empty()) list += ';';
        list += win.gain ? format("%d %d %d", win.level, win.stars, *win.gain)
                         : format("%d %d ?", win.level, win.stars);
    }
    eng::Store::get().setString(key::StarWinUnderWay, list);
}

// Takes the first win under way as far as the two files allow. True when it is done (stored and paid, or
// not worth storing), false while one of the files keeps it waiting.
// `logRead`: the stored stars are logged ("High_SCORE=%d"), as for a win just won.
bool finishFirstWin(std::vector<Win>& wins, StarDatabase::WinRecord& record, bool logRead,
                    bool again = false) {
    eng::Store& store = eng::Store::get();
    Win& win = wins.front();
    // A star file gone since the launch is made again; one found damaged or unusable is kept aside and made
    // afresh. A file that another program holds, or that cannot be read for now, keeps the win waiting.
    int stored = 0;
    bool answered = false;
    for (int attempt = 0; attempt < 3 && !answered; ++attempt) {
        bool damaged = false, sqlError = false;
        {
            Connection db(true);
            stored = db.readStars(win.level, &answered);
            damaged = db.foundDamage(), sqlError = db.foundSqlError();
        }
        if (answered) break;
        if (damaged || (sqlError && attempt > 0))
            keepDamagedStarFileAside();
        else if (sqlError)
            seedRows(Connection::Make::Nothing);
        else
            break;
    }
    record.storedRead = answered;
    record.storedStars = stored;
    if (logRead) eng::log("High_SCORE=%d", stored);
    if (!answered) return false;

    auto done = [&] {
        wins.erase(wins.begin());
        noteWinsUnderWay(wins);
        store.commitNow();  // or at a later try: the gain and the win's end go together
        return true;
    };
    if (!win.gain) {
        if (win.stars < stored) return done();  // a better earlier result stays
        if (win.stars == stored) {
            Connection db(false);
            record.rowUpdated = db.writeStars(win.level, win.stars);  // an odd row gets the stars written
            return done();
        }
        win.gain = win.stars - stored;
        noteWinsUnderWay(wins);
    }
    if (stored < win.stars) {
        // The gain is on the disk before the row changes, so that an end on the way neither loses nor
        // doubles it.
        if (!store.commitNow()) return false;
        bool written = false, unusable = false;
        {
            Connection db(false);
            written = db.writeStars(win.level, win.stars);
            unusable = db.foundDamage() || db.foundSqlError();
        }
        if (unusable && !again) {
            keepDamagedStarFileAside();
            return finishFirstWin(wins, record, logRead, true);  // into the fresh file
        }
        if (!written) return false;
        record.rowUpdated = true;
    }
    // The row holds the win (written now, or before an end on the way): its gain is paid.
    record.starsGained = *win.gain;
    store.setInt(key::StarValue, store.getInt(key::StarValue) + *win.gain);
    return done();
}

// Takes every win under way as far as the files allow, in order. `last` gets what was done for the last win
// on the list, when it was done. False while some win still waits.
bool finishWinsUnderWay(StarDatabase::WinRecord* last = nullptr) {
    eng::Store& store = eng::Store::get();
    std::vector<Win> wins = winsUnderWay();
    // A copy of the game that cannot save leaves the star file as it is.
    if (!wins.empty() && !store.canSave()) return false;
    while (!wins.empty()) {
        StarDatabase::WinRecord record;
        const bool lastOne = wins.size() == 1;
        if (!finishFirstWin(wins, record, last != nullptr)) {
            if (lastOne && last) *last = record;
            return false;
        }
        if (lastOne && last) *last = record;
    }
    return true;
}

// Finishes a full reset that a process ended between its two files: the keys are reset when every level
// reads 0 stars (the star file was cleared, or held none), and left as they are when not. False while the
// stars cannot be read.
bool settleResetUnderWay() {
    eng::Store& store = eng::Store::get();
    if (!store.getBool(key::StarResetUnderWay)) return true;
    bool cleared = true;
    {
        Connection db(true);
        for (int level = 1; level <= StarDatabase::kLevels; ++level) {
            bool answered = false;
            if (db.readStars(level, &answered) != 0) cleared = false;
            if (!answered) return false;
        }
    }
    if (cleared) writeProgressReset(store);
    store.setBool(key::StarResetUnderWay, false);
    store.commitNow();
    return true;
}

// Settles whatever is still between the two files. False while some of it has to wait.
bool settleUnderWay() {
    return settleResetUnderWay() && finishWinsUnderWay();
}

}  // namespace

std::string StarDatabase::path() {
    return eng::writablePath() + "Hidden.db";
}

void StarDatabase::createEditableCopyOfDatabaseIfNeeded() {
    // What the game holds of the star file is what this launch reads of it.
    heldStars() = HeldStars{path()};
    // A copy of the game that cannot save leaves the star file as it is, like the save.
    if (eng::Store::get().canSave()) {
        seedRows(Connection::Make::File);
        if (starFileUnusable()) keepDamagedStarFileAside();
        Connection(false).readAll();
    }
    settleUnderWay();
}

std::string StarDatabase::writeAgainIfGone() {
    const std::string failure = writeStarFileAgainIfGone();
    if (failure.empty()) return "";
    return "The record of your stars per level is gone from the save folder and cannot be written again (" +
           failure +
           "). If it can be written while this message is open, the game writes it and closes; closing the "
           "message quits without it, and each level then shows its stars again once it is won again.";
}

bool StarDatabase::finishChangesUnderWay() {
    writeStarFileAgainIfGone();
    eng::Store& store = eng::Store::get();
    if (store.getString(key::StarWinUnderWay).empty() && !store.getBool(key::StarResetUnderWay)) return true;
    return settleUnderWay();
}

int StarDatabase::totalStars() {
    writeStarFileAgainIfGone();
    const std::array<int, kLevels> stars = Connection(true).readAll();
    int total = 0;
    for (int level = 1; level <= kLevels; ++level) total += stars[level - 1];
    return total;
}

std::array<int, StarDatabase::kLevels> StarDatabase::starsPerLevel() {
    writeStarFileAgainIfGone();
    const std::array<int, kLevels> stars = Connection(true).readAll();
    for (int level = 1; level <= kLevels; ++level) eng::log("Star-%d %d", level, stars[level - 1]);
    return stars;
}

StarDatabase::WinRecord StarDatabase::recordWin(int level, int newStars) {
    // The win joins the list of wins under way, behind any that still wait, and goes as far as the files
    // let it now; what is left is finished in play, at the next win or at the next launch.
    writeStarFileAgainIfGone();
    std::vector<Win> wins = winsUnderWay();
    wins.push_back({level, newStars, std::nullopt});
    noteWinsUnderWay(wins);
    eng::Store::get().commitNow();
    WinRecord record;
    if (settleResetUnderWay()) finishWinsUnderWay(&record);
    return record;
}

bool StarDatabase::clearAllStars() {
    writeStarFileAgainIfGone();
    bool unusable = false;
    {
        Connection db(false);
        db.makeWritesDurable();
        int rc = db.exec("UPDATE DataZKW SET Star=0");
        if (rc == SQLITE_OK) {
            holdAll({});
            return true;
        }
        eng::log("failed,  number%d", rc);
        unusable = db.foundDamage();
    }
    // A damaged star file is kept aside; the fresh one holds no stars.
    if (unusable && eng::Store::get().canSave()) {
        keepDamagedStarFileAside();
        std::error_code error;
        return totalStars() == 0 && std::filesystem::exists(path(), error);
    }
    return false;
}

bool StarDatabase::resetProgress() {
    // Noted in the store, on the disk, before the stars are cleared; where the store cannot take the note
    // (a copy that cannot save, a save that another program holds) nothing changes.
    eng::Store& store = eng::Store::get();
    writeStarFileAgainIfGone();
    if (!settleUnderWay()) return false;
    store.setBool(key::StarResetUnderWay, true);
    if (!store.commitNow()) {
        store.setBool(key::StarResetUnderWay, false);
        return false;
    }
    bool cleared = clearAllStars();
    if (cleared) writeProgressReset(store);
    // The reset's keys and the end of its note go together, now or at a later try; if that never comes,
    // the note lets the next launch settle the reset.
    store.setBool(key::StarResetUnderWay, false);
    store.commitNow();
    return cleared;
}
