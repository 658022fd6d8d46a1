#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "save_disk.hpp"
#include "save_entries.hpp"
#include "save_files.hpp"
#include "save_lock.hpp"
#include "save_stamp.hpp"

namespace eng {

// The game's save on the disk, kept by the save's own thread: the connection to progress.db, its commits,
// the looks at its files, the emptying of its journal into the file, and the files kept beside it. It is
// handed the game's changes a step at a time and tells the game what the player is to read, and the entries
// of the file that the game is to play from; it never waits for another program's hold on the file, but at
// quit. One thread at a time uses it.
class SaveKeeper {
  public:
    using Clock = std::chrono::steady_clock;
    using Changes = std::map<std::string, Value>;
    struct Callbacks {
        // A message for the player: text, then title.
        std::function<void(const std::string&, const std::string&)> tell;
        // Entries of the file that the game is to take for its own: those the file holds that wait for no
        // write of the game's.
        std::function<void(const Entries&)> adopt;
    };

    SaveKeeper(std::filesystem::path folder, Callbacks callbacks);
    ~SaveKeeper();
    SaveKeeper(const SaveKeeper&) = delete;
    SaveKeeper& operator=(const SaveKeeper&) = delete;

    // At the start: takes the folder's lock and opens the file for writing; fills `values` with what the game
    // plays from. False for a copy of the game that cannot save.
    bool open(Entries& values);
    bool canSave() const { return canSave_; }
    bool toldCannotSave() const { return toldCannotSave_; }

    // The changes of whole steps of the game, in order.
    void take(Changes changes);
    // True when everything taken so far is in the file (and, with `now`, on the disk). `commits`: how many
    // of the game's commits this one stands for, which a retry after a failure counts. Never waits for a file
    // that another program holds, but at quit. With nothing to write, the file is still looked at once a
    // second, and always with `now`; a second after the last commit the journal is emptied into the file.
    bool commit(bool now, int commits = 1);
    // Everything taken so far durable, and the journal emptied into the file; true as for commit(true).
    bool flush();
    // At quit: commits what is left, waiting a little for a file that another program holds.
    bool commitBeforeQuit();
    // When a commit with nothing new to write is next due: for the look or for the journal's emptying.
    Clock::time_point nextDue() const;

  private:
    // What a look found, and what the game does with the file at the save's name before it writes its own.
    enum class Found {
        Gone,      // none there: written again from what the game holds
        Damaged,   // the game's own, no longer a save: kept beside as progress.db.damaged-N
        Same,      // another's, holding what the game's save holds: the game's written over it
        Replaced,  // another's: kept beside as progress.db.replaced-N
    };

    std::filesystem::path file() const;
    std::filesystem::path named(std::string_view end) const;
    void closeFile(bool intoFile = true);
    int exec(const char* sql);
    bool othersCommitted();
    void leaveStamp();
    Failure openReadWrite(Entries& read);
    Failure attach();
    Failure changedByAnother(const SaveLook& look);
    Failure startAfresh(Found found, const SaveLook& look = {}, const Entries* read = nullptr);
    void tellCannotSave(const std::string& why);
    Failure write(bool durable);
    Failure look(bool whole, bool othersCommitted);
    void emptyJournalWhenDue(bool looked);
    bool emptyingDue() const;
    void emptyJournal();

    std::filesystem::path folder_;
    Callbacks callbacks_;
    SaveDisk disk_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;  // prepared once the file is open for writing
    SaveLock lock_;
    bool canSave_ =
        false;  // this copy owns the save; false for a second copy or an unwritable folder or file
    bool toldCannotSave_ = false;
    int retryIn_ = 0;     // commits before the next try after a failure
    std::string whyNot_;  // why the last write failed, as the player is told
    // What is at the save's name while the last write failed: the earlier save, another program's file, or
    // nothing (the save gone from its folder).
    enum class Stays { Earlier, OthersFile, Nothing } stays_ = Stays::Earlier;
    int patienceMs_ = 0;       // how long a statement waits for a file that another program holds
    Entries held_;             // what the game holds, as far as its changes were taken
    Changes pending_;          // taken, not yet committed
    Changes unsynced_;         // committed since the last commit that reached the disk
    Entries saved_;            // what the game's save holds, as the game left it
    SaveStamp gameLeft_;       // the save's files as the game left them
    int64_t dataVersion_ = 0;  // the connection's count of other programs' commits
    std::vector<Entries> keptThisSession_;  // what each file kept beside as replaced held
    Clock::time_point lookedAt_{};          // the last look at the file
    Clock::time_point committedAt_{};       // the last commit
    Clock::time_point emptiedAt_{};         // the last time the journal was emptied into the file
    bool wal_ = false;                      // the open save keeps its journal beside it, as progress.db-wal
    bool filled_ = false;                   // the open save's file has held its first pages
    bool journalHolds_ = false;             // the journal holds commits that are not in the file yet
};

}  // namespace eng
