#include "common/star_database.hpp"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <optional>

#include "common/persisted_keys.hpp"
#include "engine/platform_services.hpp"
#include "engine/store.hpp"

namespace {

template <typename... Ints>
std::string format(const char* pattern, Ints... numbers) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, numbers...);
    return text;
}

// One connection for the length of one operation. SQLite hands back a handle also when the open fails;
// it is closed all the same.
class Connection {
  public:
    // `logOpenFailure`: the reads and the creation log a failed open; the writes do not.
    explicit Connection(bool logOpenFailure) {
        int rc = sqlite3_open(StarDatabase::path().c_str(), &db_);
        ok_ = rc == SQLITE_OK;
        if (!ok_ && logOpenFailure) eng::log("open database failed,  number%d", rc);
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    // A change of stars is on the disk, the end of its journal included, before the save pays for it.
    void makeWritesDurable() { exec("PRAGMA synchronous=EXTRA"); }

    // A level's stars as its row holds them: a whole number from 0 to 3. NULL, text, any other number and a
    // level without a row read as 0. `answered` tells whether the row could be looked up at all.
    int readStars(int level, bool* answered = nullptr) {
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
        if (answered) *answered = rc == SQLITE_ROW || rc == SQLITE_DONE;
        return value >= 0 && value <= 3 && value == std::floor(value) ? int(value) : 0;
    }

    int changes() const { return sqlite3_changes(db_); }

  private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

// A paying win between its two writes, as its note "level stars gain" tells it.
struct WinUnderWay {
    int level = 0, stars = 0, gain = 0;
};

std::optional<WinUnderWay> winUnderWay() {
    WinUnderWay win;
    std::string note = eng::Store::get().getString(key::StarWinUnderWay);
    if (std::sscanf(note.c_str(), "%d %d %d", &win.level, &win.stars, &win.gain) != 3) return std::nullopt;
    return win;
}

// Finishes a win that a process ended between its two writes: the gain is paid when the row holds the
// win's stars, and dropped when it does not. False while the row cannot be read, so that it is still
// unknown.
bool settleWinUnderWay() {
    std::optional<WinUnderWay> win = winUnderWay();
    if (!win) return true;
    bool answered = false;
    int stored;
    {
        Connection db(true);
        stored = db.readStars(win->level, &answered);
    }
    if (!answered) return false;
    eng::Store& store = eng::Store::get();
    if (stored >= win->stars) store.setInt(key::StarValue, store.getInt(key::StarValue) + win->gain);
    store.setString(key::StarWinUnderWay, "");
    store.commitNow();  // the gain and the end of the note go together, now or at a later try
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

// Settles whatever an ended process left between the two files. False while that cannot be told yet.
bool settleUnderWay() {
    return settleResetUnderWay() && settleWinUnderWay();
}

}  // namespace

std::string StarDatabase::path() {
    return eng::writablePath() + "Hidden.db";
}

void StarDatabase::createEditableCopyOfDatabaseIfNeeded() {
    // A copy of the game that cannot save leaves the star file as it is, like the save.
    if (eng::Store::get().canSave()) {
        Connection db(true);
        int rc = db.exec(
            "create table DataZKW(MainPK integer primary key autoincrement,LevelNo integer,Star number)");
        if (rc != SQLITE_OK) eng::log("create table failed,number%d", rc);
        for (int level = 1; level <= kLevels; ++level) {
            // Once the rows exist these fail on the primary key; that is how stored stars survive.
            db.exec(
                format("INSERT INTO DataZKW(MainPK,LevelNo,Star) VALUES(%d,%d,0) ", level, level).c_str());
        }
    }
    settleUnderWay();
}

int StarDatabase::totalStars() {
    Connection db(true);
    int total = 0;
    for (int level = 1; level <= kLevels; ++level) total += db.readStars(level);
    return total;
}

std::array<int, StarDatabase::kLevels> StarDatabase::starsPerLevel() {
    std::array<int, kLevels> stars{};
    Connection db(true);
    for (int level = 1; level <= kLevels; ++level) {
        stars[level - 1] = db.readStars(level);
        eng::log("Star-%d %d", level, stars[level - 1]);
    }
    return stars;
}

StarDatabase::WinRecord StarDatabase::recordWin(int level, int newStars) {
    WinRecord record;
    bool settled = settleUnderWay();
    {
        Connection db(true);
        record.storedStars = db.readStars(level, &record.storedRead);
    }
    eng::log("High_SCORE=%d", record.storedStars);
    // A row that was not read is not written either: its gain could not be told, and a row written without
    // its gain would keep a later win of the level from paying it. Nor is a row written while an earlier
    // change of the two files is still unsettled, nor by a copy of the game that cannot save.
    eng::Store& store = eng::Store::get();
    if (newStars < record.storedStars || !record.storedRead || !settled || !store.canSave()) return record;

    // A paying win is noted in the store, on the disk, before its row changes; where the store cannot take
    // the note nothing is written, and a later win of the level pays the stars.
    const int gain = newStars - record.storedStars;
    if (gain > 0) {
        store.setString(key::StarWinUnderWay, format("%d %d %d", level, newStars, gain));
        if (!store.commitNow()) {
            store.setString(key::StarWinUnderWay, "");
            return record;
        }
    }

    {
        Connection db(false);
        db.makeWritesDurable();
        int rc = db.exec(format("UPDATE DataZKW SET Star=%d where LevelNo=%d", newStars, level).c_str());
        // A level whose row is gone (its key taken by another row, so the seeding cannot bring it back)
        // gets a new one.
        if (rc == SQLITE_OK && db.changes() == 0)
            rc = db.exec(format("INSERT INTO DataZKW(LevelNo,Star) VALUES(%d,%d)", level, newStars).c_str());
        if (rc != SQLITE_OK) eng::log("failed,  number%d", rc);
        record.rowUpdated = rc == SQLITE_OK && db.changes() > 0;
    }

    // The gain is paid only once the row holds the new result, in the commit that clears the note; if that
    // commit has to wait for a later try, or never comes, the note lets the next launch settle the win.
    if (gain > 0) {
        if (record.rowUpdated) {
            record.starsGained = gain;
            store.setInt(key::StarValue, store.getInt(key::StarValue) + gain);
        }
        store.setString(key::StarWinUnderWay, "");
        store.commitNow();
    }
    return record;
}

bool StarDatabase::clearAllStars() {
    Connection db(false);
    db.makeWritesDurable();
    int rc = db.exec("UPDATE DataZKW SET Star=0");
    if (rc != SQLITE_OK) eng::log("failed,  number%d", rc);
    return rc == SQLITE_OK;
}

bool StarDatabase::resetProgress() {
    // Noted in the store, on the disk, before the stars are cleared; where the store cannot take the note
    // (a copy that cannot save, a save that another program holds) nothing changes.
    eng::Store& store = eng::Store::get();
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
