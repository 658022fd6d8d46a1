#include "save_disk.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

namespace eng {

namespace {

std::atomic<int> disksMade{0};

// Why a call of the file below failed, in the system's words where it gave an errno.
std::string failureOf(sqlite3_file* f, int rc) {
    int error = 0;
    f->pMethods->xFileControl(f, SQLITE_FCNTL_LAST_ERRNO, &error);
    if (error != 0) return std::strerror(error);
    if (rc == SQLITE_IOERR_SHORT_READ) return "the file was cut short as the game read it";
    return sqlite3_errstr(rc);
}

// The whole of an open file; nothing where a read fails, or the file ends before the size it had, and `why`
// says what failed.
std::optional<std::string> readOpen(sqlite3_file* f, std::string& why) {
    sqlite3_int64 size = 0;
    if (int rc = f->pMethods->xFileSize(f, &size); rc != SQLITE_OK) {
        why = failureOf(f, rc);
        return std::nullopt;
    }
    // SQLite's read of a file cannot go past its end (it fills the rest with zeroes): the size it had is
    // read.
    return readWhole(why, [f, size](char* into, int n, int64_t at, std::string& why) {
        const int64_t piece = std::min<int64_t>(n, size - at);
        if (piece <= 0) return int64_t(0);
        if (int rc = f->pMethods->xRead(f, into, int(piece), at); rc != SQLITE_OK) {
            why = failureOf(f, rc);
            return int64_t(-1);
        }
        return piece;
    });
}

bool isOpen(const DiskLayer::File* file, const FileStamp& atName) {
    return file && file->inode != 0 && atName && atName.device == file->device && atName.inode == file->inode;
}

}  // namespace

SaveDisk::SaveDisk() : name_("save-disk-" + std::to_string(++disksMade)) {}

SaveDisk::~SaveDisk() {
    unregister();
}

const char* SaveDisk::name() {
    sqlite3_vfs* below = sqlite3_vfs_find(nullptr);
    if (!registered() || this->below() != below) registerOver(below, name_.c_str(), false);
    return name_.c_str();
}

int SaveDisk::open(File* file, int flags, int* outFlags) {
    const int rc = DiskLayer::open(file, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    if (flags & SQLITE_OPEN_WAL) journal_ = file;
    if (flags & SQLITE_OPEN_MAIN_DB) {
        save_ = file;
        // What the file holds as it is opened: the game's own from here on.
        std::string ignored;
        written_ = readOpen(file->below, ignored);
    }
    return rc;
}

int SaveDisk::close(File* f) {
    if (f == save_) save_ = nullptr, written_.reset(), saveLock_ = SQLITE_LOCK_NONE;
    if (f == journal_) journal_ = nullptr;
    return DiskLayer::close(f);
}

int SaveDisk::write(File* f, const void* bytes, int n, sqlite3_int64 at) {
    const int rc = DiskLayer::write(f, bytes, n, at);
    if (f != save_ || !written_) return rc;
    if (n < 0 || at < 0) {
        written_.reset();
        return rc;
    }
    const uint64_t from = uint64_t(at), to = from + uint64_t(n), size = written_->size();
    if (rc != SQLITE_OK) {
        // It may have left any part of its bytes on the disk, and made the file longer up to its end.
        keepAfterFailure(f, from, to, size, std::max(size, to));
        return rc;
    }
    try {
        if (size < to) written_->resize(size_t(to));
        std::memcpy(written_->data() + at, bytes, size_t(n));
    } catch (const std::exception&) {
        written_.reset();
    }
    return rc;
}

int SaveDisk::truncate(File* f, sqlite3_int64 size) {
    const int rc = DiskLayer::truncate(f, size);
    if (f != save_ || !written_) return rc;
    if (size < 0) {
        written_.reset();
        return rc;
    }
    const uint64_t was = written_->size(), to = uint64_t(size);
    if (rc != SQLITE_OK) {
        // The file may have kept its size or taken the new one; no byte of it changes either way.
        keepAfterFailure(f, 0, 0, std::min(was, to), std::max(was, to));
        return rc;
    }
    try {
        written_->resize(size_t(size));
    } catch (const std::exception&) {
        written_.reset();
    }
    return rc;
}

// A failure of the disk (a full one, say) in the game's own change of its own file leaves the file the
// game's: what the disk left is read back through the connection's file, and taken for what the game wrote
// where it differs only where the failed call may have changed it (bytes from `from` to `to`, the size from
// `least` to `most`, anything past the earlier end reading as zeroes). Where it cannot be read, or shows any
// other change (another program's), what the file holds is not known.
void SaveDisk::keepAfterFailure(File* f, uint64_t from, uint64_t to, uint64_t least, uint64_t most) {
    try {
        std::string ignored;
        std::optional<std::string> now = readOpen(f->below, ignored);
        const std::string& was = *written_;
        // Bytes from `a` to `b` of the file now are those the game wrote there.
        auto unchanged = [&](uint64_t a, uint64_t b) {
            b = std::min<uint64_t>(b, now->size());
            if (a >= b) return true;
            const uint64_t wrote = std::clamp<uint64_t>(was.size(), a, b);
            const std::string_view part(now->data() + a, size_t(b - a));
            return part.substr(0, size_t(wrote - a)) == std::string_view(was.data() + a, size_t(wrote - a)) &&
                   part.find_first_not_of('\0', size_t(wrote - a)) == std::string_view::npos;
        };
        if (now && now->size() >= least && now->size() <= most && unchanged(0, from) &&
            unchanged(to, now->size()))
            written_ = std::move(now);
        else
            written_.reset();
    } catch (const std::exception&) {
        written_.reset();
    }
}

int SaveDisk::lock(File* f, int level) {
    const int rc = DiskLayer::lock(f, level);
    if (f == save_ && rc == SQLITE_OK) saveLock_ = level;
    return rc;
}

int SaveDisk::unlock(File* f, int level) {
    const int rc = DiskLayer::unlock(f, level);
    if (f == save_ && rc == SQLITE_OK) saveLock_ = level;
    return rc;
}

bool SaveDisk::aloneOnSave() {
    if (!save_ || saveLock_ > SQLITE_LOCK_SHARED) return false;
    sqlite3_file* f = save_->below;
    const int held = saveLock_;
    if (held == SQLITE_LOCK_NONE && f->pMethods->xLock(f, SQLITE_LOCK_SHARED) != SQLITE_OK) return false;
    const bool alone = f->pMethods->xLock(f, SQLITE_LOCK_EXCLUSIVE) == SQLITE_OK;
    f->pMethods->xUnlock(f, SQLITE_LOCK_SHARED);
    if (held == SQLITE_LOCK_NONE) f->pMethods->xUnlock(f, SQLITE_LOCK_NONE);
    return alone;
}

// No memory mapping: every write of the game's goes through the layer.
int SaveDisk::fetch(File*, sqlite3_int64, int, void** mapped) {
    *mapped = nullptr;
    return SQLITE_OK;
}
int SaveDisk::unfetch(File*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

bool SaveDisk::isOpenSave(const FileStamp& atName) const {
    return isOpen(save_, atName);
}

bool SaveDisk::isOpenJournal(const FileStamp& atName) const {
    return isOpen(journal_, atName);
}

std::optional<std::string> SaveDisk::readOpenSave() const {
    readFailure_ = save_ ? "" : "the save is not open";
    return save_ ? readOpen(save_->below, readFailure_) : std::nullopt;
}

std::optional<std::string> SaveDisk::readOpenJournal() const {
    readFailure_ = journal_ ? "" : "the journal is not open";
    return journal_ ? readOpen(journal_->below, readFailure_) : std::nullopt;
}

}  // namespace eng
