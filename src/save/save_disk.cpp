#include "save_disk.hpp"

#include <atomic>
#include <cstring>

namespace eng {

namespace {

std::atomic<int> disksMade{0};

}  // namespace

// The file as the connection has it: the layer's own part, then the disk's below it.
struct SaveDisk::File {
    sqlite3_file base;
    sqlite3_file* below;
    SaveDisk* disk;
    enum class Kind { Save, Journal, Other } kind;
};

namespace {

sqlite3_file* below(sqlite3_file* f) {
    return reinterpret_cast<SaveDisk::File*>(f)->below;
}

// Everything but the writes and the close goes straight to the disk below.
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return below(f)->pMethods->xRead(below(f), b, n, o);
}
int xSync(sqlite3_file* f, int flags) {
    return below(f)->pMethods->xSync(below(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s) {
    return below(f)->pMethods->xFileSize(below(f), s);
}
int xLock(sqlite3_file* f, int l) {
    return below(f)->pMethods->xLock(below(f), l);
}
int xUnlock(sqlite3_file* f, int l) {
    return below(f)->pMethods->xUnlock(below(f), l);
}
int xCheck(sqlite3_file* f, int* r) {
    return below(f)->pMethods->xCheckReservedLock(below(f), r);
}
int xControl(sqlite3_file* f, int op, void* a) {
    return below(f)->pMethods->xFileControl(below(f), op, a);
}
int xSector(sqlite3_file* f) {
    return below(f)->pMethods->xSectorSize(below(f));
}
int xDevice(sqlite3_file* f) {
    return below(f)->pMethods->xDeviceCharacteristics(below(f));
}
int xShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) {
    return below(f)->pMethods->xShmMap(below(f), i, s, e, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int fl) {
    return below(f)->pMethods->xShmLock(below(f), o, n, fl);
}
void xShmBarrier(sqlite3_file* f) {
    below(f)->pMethods->xShmBarrier(below(f));
}
int xShmUnmap(sqlite3_file* f, int d) {
    return below(f)->pMethods->xShmUnmap(below(f), d);
}
// No memory mapping: every write of the game's goes through the layer.
int xFetch(sqlite3_file*, sqlite3_int64, int, void** p) {
    *p = nullptr;
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

}  // namespace

int SaveDisk::write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    File* file = reinterpret_cast<File*>(f);
    const int rc = file->below->pMethods->xWrite(file->below, b, n, o);
    std::optional<std::string>& written = file->disk->written_;
    if (file->kind == File::Kind::Save && written) {
        if (rc != SQLITE_OK) {
            written.reset();
        } else {
            if (written->size() < size_t(o) + size_t(n)) written->resize(size_t(o) + size_t(n));
            std::memcpy(written->data() + o, b, size_t(n));
        }
    }
    return rc;
}

int SaveDisk::truncate(sqlite3_file* f, sqlite3_int64 size) {
    File* file = reinterpret_cast<File*>(f);
    const int rc = file->below->pMethods->xTruncate(file->below, size);
    std::optional<std::string>& written = file->disk->written_;
    if (file->kind == File::Kind::Save && written) {
        if (rc == SQLITE_OK)
            written->resize(size_t(size));
        else
            written.reset();
    }
    return rc;
}

int SaveDisk::close(sqlite3_file* f) {
    File* file = reinterpret_cast<File*>(f);
    if (file->kind == File::Kind::Save) file->disk->save_ = {}, file->disk->written_.reset();
    if (file->kind == File::Kind::Journal) file->disk->journal_ = {};
    return file->below->pMethods->xClose(file->below);
}

int SaveDisk::open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    static const sqlite3_io_methods methods = {
        3,        close,   xRead,   write,   truncate, xSync,       xFileSize, xLock,  xUnlock, xCheck,
        xControl, xSector, xDevice, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch};
    SaveDisk* disk = static_cast<SaveDisk*>(vfs->pAppData);
    File* file = reinterpret_cast<File*>(f);
    file->below = reinterpret_cast<sqlite3_file*>(file + 1);
    file->disk = disk;
    file->kind = flags & SQLITE_OPEN_MAIN_DB ? File::Kind::Save
                 : flags & SQLITE_OPEN_WAL   ? File::Kind::Journal
                                             : File::Kind::Other;
    const int rc = disk->below_->xOpen(disk->below_, name, file->below, flags, out);
    if (rc != SQLITE_OK) {
        file->base.pMethods = nullptr;
        return rc;
    }
    file->base.pMethods = &methods;
    if (file->kind == File::Kind::Journal) disk->journal_ = FileStamp::of(name);
    if (file->kind == File::Kind::Save) {
        disk->save_ = FileStamp::of(name);
        // What the file holds as it is opened: the game's own from here on.
        sqlite3_int64 size = 0;
        std::string bytes;
        int read = file->below->pMethods->xFileSize(file->below, &size);
        if (read == SQLITE_OK && size > 0) {
            bytes.resize(size_t(size));
            read = file->below->pMethods->xRead(file->below, bytes.data(), int(size), 0);
        }
        disk->written_.reset();
        if (read == SQLITE_OK) disk->written_ = std::move(bytes);
    }
    return rc;
}

SaveDisk::SaveDisk() : name_("save-disk-" + std::to_string(++disksMade)) {}

SaveDisk::~SaveDisk() {
    if (registered_) sqlite3_vfs_unregister(&vfs_);
}

const char* SaveDisk::name() {
    sqlite3_vfs* below = sqlite3_vfs_find(nullptr);
    if (registered_ && below_ == below) return name_.c_str();
    if (registered_) sqlite3_vfs_unregister(&vfs_);
    below_ = below;
    vfs_ = *below;
    vfs_.zName = name_.c_str();
    vfs_.pAppData = this;
    vfs_.szOsFile = int(sizeof(File)) + below->szOsFile;
    vfs_.xOpen = open;
    vfs_.pNext = nullptr;
    sqlite3_vfs_register(&vfs_, 0);
    registered_ = true;
    return name_.c_str();
}

bool SaveDisk::isOpenSave(const FileStamp& atName) const {
    return save_ && atName.sameFile(save_);
}

bool SaveDisk::isOpenJournal(const FileStamp& atName) const {
    return journal_ && atName.sameFile(journal_);
}

}  // namespace eng
