#pragma once

// A stand-in for a disk that fails under the save's work on whole files (a kept file's second name or
// copy, the fresh save's rename into place, the check whether a name is taken). That work goes through
// std::filesystem to the C library, not through SQLite's file system, so FaultyDisk never sees it: the C
// library calls that std::filesystem makes for it are defined in the test program instead, and go on to the
// C library's own unless a fault is armed for the name. They are, for the standard library here:
//
//   create_hard_link  link(from, to)
//   copy_file         open(to, O_CREAT...), then sendfile() into it; a failed copy leaves what it made
//   rename            rename(from, to)
//   symlink_status    lstat(name)
//
// and the save's own sync of its folder, fsync(descriptor), which SQLite never calls (it syncs with
// fdatasync).
//
//   FaultyFiles noLink(FaultyFiles::Link, "replaced-1-wal", EPERM);
//   FaultyFiles full(FaultyFiles::Create, "replaced-1-wal", ENOSPC);
//   ...  // a second name for a file, or a copy of it, at a name ending "replaced-1-wal" fails so
//   EXPECT_GT(full.failed(), 0);
//   FaultyFiles synced(FaultyFiles::Sync, folder.string(), 0);
//   ...  // an error of 0 fails nothing: the calls that fit go on, and are counted
//   EXPECT_GT(synced.calls(), 0);
//
// Each fault lasts for the life of its object, and several may be armed at once (the first that fits a
// call is taken). The save's own thread makes these calls while a test arms and disarms faults; without a
// fault armed, a call goes on to the C library at once.

#include <string>

class FaultyFiles {
  public:
    enum Call : unsigned {
        Link = 1,    // link(): a second name, matched by the new name
        Create = 2,  // open() with O_CREAT: a file made, as a copy's
        Fill = 4,    // sendfile() into a file: a copy's bytes, matched by the file's name
        Rename = 8,  // rename(): matched by either name
        Look = 16,   // lstat(): whether a name is taken
        Sync = 32,   // fsync(): matched by the name of the file or folder that the descriptor is open on
    };

    // Until this object is gone, the `calls` on a name that ends with `ending` fail with `error`.
    FaultyFiles(unsigned calls, std::string ending, int error);
    ~FaultyFiles();
    FaultyFiles(const FaultyFiles&) = delete;
    FaultyFiles& operator=(const FaultyFiles&) = delete;

    // How many calls this fault has failed so far; and how many fitted it, failed or (with an error of 0)
    // not.
    int failed() const;
    int calls() const;

    // For the calls defined in the test program: the error that a `call` on `name` is to fail with, or 0.
    static int errorFor(Call call, const char* name);

  private:
    const unsigned calls_;
    const std::string ending_;
    const int error_;
    int failed_ = 0;
    int fitted_ = 0;
};
