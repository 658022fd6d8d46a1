#include "other_programs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

RunningCopy::RunningCopy(const std::filesystem::path& folder) {
    lock_ = ::open((folder / "progress.db.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_EQ(flock(lock_, LOCK_EX | LOCK_NB), 0) << "the folder's lock is held already: " << folder;
}

RunningCopy::~RunningCopy() {
    if (lock_ >= 0) ::close(lock_);
}

WriteLock::WriteLock(const std::filesystem::path& file, Kind kind) {
    sqlite3_open(file.c_str(), &db_);
    const char* begin = kind == Exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    EXPECT_EQ(sqlite3_exec(db_, begin, nullptr, nullptr, nullptr), SQLITE_OK) << file;
}

WriteLock::~WriteLock() {
    sqlite3_close(db_);
}
