#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// The whole of a file, read to its end in pieces of a bounded size by `readAt`, which reads up to `n` bytes
// from an offset into `into` and gives how many it read, fewer only at the end; or -1, saying `why`. Nothing
// where a piece cannot be read.
std::optional<std::string> readWhole(
    std::string& why, const std::function<int64_t(char* into, int n, int64_t at, std::string& why)>& readAt);

// A file as the folder shows it. The inode tells which file is at a name; the size and the modification
// time change when it is written; the change time also when its times or mode are set, and no program can
// set it back. Empty (inode 0) where there is no file.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;

    // `error`: the system's errno where there is no stamp (ENOENT: no file there).
    static FileStamp of(const std::filesystem::path& path, int* error = nullptr);
    explicit operator bool() const { return inode != 0; }
    bool sameFile(const FileStamp& other) const { return device == other.device && inode == other.inode; }
    // The same file, not written since: at most its times put back, or its mode set.
    bool sameBytes(const FileStamp& other) const {
        return sameFile(other) && size == other.size && modifiedNs == other.modifiedNs;
    }
    bool operator==(const FileStamp&) const = default;
};

// The save's files at their names: the save itself, the journal that the game keeps beside it and a
// rollback journal, which only another program leaves there; and the save's bytes, which it is small enough
// to hold. Taken where the game left them, after each of its own changes, and again at each look.
struct SaveStamp {
    FileStamp file, journal, rollback;
    std::string bytes;    // the save's bytes
    int64_t takenNs = 0;  // the wall clock when they were read, just before the files' stamps were taken

    // The journals' names, as endings of the save's own, and the index that SQLite keeps beside a journal
    // of the first kind; every name a save's file may come to have beside it.
    static constexpr const char* kJournal = "-wal";
    static constexpr const char* kRollback = "-journal";
    static constexpr const char* kIndex = "-shm";
    static constexpr const char* kEndings[] = {kJournal, kRollback, kIndex};

    // The save's name with an ending: named(save, kJournal) is its journal's.
    static std::filesystem::path named(const std::filesystem::path& save, std::string_view end);
    // The files as they are at the save's names.
    static SaveStamp take(const std::filesystem::path& save);

    // What the game knows of its own files: whether a file at the save's name (or at its journal's) is the
    // one that its connection has open (for the journal: or none, where the connection has none open); the
    // bytes of those files, read through the connection's own files (nothing on a read error); and the save's
    // bytes as its own writes left them (null where that is not known). A file that the connection has open
    // is never opened anew by name: closing that descriptor would drop every lock that SQLite holds on it,
    // and another program would then take the journal for its own. Without a connection (empty functions),
    // every file is read by name.
    struct Own {
        std::function<bool(const FileStamp&)> isSave, isJournal;
        std::function<std::optional<std::string>()> readSave, readJournal;
        std::function<std::string()> whyNotRead;  // why the last of those reads failed
        const std::string* written = nullptr;

        bool hasSave(const FileStamp& at) const { return isSave && at && isSave(at); }
        bool hasJournal(const FileStamp& at) const { return isJournal && at && isJournal(at); }
        // The file at `path`, which is the save's or its journal's: through the connection where it is the
        // one open, by name where not.
        std::optional<std::string> bytes(const std::filesystem::path& path, const FileStamp& at,
                                         bool journal) const;
    };
    // The files as the game's own change left them. Only a file that is the game's own is stamped anew: the
    // save where it is the file the game has open and holds what the game wrote; the journal where it is
    // the game's open journal. Any other keeps its stamp from `before`, so that the next look finds it
    // changed and judges it by what it holds. The bytes are what the game wrote, where it is known.
    static SaveStamp takeOwn(const std::filesystem::path& save, const SaveStamp& before, const Own& own);
    // The times alone cannot tell a change of the save made within a clock tick of reading its bytes from
    // none: such a stamp has the look read them again.
    bool trusted() const;
};

// What a look finds at the save's name, against the stamp the game left there; the evidence goes with it.
struct SaveLook {
    enum class State {
        Gone,         // no file: written again from what the game holds
        Unchanged,    // the files as the game left them (at most their times or mode set)
        JournalGone,  // the game's own save, its journal deleted
        Changed,      // another program put another file there, or wrote into it or into its journal
        Unreachable,  // the name cannot be looked at (a folder that cannot be entered): no evidence
    };
    State state = State::Unchanged;
    int error = 0;  // Unreachable: the system's errno
    SaveStamp found;
    // Changed: the file at the name is the game's own, in bytes too; and the journals at the name that go
    // with it (read with it, kept with it). The game's journal goes with the game's own file, and with its
    // file written in place where the journal was written too. With another file moved in, a journal that
    // is not the game's (moved in or made anew) goes, and the game's only where another program wrote over it
    // other than by a commit: not as the game left it, nor with another program's commits to the old save.
    // A rollback journal always goes with the file.
    bool gamesFile = false;
    std::vector<std::string> journals;

    // `othersCommitted`: the game's connection tells that another program committed to the save; `own`: the
    // files that the connection has open, read through it.
    static SaveLook at(const std::filesystem::path& save, const SaveStamp& gameLeft, bool othersCommitted,
                       const SaveStamp::Own& own = {});
};

}  // namespace eng
