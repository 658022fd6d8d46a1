#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace eng {

// A stored value as SQLite typed it: nothing, an integer (ints and bools), a real or a text.
using Value = std::variant<std::monostate, int64_t, double, std::string>;
using Entries = std::unordered_map<std::string, Value>;

// The save's one table and its one write.
inline constexpr const char* kCreateEntries =
    "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, value)";
inline constexpr const char* kUpsert = "INSERT OR REPLACE INTO entries(key, value) VALUES(?, ?)";

// What went wrong with a save, as far as a retry can tell. Unusable: the file is a database, but its entries
// are not a table that takes the store's writes (a view, or a table of other columns). OthersCommit:
// another program committed to the save since the game last looked at it. TakenAway: the save's file was
// taken from its name while the game wrote it, to be written again at the next round. Read: at quit,
// another program reads the save, which keeps its journal out of the file or from being deleted.
enum class Failure { None, Damaged, Unusable, CannotWrite, Busy, OthersCommit, TakenAway, Read };

Failure classify(int rc);
// A failure of a statement on the entries table. An SQL error, a broken constraint or a type mismatch comes
// from the file's own schema, which no retry mends; the file system and locks never give these.
Failure classifyEntries(int rc);

// Binds a value to a statement's parameter.
void bindValue(sqlite3_stmt* statement, int parameter, const Value& value);

// Writes each key and value with the prepared upsert; SQLITE_OK, or the first failure.
template <typename Container>
int writeEntries(sqlite3_stmt* upsert, const Container& entries) {
    for (const auto& [key, value] : entries) {
        sqlite3_reset(upsert);
        sqlite3_bind_text(upsert, 1, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
        bindValue(upsert, 2, value);
        if (int rc = sqlite3_step(upsert); rc != SQLITE_DONE) {
            sqlite3_reset(upsert);
            return rc;
        }
    }
    sqlite3_reset(upsert);
    return SQLITE_OK;
}
// Reads every entry; a row without a key is skipped. SQLITE_OK once the last row has been read.
int loadEntries(sqlite3* from, Entries& read);
// SQLITE_OK where the whole file reads as a sound database.
int quickCheck(sqlite3* db);

// On the game's connection to its save: the table made where it is missing, every entry read into `read`,
// and the upsert prepared; then one write, taken back at once, since a table that reads well but refuses
// writes (a column that must be filled, a key of another type) would otherwise only show at the first
// commit. SQLITE_OK, or the first failure (classifyEntries tells what it means); SQLITE_BUSY while another
// program holds the file's write lock.
int prepareEntries(sqlite3* db, Entries& read, sqlite3_stmt*& upsert);
// What went wrong, in SQLite's words: the connection's message where it is of this failure, else the
// failure's own.
std::string failureText(sqlite3* db, int rc);

// On the game's connection to its save. How many commits of other programs it has seen (false, with `count`
// left as it was, where it cannot tell); whether the file still starts as an SQLite file does, and whether
// all of it reads as a sound save; and the journal's commits (or the file's, where it keeps no journal beside
// it) put on the disk.
bool othersCommits(sqlite3* db, int64_t& count);
bool headerIntact(sqlite3* db, bool& filled);
bool pagesIntact(sqlite3* db);
bool syncJournal(sqlite3* db, bool wal);

}  // namespace eng
