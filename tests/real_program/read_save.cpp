// Prints one value of a saved game: read_save FOLDER KEY prints the value stored under KEY in the save of
// FOLDER (its "progress.db"), or nothing when the key is not there; read_save FOLDER Star-N prints the stars
// of level N as the star file of FOLDER ("Hidden.db") holds them. Exits non-zero when the file cannot be
// opened or read; neither is ever made where it is missing. The real-program tests read the saved coins and
// stars with it, so they need no database client.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SAVE_FOLDER KEY\n", argv[0]);
        return 2;
    }
    const std::string key = argv[2];
    const bool stars = key.rfind("Star-", 0) == 0;
    const std::string file = std::string(argv[1]) + (stars ? "/Hidden.db" : "/progress.db");
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "read_save: cannot open %s: %s\n", file.c_str(), db ? sqlite3_errmsg(db) : "");
        sqlite3_close(db);
        return 1;
    }
    sqlite3_busy_timeout(db, 2000);  // the game may be committing a step just now
    sqlite3_stmt* query = nullptr;
    int rc = stars ? sqlite3_prepare_v2(db, "SELECT Star FROM DataZKW WHERE LevelNo = ?", -1, &query, nullptr)
                   : sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = ?", -1, &query, nullptr);
    if (rc == SQLITE_OK)
        rc = stars ? sqlite3_bind_int(query, 1, std::atoi(key.c_str() + 5))
                   : sqlite3_bind_text(query, 1, argv[2], -1, SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_step(query);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(query, 0);
        std::printf("%s\n", text ? reinterpret_cast<const char*>(text) : "");
        rc = SQLITE_DONE;
    }
    if (rc != SQLITE_DONE)
        std::fprintf(stderr, "read_save: cannot read %s: %s\n", file.c_str(), sqlite3_errmsg(db));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rc == SQLITE_DONE ? 0 : 1;
}
