#include "disk_layer.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace eng {

namespace {

// Which file an open made. The disk at the bottom opens its files through its own table of system calls;
// the layer puts a watch over its "open" and its "fstat", each handing on to what was there before. While a
// layer opens a file, the watch notes on that thread the descriptor that an open of the file's name made,
// and the last descriptor the disk looked at: the one it took again, where it found one of the same file
// left by another connection's close, and so opened none.
using OpenCall = int (*)(const char*, int, int);
using StatCall = int (*)(int, struct stat*);

struct Watch {
    const char* path;
    Watch* outer;     // the open of the layer above, which goes on around this one
    int opened = -1;  // the descriptor an open of the path made
    int looked = -1;  // the last descriptor whose file the disk looked at
};
thread_local Watch* watching = nullptr;

OpenCall openBefore = nullptr;
StatCall fstatBefore = nullptr;

int watchedOpen(const char* path, int flags, int mode) {
    const int fd = openBefore(path, flags, mode);
    if (fd >= 0 && path)
        for (Watch* w = watching; w; w = w->outer)
            if (std::strcmp(path, w->path) == 0) w->opened = fd;
    return fd;
}

int watchedFstat(int fd, struct stat* st) {
    const int rc = fstatBefore(fd, st);
    if (rc == 0)
        for (Watch* w = watching; w; w = w->outer) w->looked = fd;
    return rc;
}

// Puts the watch over the system calls of the disk at the bottom of `vfs`, once in the process; the calls
// of a disk that has none to override are not watched, and its files are not known.
void watchOpens(sqlite3_vfs* vfs) {
    static std::mutex installing;
    static bool installed = false;
    std::lock_guard<std::mutex> hold(installing);
    if (installed || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall) return;
    const auto open = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
    const auto fstat = reinterpret_cast<StatCall>(vfs->xGetSystemCall(vfs, "fstat"));
    if (!open) return;
    openBefore = open;
    if (vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(watchedOpen)) != SQLITE_OK)
        return;
    installed = true;
    if (!fstat) return;
    fstatBefore = fstat;
    vfs->xSetSystemCall(vfs, "fstat", reinterpret_cast<sqlite3_syscall_ptr>(watchedFstat));
}

DiskLayer::File* as(sqlite3_file* f) {
    return reinterpret_cast<DiskLayer::File*>(f);
}

sqlite3_vfs* under(sqlite3_vfs* vfs) {
    return static_cast<DiskLayer*>(vfs->pAppData)->below();
}

}  // namespace

struct DiskLayer::Calls {
    static const sqlite3_io_methods* methods(const sqlite3_io_methods& below);

