#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

#include "save_stamp.hpp"

namespace eng {

// The disk that the game's own connection to its save goes through: a thin layer over the system's, which
// knows the files the connection has open and what the game itself wrote into its save. A file put at the
// save's name, or written into by another program, is then told from the game's own by the open file and by
// its bytes, never by its name or its times. One per connection, used by one thread at a time.
class SaveDisk {
  public:
    SaveDisk();
    ~SaveDisk();
    SaveDisk(const SaveDisk&) = delete;
    SaveDisk& operator=(const SaveDisk&) = delete;

    // The name to open the connection with. The layer goes over the system's default disk as it is when this
    // is called (a test's own, say), which the next connection then keeps to its end.
    const char* name();

    // Where the file at the save's name (or its journal's) is the one the connection has open: the same
    // device and inode as it had when the connection opened it.
    bool isOpenSave(const FileStamp& atName) const;
    bool isOpenJournal(const FileStamp& atName) const;
    // The save's bytes as the game left them: what the file held when the connection opened it with every
    // write of the game's since. Nothing where that cannot be known: the file could not be read then, or one
    // of the game's writes failed, leaving the file as the disk left it.
    const std::optional<std::string>& written() const { return written_; }

    struct File;  // a file as the connection has it

  private:
    static int open(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*);
    static int write(sqlite3_file*, const void*, int, sqlite3_int64);
    static int truncate(sqlite3_file*, sqlite3_int64);
    static int close(sqlite3_file*);

    sqlite3_vfs vfs_{};
    sqlite3_vfs* below_ = nullptr;
    std::string name_;
    bool registered_ = false;
    FileStamp save_, journal_;  // the files the connection opened, as they were at their names then
    std::optional<std::string> written_;
};

}  // namespace eng
