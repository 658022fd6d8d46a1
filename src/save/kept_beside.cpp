/*
 * Gives a save and its journals second names in the save's own folder, and words the messages that
 * name them. The number is chosen first, then the save is linked, then its journals; a failure at
 * any step removes the names made so far. The two text functions rely on that order: the save's
 * name first, each journal's name being that name plus an ending.
 */
#include "kept_beside.hpp"

#include <system_error>

namespace eng {

namespace fs = std::filesystem;

namespace {

// Every name a kept save may come to have beside it: its journals', and the index SQLite makes for one.
constexpr const char* kEndings[] = {"", "-wal", "-journal", "-shm"};

// A second name for a file: a hard link, or a copy where the disk has none.
std::error_code keepAs(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_hard_link(from, to, error);
    // Without an overwrite option the copy fails where the name already exists, so neither way
    // replaces a file. Its result takes the place of the link's error.
    if (error) fs::copy_file(from, to, error);
    return error;
}

}  // namespace

// A number counts as taken if even one ending is: a leftover progress.db.replaced-1-wal alone
// gives 2, since SQLite would take it for the journal of a save kept as number 1.
int KeptBeside::firstFreeNumber(const fs::path& save, std::string_view kind) {
    for (int n = 1;; ++n) {
        const std::string base = save.string() + "." + std::string(kind) + "-" + std::to_string(n);
        bool free = true;
        for (const char* end : kEndings) {
            std::error_code error;
            // A name that cannot even be looked at is not taken as free.
            if (fs::exists(fs::symlink_status(base + end, error)) ||
                (error && error != std::errc::no_such_file_or_directory))
                free = false;
        }
        if (free) return n;
    }
}

KeptBeside::Names KeptBeside::keep(const fs::path& save, std::string_view kind,
                                   const std::vector<std::string>& journals) {
    Names names;
    const std::string base = save.filename().string() + "." + std::string(kind) + "-" +
                             std::to_string(firstFreeNumber(save, kind));
    const fs::path folder = save.parent_path();
    auto give = [&](const fs::path& from, const std::string& name) {
        if (std::error_code error = keepAs(from, folder / name)) {
            names.failure = error.message();
            return false;
        }
        names.kept.push_back(name);
        return true;
    };
    bool kept = give(save, base);
    for (const std::string& end : journals) {
        std::error_code error;
        // A journal that is not there is skipped; after a first failure nothing more is linked.
        if (kept && fs::exists(save.string() + end, error)) kept = give(save.string() + end, base + end);
    }
    if (!kept) {
        for (const std::string& name : names.kept) {
            std::error_code error;
            fs::remove(folder / name, error);
        }
        names.kept.clear();
    }
    return names;
}

std::string KeptBeside::keptAs(const std::vector<std::string>& kept) {
    if (kept.empty()) return {};
    std::string text = kept[0];
    for (size_t i = 1; i < kept.size(); ++i) text += (i == 1 ? " with its journal as " : " and ") + kept[i];
    return text;
}

std::string KeptBeside::moveBack(const fs::path& save, const std::vector<std::string>& kept) {
    const std::string name = save.filename().string();
    if (kept.size() < 2) return "move it back to " + name;
    std::string names = name;
    // The ending is what follows the kept save's name: progress.db.replaced-1-wal less its first
    // 22 characters leaves -wal, giving progress.db-wal.
    for (size_t i = 1; i < kept.size(); ++i)
        names += (i + 1 == kept.size() ? " and " : ", ") + name + kept[i].substr(kept[0].size());
    return "move them back together, as " + names + ",";
}

}  // namespace eng
