#pragma once

// A disk for SQLite that fails or stops the process on demand, installed as the default file system for
// the life of the object (one at a time):
//
//   FaultyDisk disk;
//   disk.failWrites();               // every write, truncate, sync and delete fails, as on a full disk
//   disk.failWrites("Hidden.db");    // only for files whose name holds this text (journals included)
//   disk.healWrites();
//   disk.killBeforeChange(12);       // SIGKILL just before the 12th change of any file from now on
//
// Reading always works. Memory mapping is off, so every write goes through the disk. Files opened before
// the disk was installed are not seen by it.

#include <string>

class FaultyDisk {
  public:
    FaultyDisk();
    ~FaultyDisk();
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    void failWrites(const std::string& nameHolding = "");
    void healWrites();
    // Counts writes, truncates, syncs and deletes; the process kills itself before the one numbered `n`.
    void killBeforeChange(int n);
};
