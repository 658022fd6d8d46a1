/*
 * Moves a save's entries between SQLite and memory, and sorts SQLite's result codes by what a
 * retry could achieve. No state is kept between calls. `writeFreshSave` and `readAsFound` open and
 * close connections of their own, while `loadEntries` and `quickCheck` borrow the caller's and
 * finalize just the statement they prepared.
 */
#include "save_entries.hpp"

#include <string_view>
#include <system_error>

#include "platform_services.hpp"

namespace eng {

namespace fs = std::filesystem;

Failure classify(int rc) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_FSYNC is 1034, and 1034 &
    // 0xff gives 10, SQLITE_IOERR, which ends up as CannotWrite.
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
    // These codes must be caught before `classify`, which would turn them into CannotWrite.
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
        // A blob lands here together with NULL and reads as nothing.
        default:
            return std::monostate{};
    }
}

}  // namespace

// Rows read before a failure stay in `read`, so the caller decides whether a partial result
// counts.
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
    // Damage arrives as an ordinary row of text, so a successful step proves nothing until the
    // verdict is compared. The text belongs to the statement and must be used before the finalize.
    if (rc == SQLITE_ROW) {
        auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        rc = verdict && std::string_view(verdict) == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
    }
    sqlite3_finalize(check);
    return rc;
}

bool writeFreshSave(const fs::path& path, const Entries& entries, std::string& failure) {
    sqlite3* fresh = nullptr;
    sqlite3_stmt* insert = nullptr;
    int rc =
        sqlite3_open_v2(path.string().c_str(), &fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Once a step has failed, the later ones do nothing and `rc` keeps the first failure. COMMIT
    // is then skipped too, and closing the connection rolls the transaction back.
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
    if (rc != SQLITE_OK) {
        // `fresh` is null when SQLite could not even allocate the connection; otherwise the
        // message must be fetched before the close.
        failure = fresh ? sqlite3_errmsg(fresh) : sqlite3_errstr(rc);
        log("progress.db: the fresh save cannot be written: %s", failure.c_str());
    }
    sqlite3_close_v2(fresh);
    return rc == SQLITE_OK;
}

std::optional<Entries> readAsFound(const fs::path& save, const std::vector<std::string>& journals) {
    std::error_code error;
    const fs::path copy = save.string() + ".look";
    auto removeCopy = [&] {
        for (const char* end : {"", "-wal", "-shm", "-journal"}) fs::remove(copy.string() + end, error);
    };
    // Leftovers must go first: `copy_file` refuses an existing target, and SQLite would read a
    // stale journal into the new copy.
    removeCopy();
    bool copied = fs::copy_file(save, copy, error);
    // The journal's ending goes after the copy's whole name, progress.db-wal becoming
    // progress.db.look-wal, because SQLite finds a journal by its database's name.
    for (const std::string& end : journals)
        copied = copied && fs::copy_file(save.string() + end, copy.string() + end, error);
    std::optional<Entries> read;
    sqlite3* found = nullptr;
    // Read-write lets SQLite recover the copied journal. If the open fails, `read` was never
    // filled and stays empty.
    if (copied && sqlite3_open_v2(copy.c_str(), &found, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        loadEntries(found, read.emplace()) != SQLITE_OK)
        read.reset();
    sqlite3_close_v2(found);
    removeCopy();
    return copied ? read : std::nullopt;
}

}  // namespace eng
