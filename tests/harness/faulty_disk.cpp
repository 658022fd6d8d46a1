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

#include "save/disk_layer.hpp"

namespace {

// The disk's state, which the save's own thread reaches through SQLite while a test changes it.
std::mutex state;
bool writesFail = false;
std::string failingName;  // empty: every file
int changesLeft = 0;      // 0: never killed
std::string failingReadName;
bool failingReadEnds = false;  // the name ends with failingReadName, rather than holding it
int readsToFail = 0;
std::string failingWriteName;  // the file whose next writes fail, by the end of its name
int writesToFail = 0, writesFailed = 0;
bool failingHalfway = false;  // those writes put the first half of their bytes on the disk before they fail
std::vector<std::string> changeLog;
std::vector<std::pair<std::thread::id, std::string>> syncLog;  // each sync's thread and file
std::string truncatedName;  // the file whose next truncate runs the hook after it
std::function<void()> afterTruncate;
std::string readName;  // the file whose next read runs the hook after it
std::function<void()> afterRead;
std::string lockName;  // the file whose next end of a read, or write lock, runs the hook before it
std::function<void()> beforeLock;
std::string openedName;  // the file whose next open runs the hook after it
std::function<void()> afterOpen;
std::string openingName;  // the file whose next open runs the hook before it
std::function<void()> beforeOpen;
std::string writtenName;  // the file whose next write runs the hook after it
std::function<void()> afterWrite;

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

// The disk over the system's: the file calls it changes, each then handed on below.
class Faulty final : public eng::DiskLayer {
  public:
    using DiskLayer::registerOver;
    using DiskLayer::unregister;

  private:
    int open(File* f, int flags, int* outFlags) override {
        runHook(beforeOpen, openingName, f->name);
        const int rc = DiskLayer::open(f, flags, outFlags);
        runHook(afterOpen, openedName, f->name);
        return rc;
    }
    int read(File* f, void* b, int n, sqlite3_int64 o) override {
        {
            std::lock_guard<std::mutex> hold(state);
            const bool fits =
                f->name && (failingReadEnds ? std::string_view(f->name).ends_with(failingReadName)
                                            : std::strstr(f->name, failingReadName.c_str()) != nullptr);
            if (readsToFail > 0 && fits) {
                --readsToFail;
                return SQLITE_IOERR_READ;
            }
        }
        const int rc = DiskLayer::read(f, b, n, o);
        {
            std::lock_guard<std::mutex> hold(state);
            if (spoiltFile != 0 && f->inode == spoiltFile)
                for (auto it = spoilt.lower_bound(o); it != spoilt.end() && it->first < o + n; ++it)
                    static_cast<char*>(b)[it->first - o] = it->second;
        }
        runHook(afterRead, readName, f->name);
        return rc;
    }
    int write(File* f, const void* b, int n, sqlite3_int64 o) override {
        if (!change("write", f->name)) return SQLITE_FULL;
        bool fails = false, halfway = false;
        {
            std::lock_guard<std::mutex> hold(state);
            fails = writesToFail > 0 && f->name && std::string_view(f->name).ends_with(failingWriteName);
            if (fails) --writesToFail, ++writesFailed, halfway = failingHalfway;
            if (!fails && spoiltFile != 0 && f->inode == spoiltFile)
                spoilt.erase(spoilt.lower_bound(o), spoilt.lower_bound(o + n));
        }
        if (halfway) DiskLayer::write(f, b, n / 2, o);
        const int rc = fails ? SQLITE_FULL : DiskLayer::write(f, b, n, o);
        runHook(afterWrite, writtenName, f->name);
        return rc;
    }
    int truncate(File* f, sqlite3_int64 s) override {
        if (!change("truncate", f->name)) return SQLITE_IOERR_TRUNCATE;
        const int rc = DiskLayer::truncate(f, s);
        runHook(afterTruncate, truncatedName, f->name);
        return rc;
    }
    int sync(File* f, int flags) override {
        {
            std::unique_lock<std::mutex> gate(syncGate);
            if (syncsHeld) {
                ++syncsWaiting;
                syncLetGo.wait_for(gate, std::chrono::seconds(10), [] { return !syncsHeld; });
                --syncsWaiting;
            }
        }
        if (f->name) {
            std::lock_guard<std::mutex> hold(state);
            const char* slash = std::strrchr(f->name, '/');
            syncLog.emplace_back(std::this_thread::get_id(), slash ? slash + 1 : f->name);
        }
        return change("sync", f->name) ? DiskLayer::sync(f, flags) : SQLITE_IOERR_FSYNC;
    }
    // SQLite's locks on the journal's index: 0 is the write lock, 3 and on the readers' (a shared one each).
    int shmLock(File* f, int offset, int n, int flags) override {
        const bool readEnds = (flags & SQLITE_SHM_UNLOCK) && (flags & SQLITE_SHM_SHARED) && offset >= 3;
        const bool writeLock = (flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_EXCLUSIVE) && offset == 0;
        if (readEnds || writeLock) runHook(beforeLock, lockName, f->name);
        return DiskLayer::shmLock(f, offset, n, flags);
    }
    // No memory mapping, so every read and write goes through the disk.
    int fetch(File*, sqlite3_int64, int, void** p) override {
        *p = nullptr;
        return SQLITE_OK;
    }
    int unfetch(File*, sqlite3_int64, void*) override { return SQLITE_OK; }
    int remove(const char* name, int syncDir) override {
        return change(syncDir ? "delete+sync" : "delete", name) ? DiskLayer::remove(name, syncDir)
                                                                : SQLITE_IOERR_DELETE;
    }
};

Faulty faulty;

}  // namespace

