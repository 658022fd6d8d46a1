#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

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
    static int firstFreeNumber(const std::filesystem::path& save, std::string_view kind);

    // "progress.db.replaced-1", or "progress.db.replaced-1 with its journal as progress.db.replaced-1-wal".
    static std::string keptAs(const std::vector<std::string>& kept);
    // How to play from what was kept: "move it back to progress.db", or "move both back together, as
    // progress.db and progress.db-wal," for a file kept with its journal.
    static std::string moveBack(const std::filesystem::path& save, const std::vector<std::string>& kept);
};

}  // namespace eng
