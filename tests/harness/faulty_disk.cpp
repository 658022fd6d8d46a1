#include "faulty_disk.hpp"

#include <signal.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>

namespace {

// The disk's state, which the save's own thread reaches through SQLite while a test changes it.
std::mutex state;
bool writesFail = false;
std::string failingName;  // empty: every file
int changesLeft = 0;      // 0: never killed
std::string failingReadName;
int readsToFail = 0;
std::vector<std::string> changeLog;
std::vector<std::pair<std::thread::id, std::string>> syncLog;  // each sync's thread and file
std::string truncatedName;  // the file whose next truncate runs the hook after it
std::function<void()> afterTruncate;
std::string readName;  // the file whose next read runs the hook after it
std::function<void()> afterRead;

// Runs the hook after a call on a file whose name ends so, once.
void runHook(std::function<void()>& hook, const std::string& ending, const char* name) {
    std::function<void()> run;
    {
        std::lock_guard<std::mutex> hold(state);
        if (hook && name && std::string_view(name).ends_with(ending)) run.swap(hook);
    }
    if (run) run();
}
// Syncs held back, as on a disk that takes its time: each waits until let go (or for ten seconds at most).
std::mutex syncGate;
std::condition_variable syncLetGo;
bool syncsHeld = false;
int syncsWaiting = 0;
ino_t spoiltFile = 0;                  // the file whose sectors read back wrong, by inode
std::map<sqlite3_int64, char> spoilt;  // its bytes that read back wrong, by offset
sqlite3_vfs* real = nullptr;
sqlite3_vfs vfs;
sqlite3_io_methods methods;

struct File {
    sqlite3_file base;
    sqlite3_file* inner;
    const char* name;  // SQLite keeps it valid until the file is closed; null for temporary files
    ino_t inode;       // the file opened, as it was at its name then
};
sqlite3_file* inner(sqlite3_file* f) {
    return reinterpret_cast<File*>(f)->inner;
}

// Whether a change of the named file goes ahead: false when it is to fail; never returns when the process
// is to be killed before it.
bool change(const char* kind, const char* name) {
    std::lock_guard<std::mutex> hold(state);
    if (changesLeft > 0 && --changesLeft == 0) raise(SIGKILL);
    const char* slash = name ? std::strrchr(name, '/') : nullptr;
    changeLog.push_back(std::string(kind) + " " + (slash ? slash + 1 : name ? name : "(temporary)"));
    if (!writesFail) return true;
    return !failingName.empty() && !(name && std::strstr(name, failingName.c_str()));
}
bool change(const char* kind, sqlite3_file* f) {
    return change(kind, reinterpret_cast<File*>(f)->name);
}

int xClose(sqlite3_file* f) {
    return inner(f)->pMethods->xClose(inner(f));
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    const char* name = reinterpret_cast<File*>(f)->name;
    {
        std::lock_guard<std::mutex> hold(state);
        if (readsToFail > 0 && name && std::strstr(name, failingReadName.c_str())) {
            --readsToFail;
            return SQLITE_IOERR_READ;
        }
    }
    const int rc = inner(f)->pMethods->xRead(inner(f), b, n, o);
    {
        std::lock_guard<std::mutex> hold(state);
        if (spoiltFile != 0 && reinterpret_cast<File*>(f)->inode == spoiltFile)
            for (auto it = spoilt.lower_bound(o); it != spoilt.end() && it->first < o + n; ++it)
                static_cast<char*>(b)[it->first - o] = it->second;
    }
    runHook(afterRead, readName, name);
    return rc;
}
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (!change("write", f)) return SQLITE_FULL;
    {
        std::lock_guard<std::mutex> hold(state);
        if (reinterpret_cast<File*>(f)->inode == spoiltFile)
            spoilt.erase(spoilt.lower_bound(o), spoilt.lower_bound(o + n));
    }
    return inner(f)->pMethods->xWrite(inner(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 s) {
    if (!change("truncate", f)) return SQLITE_IOERR_TRUNCATE;
    const int rc = inner(f)->pMethods->xTruncate(inner(f), s);
    runHook(afterTruncate, truncatedName, reinterpret_cast<File*>(f)->name);
    return rc;
}
int xSync(sqlite3_file* f, int flags) {
    {
        std::unique_lock<std::mutex> gate(syncGate);
        if (syncsHeld) {
            ++syncsWaiting;
            syncLetGo.wait_for(gate, std::chrono::seconds(10), [] { return !syncsHeld; });
            --syncsWaiting;
        }
    }
    if (const char* name = reinterpret_cast<File*>(f)->name) {
        std::lock_guard<std::mutex> hold(state);
        const char* slash = std::strrchr(name, '/');
        syncLog.emplace_back(std::this_thread::get_id(), slash ? slash + 1 : name);
    }
    return change("sync", f) ? inner(f)->pMethods->xSync(inner(f), flags) : SQLITE_IOERR_FSYNC;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s) {
    return inner(f)->pMethods->xFileSize(inner(f), s);
}
int xLock(sqlite3_file* f, int l) {
    return inner(f)->pMethods->xLock(inner(f), l);
}
int xUnlock(sqlite3_file* f, int l) {
    return inner(f)->pMethods->xUnlock(inner(f), l);
}
int xCheck(sqlite3_file* f, int* r) {
    return inner(f)->pMethods->xCheckReservedLock(inner(f), r);
}
int xControl(sqlite3_file* f, int op, void* a) {
    return inner(f)->pMethods->xFileControl(inner(f), op, a);
}
int xSector(sqlite3_file* f) {
    return inner(f)->pMethods->xSectorSize(inner(f));
}
int xDevice(sqlite3_file* f) {
    return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
}
int xShmMap(sqlite3_file* f, int i, int s, int e, void volatile** p) {
    return inner(f)->pMethods->xShmMap(inner(f), i, s, e, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int fl) {
    return inner(f)->pMethods->xShmLock(inner(f), o, n, fl);
}
void xShmBarrier(sqlite3_file* f) {
    inner(f)->pMethods->xShmBarrier(inner(f));
}
int xShmUnmap(sqlite3_file* f, int d) {
    return inner(f)->pMethods->xShmUnmap(inner(f), d);
}
int xFetch(sqlite3_file*, sqlite3_int64, int, void** p) {
    *p = nullptr;  // no memory mapping, so every write goes through xWrite
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file*, sqlite3_int64, void*) {
    return SQLITE_OK;
}

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    File* file = reinterpret_cast<File*>(f);
    file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
    file->name = name;
    int rc = real->xOpen(real, name, file->inner, flags, out);
    struct stat st;
    file->inode = name && ::stat(name, &st) == 0 ? st.st_ino : 0;
    file->base.pMethods = rc == SQLITE_OK ? &methods : nullptr;
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return change(syncDir ? "delete+sync" : "delete", name) ? real->xDelete(real, name, syncDir)
                                                            : SQLITE_IOERR_DELETE;
}

}  // namespace

FaultyDisk::FaultyDisk() {
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;
    vfs.zName = "faulty";
    vfs.szOsFile = int(sizeof(File)) + real->szOsFile;
    vfs.xOpen = xOpen;
    vfs.xDelete = xDelete;
    methods = {3,        xClose,      xRead,     xWrite,   xTruncate, xSync,   xFileSize,
               xLock,    xUnlock,     xCheck,    xControl, xSector,   xDevice, xShmMap,
               xShmLock, xShmBarrier, xShmUnmap, xFetch,   xUnfetch};
    sqlite3_vfs_register(&vfs, 1);
}

FaultyDisk::~FaultyDisk() {
    letSyncsGo();
    healWrites();
    std::lock_guard<std::mutex> hold(state);
    changesLeft = 0;
    readsToFail = 0;
    afterTruncate = nullptr;
    afterRead = nullptr;
    spoiltFile = 0;
    spoilt.clear();
    changeLog.clear();
    syncLog.clear();
    sqlite3_vfs_unregister(&vfs);
    sqlite3_vfs_register(real, 1);
}

void FaultyDisk::failWrites(const std::string& nameHolding) {
    std::lock_guard<std::mutex> hold(state);
    writesFail = true;
    failingName = nameHolding;
}

void FaultyDisk::healWrites() {
    std::lock_guard<std::mutex> hold(state);
    writesFail = false;
    failingName.clear();
}

void FaultyDisk::failReads(const std::string& nameHolding, int count) {
    std::lock_guard<std::mutex> hold(state);
    failingReadName = nameHolding;
    readsToFail = count;
}

void FaultyDisk::spoilSectors(const std::filesystem::path& file, uint64_t from, uint64_t to,
                              const std::function<char(uint64_t)>& byte) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return;
    std::lock_guard<std::mutex> hold(state);
    spoiltFile = st.st_ino;
    for (uint64_t i = from; i < std::min(to, uint64_t(st.st_size)); ++i) spoilt[sqlite3_int64(i)] = byte(i);
}

