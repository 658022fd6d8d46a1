#include "save_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <system_error>

#include "base/log.hpp"
#include "save_stamp.hpp"

namespace eng {

namespace fs = std::filesystem;

namespace {

// No folder holds this many kept files of a kind; a search that goes this far finds names it cannot tell.
constexpr int kMostKept = 10'000;

// A second name for a file: a hard link, or a copy where the disk has none. A copy that fails once it has
// made its file (no room for the bytes, say) leaves that part of a copy at the name: it is taken away. The
// copy makes its file only where the name is free, so one that found the name taken removes nothing.
std::error_code keepAs(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error && !fs::copy_file(from, to, error) && error != std::errc::file_exists) {
        std::error_code ignored;
        fs::remove(to, ignored);
    }
    return error;
}

// The save's own name and each of its endings, at `base`.
std::vector<std::string> allNames(const std::string& base) {
    std::vector<std::string> names{base};
    for (const char* end : SaveStamp::kEndings) names.push_back(base + end);
    return names;
}

void removeAll(const std::string& base) {
    std::error_code error;
    for (const std::string& name : allNames(base)) fs::remove(name, error);
}

// After a fresh save could not be renamed over the file found at the save's name: the journals kept with
// that file, taken from its name before the rename, go back there from their kept names (second names of
// the same files), and the kept names are taken back, so that the files are as they were found and the next
// try keeps them again. Where a journal cannot go back, every kept name stays: they hold it.
void putBack(const fs::path& save, std::vector<std::string>& kept) {
    if (kept.empty()) return;
    const fs::path folder = save.parent_path();
    for (size_t i = 1; i < kept.size(); ++i)
        if (keepAs(folder / kept[i], save.string() + kept[i].substr(kept[0].size()))) return;
    std::error_code error;
    for (const std::string& name : kept) fs::remove(folder / name, error);
    kept.clear();
}

// A file of the given bytes, made where the name is free.
std::error_code writeFile(const fs::path& to, const std::string& bytes) {
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return std::error_code(errno, std::generic_category());
    std::error_code error;
    for (size_t done = 0; done < bytes.size() && !error;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) error.assign(errno, std::generic_category());
        if (n > 0) done += size_t(n);
    }
    if (::close(fd) != 0 && !error) error.assign(errno, std::generic_category());
    if (error) ::unlink(to.c_str());
    return error;
}

// A copy of a file at one of the save's names for the look to read: through the game's connection where it
// is the file that the connection has open (the save, or with `journal` its journal), so that no descriptor
// of it is opened and closed beside the connection; any other by name. Empty, or what failed.
std::string copyForLook(const fs::path& from, const fs::path& to, const SaveStamp::Own& own, bool journal) {
    std::error_code error;
    const FileStamp at = FileStamp::of(from);
    if (journal ? !own.hasJournal(at) : !own.hasSave(at))
        return fs::copy_file(from, to, error) ? "" : error.message();
    const std::optional<std::string> bytes = journal ? own.readJournal() : own.readSave();
    if (!bytes) return own.whyNotRead ? own.whyNotRead() : "the file cannot be read";
    error = writeFile(to, *bytes);
    return error ? error.message() : "";
}

}  // namespace

std::optional<int> KeptBeside::firstFreeNumber(const fs::path& save, std::string_view kind,
                                               std::string& why) {
    for (int n = 1; n <= kMostKept; ++n) {
        const std::string base = save.string() + "." + std::string(kind) + "-" + std::to_string(n);
        bool free = true;
        for (const std::string& name : allNames(base)) {
            std::error_code error;
            // A name that cannot even be looked at is not taken as free, nor any after it.
            if (fs::exists(fs::symlink_status(name, error))) free = false;
            if (error && error != std::errc::no_such_file_or_directory) {
                why = error.message();
                return std::nullopt;
            }
        }
        if (free) return n;
    }
    why = "no free name among " + std::to_string(kMostKept) + " kept files";
    return std::nullopt;
}

