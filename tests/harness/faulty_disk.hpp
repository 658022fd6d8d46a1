#pragma once

// A disk for SQLite that fails or stops the process on demand, installed as the default file system for
// the life of the object (one at a time):
//
//   FaultyDisk disk;
//   disk.failWrites();               // every write, truncate, sync and delete fails, as on a full disk
//   disk.failWrites("Hidden.db");    // only for files whose name holds this text (journals included)
//   disk.healWrites();
//   disk.failReads("Hidden.db", 1);  // the next read of such a file fails, as on a bad sector
//   disk.failReadsOf("progress.db", 3); // the next three reads of a file whose name ends so (the save, and
//                                    // not its journal) fail
//   disk.failWritesOf("/progress.db", 1); // the next write of a file whose name ends so fails, as on a disk
//                                    // full for a moment (with `true`, once half of it is written);
//                                    // writesFailedOf() counts those failed so far
//   disk.spoilSectors(file, 0, 4096, byte);
//                                    // bytes 0 to 4095 of the file read back as byte(offset), as from a
//                                    // sector gone bad, until written anew; no time of the file changes
//   disk.holdSyncs();                // each sync waits, on whatever thread, until disk.letSyncsGo()
//   disk.afterNextTruncate("-wal", hook); // runs hook, on the thread that truncates, just after the next
//                                        // truncate of a file whose name ends so
//   disk.afterNextRead("progress.db", hook);   // the same, after the next read of such a file
//   disk.afterNextOpen("/progress.db", hook);  // the same, just after the next open of such a file
//   disk.beforeNextOpen("/progress.db", hook); // the same, just before it
//   disk.afterNextWrite("/progress.db", hook); // the same, after the next write of such a file, failed
//                                              // or not
//   disk.beforeNextReadEndOrWriteLock("progress.db", hook);
//                                    // the same, just before a connection next ends a read of such a file or
//                                    // takes its journal's write lock, whichever comes first
//   disk.killBeforeChange(12);       // SIGKILL just before the 12th change of any file from now on
//   disk.syncsOn(std::this_thread::get_id()); // the files synced on this thread, in order
//   disk.changes();                  // "write progress.db-wal", "sync Hidden.db", ... since the start
//
// Memory mapping is off, so every read and write goes through the disk. Files opened before the disk was
// installed are not seen by it; a file is the one its open made, whatever is at its name later.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class FaultyDisk {
  public:
    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    void failWrites(const std::string& nameHolding = "");
    void healWrites();
    // The next `count` reads of files whose name holds the text fail.
    void failReads(const std::string& nameHolding, int count);
    // The same for files whose name ends with the text.
    void failReadsOf(const std::string& nameEnding, int count);
    // The next `count` writes of files whose name ends with the text fail, with nothing written or, with
    // `halfway`, the first half of their bytes.
    void failWritesOf(const std::string& nameEnding, int count, bool halfway = false);
    int writesFailedOf() const;
    // Counts writes, truncates, syncs and deletes; the process kills itself before the one numbered `n`.
    void spoilSectors(const std::filesystem::path& file, uint64_t from, uint64_t to,
                      const std::function<char(uint64_t)>& byte);
    void holdSyncs();
    void letSyncsGo();
    int syncsWaiting() const;  // how many syncs wait to be let go now
    void afterNextTruncate(const std::string& nameEnding, std::function<void()> hook);
    void afterNextRead(const std::string& nameEnding, std::function<void()> hook);
    void afterNextOpen(const std::string& nameEnding, std::function<void()> hook);
    void beforeNextOpen(const std::string& nameEnding, std::function<void()> hook);
    void afterNextWrite(const std::string& nameEnding, std::function<void()> hook);
    void beforeNextReadEndOrWriteLock(const std::string& nameEnding, std::function<void()> hook);
    void killBeforeChange(int n);
    // Every change of a file so far, in order: the kind ("write", "truncate", "sync", "delete", or
    // "delete+sync" when the folder is synced after it) and the file's name without its folder.
    std::vector<std::string> changes() const;
    std::vector<std::string> syncsOn(std::thread::id thread) const;
};
