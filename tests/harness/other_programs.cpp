/*
 * Takes hold of a save's files from outside the game's store: by a file lock, by a separate SQLite
 * connection, or through a spawned process. Constructors take the hold and destructors give it up,
 * so an object's scope decides how long the game is kept out. Failed holds are reported as test
 * failures, not thrown.
 */
#include "other_programs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

RunningCopy::RunningCopy(const std::filesystem::path& folder) {
    // Close-on-exec matters because a process that inherited this descriptor would keep the lock
    // alive after it is closed here.
    lock_ = ::open((folder / "progress.db.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A flock belongs to the open file, not the process, so it also conflicts with a lock the game
    // takes in this same process. Non-blocking, so a held lock fails the test at once instead of
    // hanging it.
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

RawDatabase::RawDatabase(const std::filesystem::path& file) {
    sqlite3_open(file.string().c_str(), &db_);
}

RawDatabase::~RawDatabase() {
    sqlite3_close(db_);
}

void RawDatabase::exec(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
}

std::string RawDatabase::value(const std::string& key) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT value FROM entries WHERE key = ?", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::string out = "-";
    // A stored NULL gives "-" too, just as a key without a row does.
    if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_text(s, 0))
        out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    return out;
}

std::map<std::string, std::string> RawDatabase::entries() {
    std::map<std::string, std::string> all;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db_, "SELECT key, value FROM entries", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        auto* value = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        // SQLite allows NULL in a text primary key, and a string cannot be built from a null
        // pointer.
        if (key) all[key] = value ? value : "-";
    }
    sqlite3_finalize(s);
    return all;
}

extern char** environ;

OtherProgramHolding::OtherProgramHolding(const std::string& file, std::string sql) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Were the child to keep the write end of its own input, it would never see that input end
    // when the parent closes it.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string path = file, hold = "hold";
    char* argv[] = {const_cast<char*>(QF_OTHER_PROGRAM), path.data(), sql.data(), hold.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, QF_OTHER_PROGRAM, &actions, nullptr, argv, environ), 0);
    pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    // With the child's ends closed here, the read below returns 0 if the child dies without a
    // word, where it would otherwise block forever.
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    char said[16] = {};
    // Blocks until the child reports, so the test goes on only after that. One byte is left over
    // to keep the text terminated.
    EXPECT_GT(read(out[0], said, sizeof said - 1), 0);
    close(out[0]);
    EXPECT_STREQ(said, "holding\n");
}

OtherProgramHolding::~OtherProgramHolding() {
    letGo();
}

// Closing the pipe comes first, as it is the child's cue to end; waiting before it would leave
// both sides waiting. Both fields are then reset, so the destructor does nothing after an explicit
// call.
void OtherProgramHolding::letGo() {
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
