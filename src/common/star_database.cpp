#include "common/star_database.hpp"

#include <sqlite3.h>

#include <cstdio>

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
    // the value is 0 otherwise.
    int readInt(const char* sql, bool* valid = nullptr) {
        sqlite3_stmt* stmt = nullptr;
        int value = 0;
        bool got = false;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
                value = sqlite3_column_int(stmt, 0);
                got = true;
            }
        }
        sqlite3_finalize(stmt);
        if (valid) *valid = got;
        return value;
    }

    int changes() const { return sqlite3_changes(db_); }

  private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
};

std::string format(const char* pattern, int a) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a);
    return text;
}

std::string format(const char* pattern, int a, int b) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

constexpr const char* kSelectLevel = "select Star from DataZKW where LevelNo=%d";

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
    {
        Connection db(true);
        record.storedStars = db.readInt(format(kSelectLevel, level).c_str(), &record.storedRead);
    }
    eng::log("High_SCORE=%d", record.storedStars);
    if (newStars < record.storedStars) return record;

    {
        Connection db(false);
        int rc = db.exec(format("UPDATE DataZKW SET Star=%d where LevelNo=%d", newStars, level).c_str());
        if (rc != SQLITE_OK) eng::log("failed,  number%d", rc);
        record.rowUpdated = rc == SQLITE_OK && db.changes() > 0;
    }

    // The gain is paid only when the row now holds the new result and the old one was really read;
    // otherwise each later win of the level would pay the same stars again.
    if (record.rowUpdated && record.storedRead) {
        record.starsGained = newStars - record.storedStars;
        eng::Store& store = eng::Store::get();
        store.setInt(key::StarValue, store.getInt(key::StarValue) + record.starsGained);
        // The star file has the win already; commit the balance at once rather than at the end of the step,
        // so that a process killed in between cannot keep the one without the other.
        store.commit();
    }
    return record;
}

bool StarDatabase::clearAllStars() {
    Connection db(false);
    int rc = db.exec("UPDATE DataZKW SET Star=0");
    if (rc != SQLITE_OK) eng::log("failed,  number%d", rc);
    return rc == SQLITE_OK;
}