FaultyDisk::FaultyDisk() {
    faulty.registerOver(sqlite3_vfs_find(nullptr), "faulty", true);
}

FaultyDisk::~FaultyDisk() {
    letSyncsGo();
    healWrites();
    std::lock_guard<std::mutex> hold(state);
    changesLeft = 0;
    readsToFail = 0;
    writesToFail = writesFailed = 0;
    afterTruncate = nullptr;
    afterRead = nullptr;
    beforeLock = nullptr;
    afterOpen = nullptr;
    beforeOpen = nullptr;
    afterWrite = nullptr;
    spoiltFile = 0;
    spoilt.clear();
    changeLog.clear();
    syncLog.clear();
    sqlite3_vfs* real = faulty.below();
    faulty.unregister();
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
    failingReadEnds = false;
    readsToFail = count;
}

void FaultyDisk::failReadsOf(const std::string& nameEnding, int count) {
    std::lock_guard<std::mutex> hold(state);
    failingReadName = nameEnding;
    failingReadEnds = true;
    readsToFail = count;
}

void FaultyDisk::failWritesOf(const std::string& nameEnding, int count, bool halfway) {
    std::lock_guard<std::mutex> hold(state);
    failingWriteName = nameEnding;
    writesToFail = count;
    failingHalfway = halfway;
}

int FaultyDisk::writesFailedOf() const {
    std::lock_guard<std::mutex> hold(state);
    return writesFailed;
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

void FaultyDisk::beforeNextReadEndOrWriteLock(const std::string& nameEnding, std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(state);
    lockName = nameEnding;
    beforeLock = std::move(hook);
}

void FaultyDisk::afterNextOpen(const std::string& nameEnding, std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(state);
    openedName = nameEnding;
    afterOpen = std::move(hook);
}

void FaultyDisk::beforeNextOpen(const std::string& nameEnding, std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(state);
    openingName = nameEnding;
    beforeOpen = std::move(hook);
}

void FaultyDisk::afterNextWrite(const std::string& nameEnding, std::function<void()> hook) {
    std::lock_guard<std::mutex> hold(state);
    writtenName = nameEnding;
    afterWrite = std::move(hook);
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
