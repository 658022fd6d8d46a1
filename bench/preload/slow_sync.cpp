// Loaded into the real program by slow_disk.sh (LD_PRELOAD): makes every sync as slow as on an SD card or a
// network home folder. Each call of fsync, fdatasync, syncfs, sync_file_range or msync first sleeps
// QF_SYNC_DELAY_MS milliseconds (50 when not set), then does the real call. Where QF_SYNC_LOG names a file,
// one line per call is appended to it:
//
//   START_SECONDS HELD_MS CALL_MS THREAD TID CALL FILE
//
// START_SECONDS is the wall-clock time the call came in ("seconds.nanoseconds"), HELD_MS how long the caller
// was held in all, CALL_MS the part of it the real call took, THREAD "main" where the call came on the
// process's first thread and "other" elsewhere, TID that thread's id, CALL the function's name and FILE the
// file synced (the open file's name, or for msync the file mapped at the address; "?" where it cannot be
// told). Each line goes out in one write, so the threads' lines never mix. The program itself is not changed.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

int logFile() {
    static int fd = [] {
        const char* path = std::getenv("QF_SYNC_LOG");
        return path && *path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

long delayMs() {
    static long ms = [] {
        const char* text = std::getenv("QF_SYNC_DELAY_MS");
        if (!text || !*text) return 50L;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        return end && *end == '\0' && value >= 0 ? value : 50L;
    }();
    return ms;
}

void sleepMs(long ms) {
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

double msBetween(const timespec& from, const timespec& to) {
    return double(to.tv_sec - from.tv_sec) * 1e3 + double(to.tv_nsec - from.tv_nsec) / 1e6;
}

// The name of the file open as `fd`.
void nameOfFd(int fd, char* name, size_t size) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, name, size - 1);
    if (length <= 0) {
        std::snprintf(name, size, "?");
        return;
    }
    name[length] = '\0';
}

// The name of the file mapped at `address`, from /proc/self/maps, read with plain calls: no allocation.
void nameOfMapping(const void* address, char* name, size_t size) {
    std::snprintf(name, size, "?");
    const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return;
    const auto at = reinterpret_cast<uintptr_t>(address);
    char buffer[4096], line[1024];
    size_t used = 0;
    ssize_t got;
    bool found = false;
    while (!found && (got = read(maps, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < got && !found; ++i) {
            if (buffer[i] != '\n') {
                if (used + 1 < sizeof line) line[used++] = buffer[i];
                continue;
            }
            line[used] = '\0';
            used = 0;
            uintptr_t from = 0, to = 0;
            int pathAt = 0;
            // from-to perms offset dev inode path
            if (std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR " %*s %*s %*s %*s %n", &from, &to, &pathAt) < 2)
                continue;
            if (at < from || at >= to) continue;
            found = true;
            if (pathAt > 0 && line[pathAt]) std::snprintf(name, size, "%s", line + pathAt);
        }
    }
    close(maps);
}

// Holds the caller QF_SYNC_DELAY_MS, makes the real call, and logs it.
template <typename Call>
auto slowed(const char* what, const char* file, Call call) {
    const int saved = errno;
    timespec wall{}, start{}, called{}, end{};
    clock_gettime(CLOCK_REALTIME, &wall);
    clock_gettime(CLOCK_MONOTONIC, &start);
    sleepMs(delayMs());
    clock_gettime(CLOCK_MONOTONIC, &called);
    errno = saved;
    const auto result = call();
    const int callErrno = errno;
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (logFile() >= 0) {
        const long tid = syscall(SYS_gettid);
        char line[4352];
        const int length =
            std::snprintf(line, sizeof line, "%lld.%09ld %.3f %.3f %s %ld %s %s\n",
                          static_cast<long long>(wall.tv_sec), wall.tv_nsec, msBetween(start, end),
                          msBetween(called, end), tid == getpid() ? "main" : "other", tid, what, file);
        if (length > 0) {
            size_t size = size_t(length);
            if (size >= sizeof line) size = sizeof line, line[size - 1] = '\n';  // a name cut short
            (void)!write(logFile(), line, size);
        }
    }
    errno = callErrno;
    return result;
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static auto call = real<int (*)(int)>("fsync");
    char file[4096];
    nameOfFd(fd, file, sizeof file);
    return slowed("fsync", file, [&] { return call(fd); });
}

extern "C" int fdatasync(int fd) {
    static auto call = real<int (*)(int)>("fdatasync");
    char file[4096];
    nameOfFd(fd, file, sizeof file);
    return slowed("fdatasync", file, [&] { return call(fd); });
}

extern "C" int syncfs(int fd) {
    static auto call = real<int (*)(int)>("syncfs");
    char file[4096];
    nameOfFd(fd, file, sizeof file);
    return slowed("syncfs", file, [&] { return call(fd); });
}

extern "C" int sync_file_range(int fd, off64_t offset, off64_t bytes, unsigned int flags) {
    static auto call = real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    char file[4096];
    nameOfFd(fd, file, sizeof file);
    return slowed("sync_file_range", file, [&] { return call(fd, offset, bytes, flags); });
}

extern "C" int msync(void* address, size_t length, int flags) {
    static auto call = real<int (*)(void*, size_t, int)>("msync");
    char file[4096];
    nameOfMapping(address, file, sizeof file);
    return slowed("msync", file, [&] { return call(address, length, flags); });
}
