#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "save_entries.hpp"
#include "save_stamp.hpp"

namespace eng {

// Work on the save's files as whole files, beside the game's connection to it: reading one as the next start
// would, writing a fresh one, putting it in the save's place, and keeping files beside the save.

// Files kept beside the save under other names: the save as progress.db.<kind>-N and each journal that goes
// with it under that name and its own ending (progress.db.replaced-1-wal), N being the first number free for
// every one of those names. A second name is a hard link, or a copy where the disk has none, so the files at
// the save's names stay as they are.
class KeptBeside {
  public:
    // What a keep gave: the kept file's name first, then its journals' (without the folder); or why not.
    struct Names {
        std::vector<std::string> kept;
        std::string failure;
        explicit operator bool() const { return failure.empty(); }
    };

    // Keeps the save and those of its `journals` (endings such as "-wal") that are at its name. Where one
    // cannot be kept, the names already given are taken back and the failure says why.
    static Names keep(const std::filesystem::path& save, std::string_view kind,
                      const std::vector<std::string>& journals);
    // The first number free for every name; nothing, with `why` told, where the names cannot be looked at
    // (a folder that cannot be read, names too long) or none is free among the first ten thousand.
    static std::optional<int> firstFreeNumber(const std::filesystem::path& save, std::string_view kind,
                                              std::string& why);

    // "progress.db.replaced-1", or "progress.db.replaced-1 with its journal as progress.db.replaced-1-wal".
    static std::string keptAs(const std::vector<std::string>& kept);
    // How to play from what was kept: "move it back to progress.db", or "move both back together, as
    // progress.db and progress.db-wal," for a file kept with its journal.
    static std::string moveBack(const std::filesystem::path& save, const std::vector<std::string>& kept);
};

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
// none. Where the fresh one cannot be written or put there, the old save is left in place with its journals
// and nothing of it kept, and the failure says why.
KeptBeside::Names putFreshSave(const std::filesystem::path& save, const Entries& entries,
                               std::string_view kind, const std::vector<std::string>& journals);

// What the files at the save's name hold, read as the next start would read them with the game closed:
// together with the `journals` (endings such as "-wal") at its name, and no others. Read from copies, so that
// the files stay exactly as they are, whoever holds them; a file that the game's connection has open is read
// through it (`own`), never opened anew by name.
struct FoundSave {
    enum class Kind {
        Save,        // a save, whose entries were read
        NotASave,    // read, and not a save: another kind of file, or a damaged one
        Unreadable,  // not read at all (no room for the copies, a read error): no evidence of anything
    };
    Kind kind = Kind::Unreadable;
    Entries entries;
    std::string why;  // Unreadable: the disk's own words for it
};
FoundSave readAsFound(const std::filesystem::path& save, const std::vector<std::string>& journals,
                      const SaveStamp::Own& own);

}  // namespace eng
