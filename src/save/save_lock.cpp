#include "save_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/log.hpp"

namespace eng {

SaveLock::~SaveLock() {
    if (fd_ >= 0) ::close(fd_);
}

SaveLock::Taken SaveLock::take(const std::filesystem::path& file) {
    file_ = file;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        whyNot_ = std::strerror(errno);
        return Taken::CannotOpen;
    }
    return flock(fd_, LOCK_EX | LOCK_NB) == 0 ? Taken::Yes : Taken::HeldByAnother;
}

void SaveLock::keep() {
    struct stat held, named;
    if (::stat(file_.c_str(), &named) != 0) {
        // A name that cannot be looked at (a folder that cannot be entered) tells nothing: the lock held is
        // kept, as the file may well be there still.
        if (errno != ENOENT) return;
    } else if (::fstat(fd_, &held) == 0 && held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
        return;
    }
    const int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) {
        ::close(fd_);
        fd_ = fd;
        toldLost_ = false;
        return;
    }
    const std::string why = fd < 0 ? std::strerror(errno) : "another copy of the game holds it";
    if (fd >= 0) ::close(fd);
    if (!toldLost_)
        log("progress.db: the lock file was taken away and cannot be made again: %s", why.c_str());
    toldLost_ = true;
}

}  // namespace eng
