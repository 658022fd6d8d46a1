#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "kept_beside.hpp"

namespace eng {

// A stored value as SQLite typed it: nothing, an integer (ints and bools), a real or a text.
using Value = std::variant<std::monostate, int64_t, double, std::string>;
using Entries = std::unordered_map<std::string, Value>;

// The save's one table and its one write.
inline constexpr const char* kCreateEntries =
    "CREATE TABLE IF NOT EXISTS entries(key TEXT PRIMARY KEY, value)";
inline constexpr const char* kUpsert = "INSERT OR REPLACE INTO entries(key, value) VALUES(?, ?)";

// What went wrong with a save, as far as a retry can tell. Unusable: the file is a database, but its entries
// are not a table that takes the store's writes (a view, or a table of other columns). Changed: another
// program committed to the save.
enum class Failure { None, Damaged, Unusable, CannotWrite, Busy, Changed };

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
// commit. Busy while another program holds the file's write lock.
Failure prepareEntries(sqlite3* db, Entries& read, sqlite3_stmt*& upsert);

// On the game's connection to its save. How many commits of other programs it has seen (false, with `count`
// left as it was, where it cannot tell); whether the file still starts as an SQLite file does, and whether
// all of it reads as a sound save; and the journal's commits (or the file's, where it keeps no journal beside
// it) put on the disk.
bool othersCommits(sqlite3* db, int64_t& count);
bool headerIntact(sqlite3* db, bool& filled);
bool pagesIntact(sqlite3* db);
bool syncJournal(sqlite3* db, bool wal);

// Reads what the save holds without writing anything: for a session that cannot save, one that waits for a
// busy file, or (with `partly`) every entry that a damaged file yields before the damage. The entries that
// another running copy has saved but not yet moved from its journal into the file are read too; only where
// the journal cannot be read (a folder that cannot be written, a file that another program keeps to itself)
// is the file read on its own, which may miss the latest entries. `current`: what was read is the save as it
// stands (read with its journal, or there is no file). A lock that another program holds is waited for a
// moment.
Entries readOnly(const std::filesystem::path& save, bool partly = false, bool* current = nullptr);

// A complete save in a file of its own, on the disk when this returns true; otherwise `failure` says why.
bool writeFreshSave(const std::filesystem::path& path, const Entries& entries, std::string& failure);

// Puts a fresh save holding `entries` in the save's place. Where `kind` is given, the file found there is
// kept first as progress.db.<kind>-N, with those of the `journals` beside it that are there. The fresh one is
// written in full beside it and then renamed over it, and the old one has its second name before that, so
// that a process ended on the way leaves the old save in place (to be kept aside again) or the new one, never
// none. Where the fresh one cannot be written or put there, the old save is left in place, and the failure
// says why.
KeptBeside::Names putFreshSave(const std::filesystem::path& save, const Entries& entries,
                               std::string_view kind, const std::vector<std::string>& journals);

// What the save at `save` holds, read as the next start would read it with the game closed: together with
// the `journals` (endings such as "-wal") at its name, and no others. Read from copies, so that the files
// stay exactly as they are, whoever holds them; nothing where it is not a save.
std::optional<Entries> readAsFound(const std::filesystem::path& save,
                                   const std::vector<std::string>& journals);

}  // namespace eng
