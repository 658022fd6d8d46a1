#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>

#include "disk_layer.hpp"
#include "save_stamp.hpp"

namespace eng {

// The disk that the game's own connection to its save goes through: a thin layer over the system's, which
// knows the files the connection has open and what the game itself wrote into its save. A file put at the
// save's name, or written into by another program, is then told from the game's own by the open file and by
// its bytes, never by its name or its times. One per connection, used by the connection's thread.
class SaveDisk : private DiskLayer {
  public:
    SaveDisk();
    ~SaveDisk() override;

    // The name to open the connection with. The layer goes over the system's default disk as it is when this
    // is called (a test's own, say), which the next connection then keeps to its end.
    const char* name();

    // Where the file at the save's name (or its journal's), as stamped, is the very file the connection has
    // open: the same device and inode as the descriptor it opened. Never where none is open, or where the
    // disk below could not tell which file its open made.
    bool isOpenSave(const FileStamp& atName) const;
    bool isOpenJournal(const FileStamp& atName) const;
    // The whole of the file the connection has open as the save (or as its journal), read through the
    // connection's own file: never opened anew by name. Nothing where none is open or a read fails.
    std::optional<std::string> readOpenSave() const;
    std::optional<std::string> readOpenJournal() const;
    // Why the last of those reads failed, in the system's words where it gave them.
    const std::string& readFailure() const { return readFailure_; }
    // The save's bytes as the game left them: what the file held when the connection opened it with every
    // write of the game's since; after a write of the game's that the disk failed, what the disk left of it.
    // Nothing where that cannot be known: the file could not be read then, or after such a failure, or it
    // shows a change that was not the game's.
    const std::optional<std::string>& written() const { return written_; }
    // Whether no other connection, in this process or another, has the open save open: SQLite's own close
    // puts the journal into the file and deletes it only then, which it learns by taking the file's exclusive
    // lock. Asked the same way, never waiting, and the lock let go again at once; never inside a
    // transaction of the connection's.
    bool aloneOnSave();

  private:
    int open(File* file, int flags, int* outFlags) override;
    int close(File* f) override;
    int write(File* f, const void* bytes, int n, sqlite3_int64 at) override;
    int truncate(File* f, sqlite3_int64 size) override;
    int lock(File* f, int level) override;
    int unlock(File* f, int level) override;
    int fetch(File* f, sqlite3_int64 at, int n, void** mapped) override;
    int unfetch(File* f, sqlite3_int64 at, void* mapped) override;
    void keepAfterFailure(File* f, uint64_t from, uint64_t to, uint64_t least, uint64_t most);

    std::string name_;
    File* save_ = nullptr;  // the files the connection has open
    File* journal_ = nullptr;
    int saveLock_ = SQLITE_LOCK_NONE;  // the lock that the connection holds on the open save
    std::optional<std::string> written_;
    mutable std::string readFailure_;
};

}  // namespace eng
