#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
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

// A complete save in a file of its own, on the disk when this returns true; otherwise `failure` says why.
bool writeFreshSave(const std::filesystem::path& path, const Entries& entries, std::string& failure);

// What the save at `save` holds, read as the next start would read it with the game closed: together with
// the `journals` (endings such as "-wal") at its name, and no others. Read from copies, so that the files
// stay exactly as they are, whoever holds them; nothing where it is not a save.
std::optional<Entries> readAsFound(const std::filesystem::path& save,
                                   const std::vector<std::string>& journals);

}  // namespace eng
