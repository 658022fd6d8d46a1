#pragma once

// Stand-ins for other programs on the same save folder, each for the life of the object:
//
//   RunningCopy first(folder);           // another copy of the game runs on it (holds the folder's lock)
//   WriteLock lock(folder / "Hidden.db"); // another program holds a file's write lock (BEGIN IMMEDIATE)
//   WriteLock all(file, WriteLock::Exclusive); // ... and keeps readers out too (BEGIN EXCLUSIVE, no journal
//                                              // of its own: a star file's, not a save's)
//   RawDatabase(file).exec(sql);          // a save editor's connection: runs SQL, reads a key's value

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>

class RunningCopy {
  public:
    explicit RunningCopy(const std::filesystem::path& folder);
    ~RunningCopy();
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

  private:
    int lock_ = -1;
};

class WriteLock {
  public:
    enum Kind { Immediate, Exclusive };
    explicit WriteLock(const std::filesystem::path& file, Kind kind = Immediate);
    ~WriteLock();  // the transaction is rolled back
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

  private:
    sqlite3* db_ = nullptr;
};

class RawDatabase {
  public:
    explicit RawDatabase(const std::filesystem::path& file);
    ~RawDatabase();
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void exec(const std::string& sql);
    // The stored value of a key as text, or "-" when there is none.
    std::string value(const std::string& key);
    // Every entry, each value as text ("-" for none).
    std::map<std::string, std::string> entries();
    sqlite3* db() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};
