// The C library calls defined here stand in for a disk that fails (see faulty_files.hpp). The standard
// library's headers may declare some of them as checked inline wrappers, which a definition here would
// clash with.
#undef _FORTIFY_SOURCE

#include "faulty_files.hpp"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

// The faults armed now, which the save's own thread looks up while a test arms and disarms them.
std::mutex guard;
std::vector<FaultyFiles*> armed;
// How many there are, read without the lock: the calls of other tests (and of processes forked from this
// one) never take it.
std::atomic<int> armedCount{0};

// The C library's own function, looked up once.
template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// The call fails: errno set, and -1 returned.
int fail(int error) {
    errno = error;
    return -1;
}

// The error that a call on an open descriptor is to fail with, matched by the name it was opened under, as
// the system tells it; 0 without a fault armed.
int errorForOpen(FaultyFiles::Call call, int fd) {
    if (armedCount == 0) return 0;
    char link[64], name[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, name, sizeof name - 1);
    if (length <= 0) return 0;
    name[length] = '\0';
    return FaultyFiles::errorFor(call, name);
}

}  // namespace

FaultyFiles::FaultyFiles(unsigned calls, std::string ending, int error)
    : calls_(calls), ending_(std::move(ending)), error_(error) {
    std::lock_guard<std::mutex> hold(guard);
    armed.push_back(this);
    armedCount = int(armed.size());
}

FaultyFiles::~FaultyFiles() {
    std::lock_guard<std::mutex> hold(guard);
    armed.erase(std::find(armed.begin(), armed.end(), this));
    armedCount = int(armed.size());
}

int FaultyFiles::failed() const {
    std::lock_guard<std::mutex> hold(guard);
    return failed_;
}

int FaultyFiles::calls() const {
    std::lock_guard<std::mutex> hold(guard);
    return fitted_;
}

int FaultyFiles::errorFor(Call call, const char* name) {
    if (armedCount == 0 || !name) return 0;
    std::lock_guard<std::mutex> hold(guard);
    for (FaultyFiles* fault : armed) {
        if ((fault->calls_ & call) && std::string_view(name).ends_with(fault->ending_)) {
            ++fault->fitted_;
            if (fault->error_) ++fault->failed_;
            return fault->error_;
        }
    }
    return 0;
}

extern "C" {

int link(const char* from, const char* to) noexcept {
    static const auto real = next<int (*)(const char*, const char*)>("link");
    if (int error = FaultyFiles::errorFor(FaultyFiles::Link, to)) return fail(error);
    return real(from, to);
}

int open(const char* name, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list rest;
        va_start(rest, flags);
        mode = va_arg(rest, mode_t);
        va_end(rest);
    }
    if (flags & O_CREAT)
        if (int error = FaultyFiles::errorFor(FaultyFiles::Create, name)) return fail(error);
    return real(name, flags, mode);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) noexcept {
    static const auto real = next<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
    if (int error = errorForOpen(FaultyFiles::Fill, out)) return fail(error);
    return real(out, in, offset, count);
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    if (int error = errorForOpen(FaultyFiles::Sync, fd)) return fail(error);
    return real(fd);
}

int rename(const char* from, const char* to) noexcept {
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    int error = FaultyFiles::errorFor(FaultyFiles::Rename, from);
    if (!error) error = FaultyFiles::errorFor(FaultyFiles::Rename, to);
    if (error) return fail(error);
    return real(from, to);
}

int lstat(const char* name, struct stat* status) noexcept {
    static const auto real = next<int (*)(const char*, struct stat*)>("lstat");
    if (int error = FaultyFiles::errorFor(FaultyFiles::Look, name)) return fail(error);
    return real(name, status);
}

}  // extern "C"