KeptBeside::Names KeptBeside::keep(const fs::path& save, std::string_view kind,
                                   const std::vector<std::string>& journals) {
    Names names;
    const std::optional<int> number = firstFreeNumber(save, kind, names.failure);
    if (!number) return names;
    const std::string base =
        save.filename().string() + "." + std::string(kind) + "-" + std::to_string(*number);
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
        const bool there = kept && fs::exists(fs::symlink_status(save.string() + end, error));
        // A journal that cannot even be looked at may be there: the file is not kept without it.
        if (error && error != std::errc::no_such_file_or_directory) {
            names.failure = error.message();
            kept = false;
        }
        if (there) kept = give(save.string() + end, base + end);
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
    for (size_t i = 1; i < kept.size(); ++i)
        names += (i + 1 == kept.size() ? " and " : ", ") + name + kept[i].substr(kept[0].size());
    return "move them back together, as " + names + ",";
}

Entries readOnly(const fs::path& save, bool partly, bool* current) {
    Entries read;
    if (current) *current = true;
    // A folder that cannot be entered tells nothing of what it holds.
    std::error_code error;
    if (!fs::exists(save, error)) {
        if (current && error) *current = false;
        return read;
    }
    for (const char* mode : {"?mode=ro", "?mode=ro&immutable=1"}) {
        const std::string uri = "file:" + save.string() + mode;
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, 250);
            rc = loadEntries(db, read);
        }
        sqlite3_close_v2(db);
        if (rc == SQLITE_OK || (partly && !read.empty())) return read;
        read.clear();
        if (current) *current = false;
    }
    return read;
}

bool writeFreshSave(const fs::path& path, const Entries& entries, std::string& failure) {
    sqlite3* fresh = nullptr;
    sqlite3_stmt* insert = nullptr;
    int rc =
        sqlite3_open_v2(path.string().c_str(), &fresh, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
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
        failure = fresh ? sqlite3_errmsg(fresh) : sqlite3_errstr(rc);
        log("progress.db: the fresh save cannot be written: %s", failure.c_str());
    }
    sqlite3_close_v2(fresh);
    return rc == SQLITE_OK;
}

KeptBeside::Names putFreshSave(const fs::path& save, const Entries& entries, std::string_view kind,
                               const std::vector<std::string>& journals) {
    const std::string fresh = save.string() + ".fresh";
    removeAll(fresh);
    KeptBeside::Names names;
    if (!writeFreshSave(fresh, entries, names.failure)) {
        removeAll(fresh);
        return names;
    }
    if (!kind.empty()) {
        names = KeptBeside::keep(save, kind, journals);
        if (!names) {
            names.failure = "the file found there cannot be kept: " + names.failure;
            removeAll(fresh);
            return names;
        }
    }
    // The old journals go before the fresh file comes: they would otherwise be read into it.
    std::error_code error;
    for (const char* end : SaveStamp::kEndings) fs::remove(save.string() + end, error);
    fs::rename(fresh, save, error);
    if (error) {
        names.failure = error.message();
        removeAll(fresh);
        putBack(save, names.kept);
        return names;
    }
    const int folder = ::open(save.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) ::fsync(folder), ::close(folder);
    return names;
}

FoundSave readAsFound(const fs::path& save, const std::vector<std::string>& journals,
                      const SaveStamp::Own& own) {
    FoundSave found;
    const std::string copy = save.string() + ".look";
    removeAll(copy);
    found.why = copyForLook(save, copy, own, false);
    for (const std::string& end : journals)
        if (found.why.empty())
            found.why = copyForLook(save.string() + end, copy + end, own, end == SaveStamp::kJournal);
    if (!found.why.empty()) {
        removeAll(copy);
        return found;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = loadEntries(db, found.entries);
    switch (classify(rc)) {
        case Failure::None:
            found.kind = FoundSave::Kind::Save;
            break;
        case Failure::Damaged:
            found.kind = FoundSave::Kind::NotASave;
            break;
        default:
            // An SQL error is a file of another shape: no save either. The disk's failures tell nothing.
            found.kind =
                (rc & 0xff) == SQLITE_ERROR ? FoundSave::Kind::NotASave : FoundSave::Kind::Unreadable;
            found.why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    }
    if (found.kind != FoundSave::Kind::Save) found.entries.clear();
    sqlite3_close_v2(db);
    removeAll(copy);
    return found;
}

}  // namespace eng