    static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
        DiskLayer* layer = static_cast<DiskLayer*>(vfs->pAppData);
        File* file = as(f);
        file->base.pMethods = nullptr;
        file->below = reinterpret_cast<sqlite3_file*>(file + 1);
        file->below->pMethods = nullptr;
        file->layer = layer;
        file->name = name;
        file->flags = flags;
        file->device = 0;
        file->inode = 0;
        const int rc = layer->open(file, flags, outFlags);
        file->base.pMethods = file->below->pMethods ? methods(*file->below->pMethods) : nullptr;
        return rc;
    }
    static int remove(sqlite3_vfs* vfs, const char* name, int syncFolder) {
        return static_cast<DiskLayer*>(vfs->pAppData)->remove(name, syncFolder);
    }

    // The rest of the disk's calls go below as they are.
    static int access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
        return under(vfs)->xAccess(under(vfs), name, flags, out);
    }
    static int fullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
        return under(vfs)->xFullPathname(under(vfs), name, n, out);
    }
    static void* dlOpen(sqlite3_vfs* vfs, const char* name) { return under(vfs)->xDlOpen(under(vfs), name); }
    static void dlError(sqlite3_vfs* vfs, int n, char* out) { under(vfs)->xDlError(under(vfs), n, out); }
    static void (*dlSym(sqlite3_vfs* vfs, void* lib, const char* symbol))(void) {
        return under(vfs)->xDlSym(under(vfs), lib, symbol);
    }
    static void dlClose(sqlite3_vfs* vfs, void* lib) { under(vfs)->xDlClose(under(vfs), lib); }
    static int randomness(sqlite3_vfs* vfs, int n, char* out) {
        return under(vfs)->xRandomness(under(vfs), n, out);
    }
    static int sleep(sqlite3_vfs* vfs, int us) { return under(vfs)->xSleep(under(vfs), us); }
    static int currentTime(sqlite3_vfs* vfs, double* now) {
        return under(vfs)->xCurrentTime(under(vfs), now);
    }
    static int lastError(sqlite3_vfs* vfs, int n, char* out) {
        return under(vfs)->xGetLastError(under(vfs), n, out);
    }
    static int currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
        return under(vfs)->xCurrentTimeInt64(under(vfs), now);
    }
    static int setSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
        return under(vfs)->xSetSystemCall(under(vfs), name, call);
    }
    static sqlite3_syscall_ptr getSystemCall(sqlite3_vfs* vfs, const char* name) {
        return under(vfs)->xGetSystemCall(under(vfs), name);
    }
    static const char* nextSystemCall(sqlite3_vfs* vfs, const char* name) {
        return under(vfs)->xNextSystemCall(under(vfs), name);
    }

    // The file's calls go to the layer the file was opened by.
    static int close(sqlite3_file* f) { return as(f)->layer->close(as(f)); }
    static int read(sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
        return as(f)->layer->read(as(f), b, n, at);
    }
    static int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
        return as(f)->layer->write(as(f), b, n, at);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) { return as(f)->layer->truncate(as(f), size); }
    static int sync(sqlite3_file* f, int flags) { return as(f)->layer->sync(as(f), flags); }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) { return as(f)->layer->fileSize(as(f), size); }
    static int lock(sqlite3_file* f, int level) { return as(f)->layer->lock(as(f), level); }
    static int unlock(sqlite3_file* f, int level) { return as(f)->layer->unlock(as(f), level); }
    static int checkReservedLock(sqlite3_file* f, int* held) {
        return as(f)->layer->checkReservedLock(as(f), held);
    }
    static int fileControl(sqlite3_file* f, int op, void* arg) {
        return as(f)->layer->fileControl(as(f), op, arg);
    }
    static int sectorSize(sqlite3_file* f) { return as(f)->layer->sectorSize(as(f)); }
    static int deviceCharacteristics(sqlite3_file* f) { return as(f)->layer->deviceCharacteristics(as(f)); }
    static int shmMap(sqlite3_file* f, int region, int size, int extend, void volatile** at) {
        return as(f)->layer->shmMap(as(f), region, size, extend, at);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
        return as(f)->layer->shmLock(as(f), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* f) { as(f)->layer->shmBarrier(as(f)); }
    static int shmUnmap(sqlite3_file* f, int deleteIt) { return as(f)->layer->shmUnmap(as(f), deleteIt); }
    static int fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** mapped) {
        return as(f)->layer->fetch(as(f), at, n, mapped);
    }
    static int unfetch(sqlite3_file* f, sqlite3_int64 at, void* mapped) {
        return as(f)->layer->unfetch(as(f), at, mapped);
    }
};

