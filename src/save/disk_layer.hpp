#pragma once

#include <sqlite3.h>
#include <sys/types.h>

namespace eng {

// A disk for SQLite laid over another: every call of the disk and of its files goes through to the one below
// unchanged, each handed the disk (or the file) below; a layer overrides the calls it changes. A file keeps
// the version of the file below, with the calls that version has; where the disk below leaves its file with
// calls after a failed open, the layer's file has them too, so that closing it reaches the one below.
//
// The layer knows which file each open really opened: the device and inode of the descriptor that the open
// made (or took again from another connection's close), never the file that is at its name afterwards. It
// learns the descriptor from the system calls of the disk at the bottom, where that disk lets them be
// overridden (the system's does); elsewhere the file is not known.
class DiskLayer {
  public:
    // A file as a layer has it: the layer's part, then the file below, which SQLite sizes for it.
    struct File {
        sqlite3_file base;
        sqlite3_file* below;
        DiskLayer* layer;
        sqlite3_filename name;  // valid until the file is closed; null for a temporary file
        int flags;              // as the file was opened: SQLITE_OPEN_MAIN_DB, SQLITE_OPEN_WAL, ...
        dev_t device;           // the file opened; inode 0 where that is not known
        ino_t inode;
    };

    DiskLayer(const DiskLayer&) = delete;
    DiskLayer& operator=(const DiskLayer&) = delete;

    sqlite3_vfs* below() const { return below_; }
    bool registered() const { return registered_; }

  protected:
    DiskLayer() = default;
    virtual ~DiskLayer();

    // Registers the layer under `name` over `below`, as the default disk where asked; a layer registered
    // before over another disk is first taken away. The name must outlive the registration.
    void registerOver(sqlite3_vfs* below, const char* name, bool asDefault);
    void unregister();

    // The disk's calls that a layer may change; each goes below as it is.
    virtual int open(File* file, int flags, int* outFlags);
    virtual int remove(const char* name, int syncFolder);

    // The file's calls.
    virtual int close(File* f);
    virtual int read(File* f, void* bytes, int n, sqlite3_int64 at);
    virtual int write(File* f, const void* bytes, int n, sqlite3_int64 at);
    virtual int truncate(File* f, sqlite3_int64 size);
    virtual int sync(File* f, int flags);
    virtual int fileSize(File* f, sqlite3_int64* size);
    virtual int lock(File* f, int level);
    virtual int unlock(File* f, int level);
    virtual int checkReservedLock(File* f, int* held);
    virtual int fileControl(File* f, int op, void* arg);
    virtual int sectorSize(File* f);
    virtual int deviceCharacteristics(File* f);
    virtual int shmMap(File* f, int region, int size, int extend, void volatile** at);
    virtual int shmLock(File* f, int offset, int n, int flags);
    virtual void shmBarrier(File* f);
    virtual int shmUnmap(File* f, int deleteIt);
    virtual int fetch(File* f, sqlite3_int64 at, int n, void** mapped);
    virtual int unfetch(File* f, sqlite3_int64 at, void* mapped);

  private:
    struct Calls;  // what SQLite calls, handed on to the layer

    sqlite3_vfs vfs_{};
    sqlite3_vfs* below_ = nullptr;
    bool registered_ = false;
};

}  // namespace eng