void FaultyDisk::holdSyncs() {
    std::lock_guard<std::mutex> gate(syncGate);
    syncsHeld = true;
}

void FaultyDisk::letSyncsGo() {
    {
        std::lock_guard<std::mutex> gate(syncGate);
        syncsHeld = false;
    }
    syncLetGo.notify_all();
}

int FaultyDisk::syncsWaiting() const {
    std::lock_guard<std::mutex> gate(syncGate);
    return ::syncsWaiting;
}

void FaultyDisk::afterNextTruncate(const std::string& nameEnding, std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(state);
    truncatedName = nameEnding;
    afterTruncate = std::move(hook);
}

void FaultyDisk::afterNextRead(const std::string& nameEnding, std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(state);
    readName = nameEnding;
    afterRead = std::move(hook);
}

void FaultyDisk::killBeforeChange(int n) {
    std::lock_guard<std::mutex> hold(state);
    changesLeft = n;
}

std::vector<std::string> FaultyDisk::syncsOn(std::thread::id thread) const {
    std::lock_guard<std::mutex> hold(state);
    std::vector<std::string> names;
    for (const auto& [on, name] : syncLog)
        if (on == thread) names.push_back(name);
    return names;
}

std::vector<std::string> FaultyDisk::changes() const {
    std::lock_guard<std::mutex> hold(state);
    return changeLog;
}