// The calls of a file of each version: those of the first, then the shared memory's, then the mapping's.
// The calls of the file below's version, and of those only the ones it has: a file without shared memory (a
// journal, or a file opened without locks) offers none, and SQLite then never asks for it.
const sqlite3_io_methods* DiskLayer::Calls::methods(const sqlite3_io_methods& below) {
    static const sqlite3_io_methods versions[2][3] = {
        {
            {1, close, read, write, truncate, sync, fileSize, lock, unlock, checkReservedLock, fileControl,
             sectorSize, deviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
            {2, close, read, write, truncate, sync, fileSize, lock, unlock, checkReservedLock, fileControl,
             sectorSize, deviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
            {3, close, read, write, truncate, sync, fileSize, lock, unlock, checkReservedLock, fileControl,
             sectorSize, deviceCharacteristics, nullptr, nullptr, nullptr, nullptr, fetch, unfetch},
        },
        {
            {1, close, read, write, truncate, sync, fileSize, lock, unlock, checkReservedLock, fileControl,
             sectorSize, deviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
            {2, close, read, write, truncate, sync, fileSize, lock, unlock, checkReservedLock, fileControl,
             sectorSize, deviceCharacteristics, shmMap, shmLock, shmBarrier, shmUnmap, nullptr, nullptr},
            {3, close, read, write, truncate, sync, fileSize, lock, unlock, checkReservedLock, fileControl,
             sectorSize, deviceCharacteristics, shmMap, shmLock, shmBarrier, shmUnmap, fetch, unfetch},
        },
    };
    const bool shared = below.iVersion >= 2 && below.xShmMap;
    return &versions[shared][std::clamp(below.iVersion, 1, 3) - 1];
}

DiskLayer::~DiskLayer() {
    unregister();
}

void DiskLayer::registerOver(sqlite3_vfs* below, const char* name, bool asDefault) {
    unregister();
    below_ = below;
    // The calls of the disk's version, where the disk below has them.
    vfs_ = sqlite3_vfs{};
    vfs_.iVersion = std::min(below->iVersion, 3);
    vfs_.szOsFile = int(sizeof(File)) + below->szOsFile;
    vfs_.mxPathname = below->mxPathname;
    vfs_.zName = name;
    vfs_.pAppData = this;
    vfs_.xOpen = Calls::open;
    vfs_.xDelete = Calls::remove;
    vfs_.xAccess = Calls::access;
    vfs_.xFullPathname = Calls::fullPathname;
    vfs_.xDlOpen = below->xDlOpen ? Calls::dlOpen : nullptr;
    vfs_.xDlError = below->xDlError ? Calls::dlError : nullptr;
    vfs_.xDlSym = below->xDlSym ? Calls::dlSym : nullptr;
    vfs_.xDlClose = below->xDlClose ? Calls::dlClose : nullptr;
    vfs_.xRandomness = Calls::randomness;
    vfs_.xSleep = Calls::sleep;
    vfs_.xCurrentTime = Calls::currentTime;
    vfs_.xGetLastError = below->xGetLastError ? Calls::lastError : nullptr;
    if (vfs_.iVersion >= 2 && below->xCurrentTimeInt64) vfs_.xCurrentTimeInt64 = Calls::currentTimeInt64;
    if (vfs_.iVersion >= 3) {
        vfs_.xSetSystemCall = below->xSetSystemCall ? Calls::setSystemCall : nullptr;
        vfs_.xGetSystemCall = below->xGetSystemCall ? Calls::getSystemCall : nullptr;
        vfs_.xNextSystemCall = below->xNextSystemCall ? Calls::nextSystemCall : nullptr;
    }
    watchOpens(below);
    registered_ = sqlite3_vfs_register(&vfs_, asDefault) == SQLITE_OK;
}

void DiskLayer::unregister() {
    if (registered_) sqlite3_vfs_unregister(&vfs_);
    registered_ = false;
}

// The file opened is the one whose descriptor the open made, or took again; its device and inode are
// taken from the descriptor while it is open, so that a file renamed onto the name meanwhile is not it.
int DiskLayer::open(File* file, int flags, int* outFlags) {
    Watch watch{file->name, watching};
    if (file->name) watching = &watch;
    const int rc = below_->xOpen(below_, file->name, file->below, flags, outFlags);
    watching = watch.outer;
    const int fd = watch.opened >= 0 ? watch.opened : watch.looked;
    struct stat st;
    if (rc == SQLITE_OK && file->name && fd >= 0 && ::fstat(fd, &st) == 0) {
        file->device = st.st_dev;
        file->inode = st.st_ino;
    }
    return rc;
}

int DiskLayer::remove(const char* name, int syncFolder) {
    return below_->xDelete(below_, name, syncFolder);
}

int DiskLayer::close(File* f) {
    return f->below->pMethods->xClose(f->below);
}
int DiskLayer::read(File* f, void* bytes, int n, sqlite3_int64 at) {
    return f->below->pMethods->xRead(f->below, bytes, n, at);
}
int DiskLayer::write(File* f, const void* bytes, int n, sqlite3_int64 at) {
    return f->below->pMethods->xWrite(f->below, bytes, n, at);
}
int DiskLayer::truncate(File* f, sqlite3_int64 size) {
    return f->below->pMethods->xTruncate(f->below, size);
}
int DiskLayer::sync(File* f, int flags) {
    return f->below->pMethods->xSync(f->below, flags);
}
int DiskLayer::fileSize(File* f, sqlite3_int64* size) {
    return f->below->pMethods->xFileSize(f->below, size);
}
int DiskLayer::lock(File* f, int level) {
    return f->below->pMethods->xLock(f->below, level);
}
int DiskLayer::unlock(File* f, int level) {
    return f->below->pMethods->xUnlock(f->below, level);
}
int DiskLayer::checkReservedLock(File* f, int* held) {
    return f->below->pMethods->xCheckReservedLock(f->below, held);
}
int DiskLayer::fileControl(File* f, int op, void* arg) {
    return f->below->pMethods->xFileControl(f->below, op, arg);
}
int DiskLayer::sectorSize(File* f) {
    return f->below->pMethods->xSectorSize(f->below);
}
int DiskLayer::deviceCharacteristics(File* f) {
    return f->below->pMethods->xDeviceCharacteristics(f->below);
}
int DiskLayer::shmMap(File* f, int region, int size, int extend, void volatile** at) {
    return f->below->pMethods->xShmMap(f->below, region, size, extend, at);
}
int DiskLayer::shmLock(File* f, int offset, int n, int flags) {
    return f->below->pMethods->xShmLock(f->below, offset, n, flags);
}
void DiskLayer::shmBarrier(File* f) {
    f->below->pMethods->xShmBarrier(f->below);
}
int DiskLayer::shmUnmap(File* f, int deleteIt) {
    return f->below->pMethods->xShmUnmap(f->below, deleteIt);
}
int DiskLayer::fetch(File* f, sqlite3_int64 at, int n, void** mapped) {
    if (!f->below->pMethods->xFetch) {
        *mapped = nullptr;  // no mapping: SQLite reads the page instead
        return SQLITE_OK;
    }
    return f->below->pMethods->xFetch(f->below, at, n, mapped);
}
int DiskLayer::unfetch(File* f, sqlite3_int64 at, void* mapped) {
    if (!f->below->pMethods->xUnfetch) return SQLITE_OK;
    return f->below->pMethods->xUnfetch(f->below, at, mapped);
}

}  // namespace eng
