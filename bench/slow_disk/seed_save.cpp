// Writes a save for slow_disk.sh to start the game from: seed_save FILE KEY=VALUE... makes FILE a new save
// (the game's one table of keys and values) holding those entries. A value that reads whole as an integer
// is stored as one, one that reads whole as a number as a real, any other as text. Exits non-zero when the
// file cannot be written, or holds that table already.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE KEY=VALUE...\n", argv[0]);
        return 2;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "BEGIN; CREATE TABLE entries(key TEXT PRIMARY KEY, value)", nullptr, nullptr,
                          nullptr);
    sqlite3_stmt* insert = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(db, "INSERT INTO entries VALUES (?, ?)", -1, &insert, nullptr);
    for (int i = 2; rc == SQLITE_OK && i < argc; ++i) {
        const std::string entry = argv[i];
        const size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "seed_save: not KEY=VALUE: %s\n", argv[i]);
            rc = SQLITE_MISUSE;
            break;
        }
        const std::string key = entry.substr(0, equals), value = entry.substr(equals + 1);
        sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        char* end = nullptr;
        const long long whole = std::strtoll(value.c_str(), &end, 10);
        if (!value.empty() && *end == '\0') {
            sqlite3_bind_int64(insert, 2, whole);
        } else if (const double real = std::strtod(value.c_str(), &end); !value.empty() && *end == '\0') {
            sqlite3_bind_double(insert, 2, real);
        } else {
            sqlite3_bind_text(insert, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        }
        rc = sqlite3_step(insert);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_MISUSE)
        std::fprintf(stderr, "seed_save: %s: %s\n", argv[1], db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
}
