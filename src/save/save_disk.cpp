#include "save_disk.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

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
    // A write that failed may have left any part of it on the disk.
    if (rc != SQLITE_OK || n < 0 || at < 0) {
        written_.reset();
        return rc;
    }
    try {
        if (written_->size() < uint64_t(at) + uint64_t(n)) written_->resize(size_t(at) + size_t(n));
        std::memcpy(written_->data() + at, bytes, size_t(n));
    } catch (const std::exception&) {
        written_.reset();
    }
    return rc;
}

int SaveDisk::truncate(File* f, sqlite3_int64 size) {
    const int rc = DiskLayer::truncate(f, size);
    if (f != save_ || !written_) return rc;
    if (rc != SQLITE_OK || size < 0) {
        written_.reset();
        return rc;
    }
    try {
        written_->resize(size_t(size));
    } catch (const std::exception&) {
        written_.reset();
    }
    return rc;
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
