#pragma once

// Stand-ins for other programs on the same save folder, each for the life of the object:
//
//   RunningCopy first(folder);           // another copy of the game runs on it (holds the folder's lock)
//   WriteLock lock(folder / "Hidden.db"); // another program holds a file's write lock (BEGIN IMMEDIATE)
//   WriteLock all(file, WriteLock::Exclusive); // ... and keeps readers out too (BEGIN EXCLUSIVE, no journal
//                                              // of its own: a star file's, not a save's)
//   RawDatabase(file).exec(sql);          // a save editor's connection: runs SQL, reads a key's value
//   OtherProgramHolding other(file, "BEGIN; SELECT count(*) FROM entries");
//                                         // another program, in a process of its own, runs SQL on the file
//                                         // (a path, or a URI such as "file:...?mode=ro") and holds what it
//                                         // left open until this is destroyed or lets go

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

// Another program in a process of its own that runs SQL on a file and then holds what it left open (its write
// lock, after BEGIN IMMEDIATE; its snapshot, after BEGIN and a SELECT; its connection, at least) until it
// lets go or this is destroyed. One in this process would drop the game's own locks on the file as it closed
// it.
class OtherProgramHolding {
  public:
    OtherProgramHolding(const std::string& file, std::string sql);
    ~OtherProgramHolding();
    OtherProgramHolding(const OtherProgramHolding&) = delete;
    OtherProgramHolding& operator=(const OtherProgramHolding&) = delete;
    // Closes its connection and waits until its process has ended.
    void letGo();

  private:
    int pid_ = -1;
    int input_ = -1;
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
