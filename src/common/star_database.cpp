#include "common/star_database.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <optional>

#include "common/persisted_keys.hpp"
#include "engine/platform_services.hpp"
#include "engine/store.hpp"

namespace {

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

    bool isOpen() const { return ok_; }

    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    // Runs a statement that yields one integer. `valid` tells whether a row with a non-NULL value came back;
    // the value is 0 otherwise. `answered` tells whether the statement ran to a row or to its end.
    int readInt(const char* sql, bool* valid = nullptr, bool* answered = nullptr) {
        sqlite3_stmt* stmt = nullptr;
        int value = 0;
        bool got = false;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
                value = sqlite3_column_int(stmt, 0);
                got = true;
            }
        }
        sqlite3_finalize(stmt);
        if (valid) *valid = got;
        if (answered) *answered = rc == SQLITE_ROW || rc == SQLITE_DONE;
        return value;
    }

    int changes() const { return sqlite3_changes(db_); }

  private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

template <typename... Ints>
std::string format(const char* pattern, Ints... numbers) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, numbers...);
    return text;
}

constexpr const char* kSelectLevel = "select Star from DataZKW where LevelNo=%d";

// A paying win between its two writes: noted in the store ("level stars gain") before its row changes, and
// cleared in the same commit that pays the gain. Empty when no win is under way.
constexpr const char* kWinUnderWay = "StarWinUnderWay";

struct WinUnderWay {
    int level = 0, stars = 0, gain = 0;
};

std::optional<WinUnderWay> winUnderWay() {
    WinUnderWay win;
    std::string note = eng::Store::get().getString(kWinUnderWay);
    if (std::sscanf(note.c_str(), "%d %d %d", &win.level, &win.stars, &win.gain) != 3) return std::nullopt;
    return win;
}

// Finishes a win that a process ended between its two writes: the gain is paid when the row holds the
// win's stars, and dropped when it does not. False while the row cannot be read, so that it is still
// unknown.
bool settleWinUnderWay() {
    std::optional<WinUnderWay> win = winUnderWay();
    if (!win) return true;
    bool valid = false, answered = false;
    int stored;
    {
        Connection db(true);
        stored = db.readInt(format(kSelectLevel, win->level).c_str(), &valid, &answered);
    }
    if (!answered) return false;
    eng::Store& store = eng::Store::get();
    if (valid && stored >= win->stars) store.setInt(key::StarValue, store.getInt(key::StarValue) + win->gain);
    store.setString(kWinUnderWay, "");
    store.commitNow();  // the gain and the end of the note go together, now or at a later try
    return true;
}

}  // namespace

std::string StarDatabase::path() {
    return eng::writablePath() + "Hidden.db";
}

void StarDatabase::createEditableCopyOfDatabaseIfNeeded() {
    Connection db(true);
    int rc =
        db.exec("create table DataZKW(MainPK integer primary key autoincrement,LevelNo integer,Star number)");
    if (rc != SQLITE_OK) eng::log("create table failed,number%d", rc);
    for (int level = 1; level <= kLevels; ++level) {
        // Once the rows exist these fail on the primary key; that is how stored stars survive.
        db.exec(format("INSERT INTO DataZKW(MainPK,LevelNo,Star) VALUES(%d,%d,0) ", level, level).c_str());
    }
    settleWinUnderWay();
}

int StarDatabase::totalStars() {
    Connection db(true);
    return db.readInt("select SUM(Star) from DataZKW");
}

std::array<int, StarDatabase::kLevels> StarDatabase::starsPerLevel() {
    std::array<int, kLevels> stars{};
    Connection db(true);
    for (int level = 1; level <= kLevels; ++level) {
        stars[level - 1] = db.readInt(format(kSelectLevel, level).c_str());
        eng::log("Star-%d %d", level, stars[level - 1]);
    }
    return stars;
}

StarDatabase::WinRecord StarDatabase::recordWin(int level, int newStars) {
    WinRecord record;
    bool settled = settleWinUnderWay();
    {
        Connection db(true);
        record.storedStars = db.readInt(format(kSelectLevel, level).c_str(), &record.storedRead);
    }
    eng::log("High_SCORE=%d", record.storedStars);
    // A row that was not read is not written either: its gain could not be told, and a row written without
    // its gain would keep a later win of the level from paying it.
    if (newStars < record.storedStars || !record.storedRead || !settled) return record;

    // A paying win is noted in the store before its row changes; where the store cannot take the note
    // nothing is written, and a later win of the level pays the stars.
    const int gain = newStars - record.storedStars;
    eng::Store& store = eng::Store::get();
    if (gain > 0) {
        store.setString(kWinUnderWay, format("%d %d %d", level, newStars, gain));
        if (!store.commitNow()) {
            store.setString(kWinUnderWay, "");
            return record;
        }
    }

    {
        Connection db(false);
        int rc = db.exec(format("UPDATE DataZKW SET Star=%d where LevelNo=%d", newStars, level).c_str());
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
        store.setString(kWinUnderWay, "");
        store.commitNow();
    }
    return record;
}

bool StarDatabase::clearAllStars() {
    Connection db(false);
    int rc = db.exec("UPDATE DataZKW SET Star=0");
    if (rc != SQLITE_OK) eng::log("failed,  number%d", rc);
    return rc == SQLITE_OK;
}
