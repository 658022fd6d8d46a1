#include "save_entries.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>
#include <system_error>

#include "base/log.hpp"

namespace eng {

namespace fs = std::filesystem;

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

void bindValue(sqlite3_stmt* statement, int parameter, const Value& value) {
    if (auto* i = std::get_if<int64_t>(&value))
        sqlite3_bind_int64(statement, parameter, *i);
    else if (auto* d = std::get_if<double>(&value))
        sqlite3_bind_double(statement, parameter, *d);
    else if (auto* s = std::get_if<std::string>(&value))
        sqlite3_bind_text(statement, parameter, s->c_str(), int(s->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(statement, parameter);
}

namespace {

Value column(sqlite3_stmt* select, int i) {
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

}  // namespace

int loadEntries(sqlite3* from, Entries& read) {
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

int quickCheck(sqlite3* db) {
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

int prepareEntries(sqlite3* db, Entries& read, sqlite3_stmt*& upsert) {
    auto exec = [db](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    int rc = exec(kCreateEntries);
    if (rc == SQLITE_OK) rc = loadEntries(db, read);
    // A damaged index reads like a sound file until the first write: look at the whole file once.
    if (rc == SQLITE_OK) rc = quickCheck(db);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, kUpsert, -1, &upsert, nullptr);
    if (rc == SQLITE_OK) rc = exec("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(upsert, 1, "", 0, SQLITE_STATIC);
        sqlite3_bind_int64(upsert, 2, 0);
        rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        exec("ROLLBACK");
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    return rc;
}

std::string failureText(sqlite3* db, int rc) {
    // A check that found damage, or a statement whose failure a later one cleared from the connection,
    // leaves "not an error" there.
    return db && sqlite3_extended_errcode(db) == rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

bool othersCommits(sqlite3* db, int64_t& count) {
    sqlite3_stmt* version = nullptr;
    const bool told = sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &version, nullptr) == SQLITE_OK &&
                      sqlite3_step(version) == SQLITE_ROW;
    if (told) count = sqlite3_column_int64(version, 0);
    sqlite3_finalize(version);
    return told;
}

// The open connection works from the pages it read in and would not see other bytes put over them until it
// reads them again, perhaps only at the next start. Read through the connection's own file: opening and
// closing the file anew would drop the locks that SQLite holds on it, and another program would then take the
// journal for its own and delete it. `filled`: the file has held its first pages.
bool headerIntact(sqlite3* db, bool& filled) {
    constexpr std::string_view kHeader{"SQLite format 3\0", 16};
    sqlite3_file* handle = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK || !handle ||
        !handle->pMethods)
        return true;  // what cannot be read here is for SQLite to tell
    char header[16];
    const int rc = handle->pMethods->xRead(handle, header, sizeof header, 0);
    // A short read is a save not yet moved from its journal into the file, as a new one is; or a file emptied
    // by someone else, once it had held the save.
    if (rc == SQLITE_IOERR_SHORT_READ) return !filled;
    if (rc != SQLITE_OK) return true;
    filled = true;
    return std::string_view(header, sizeof header) == kHeader;
}

// The pages the connection read before are read again: other bytes put over them in the file would not show
// in them.
bool pagesIntact(sqlite3* db) {
    sqlite3_db_release_memory(db);
    return classify(quickCheck(db)) != Failure::Damaged;
}

// Through the connection's own file of the journal.
bool syncJournal(sqlite3* db, bool wal) {
    sqlite3_file* file = nullptr;
    const int which = wal ? SQLITE_FCNTL_JOURNAL_POINTER : SQLITE_FCNTL_FILE_POINTER;
    if (sqlite3_file_control(db, "main", which, &file) != SQLITE_OK || !file || !file->pMethods) return false;
    return file->pMethods->xSync(file, SQLITE_SYNC_FULL) == SQLITE_OK;
}

}  // namespace eng
