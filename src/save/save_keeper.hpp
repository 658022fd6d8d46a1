#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "save_clock.hpp"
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
    using Clock = SaveClock::Clock;
    using Changes = std::map<std::string, Value>;
    // The save is looked at this often also while nothing is written, so that one deleted, damaged or put
    // back while the player only looks on is noticed all the same.
    static constexpr std::chrono::seconds kLookEvery{1};
    struct Callbacks {
        // A message for the player: text, then title; `untilSaved`: it says that the game cannot save, which
        // no longer holds once it has saved.
        std::function<void(const std::string& text, const std::string& title, bool untilSaved)> tell;
        // Entries of the file that the game is to take for its own: those the file holds that wait for no
        // write of the game's.
        std::function<void(const Entries&)> adopt;
    };

    SaveKeeper(std::filesystem::path folder, Callbacks callbacks, const SaveClock& clock);
    ~SaveKeeper();
    SaveKeeper(const SaveKeeper&) = delete;
    SaveKeeper& operator=(const SaveKeeper&) = delete;

    // At the start: takes the folder's lock and opens the file for writing; fills `values` with what the game
    // plays from. False for a copy of the game that cannot save.
    bool open(Entries& values);
    bool canSave() const { return canSave_; }

    // The changes of whole steps of the game, in order.
    void take(Changes changes);
    // True when everything taken so far is in the file (and, with `durable`, on the disk). Never waits for a
    // file that another program holds, but at quit. With nothing to write, the file is still looked at once
    // a second, and always when durable. After a failure the next try comes when nextDue() says.
    bool commit(bool durable);
    // The journal emptied into the file where that is due: a second after the last commit, or once it has
    // grown large. Apart from the commit, so that one waited for never waits for it too.
    void emptyJournalWhenDue();
    // The journal emptied into the file at once (after commit(true): everything taken so far is then in the
    // file), where nothing failed and the files are as the game left them.
    void emptyJournalNow();
    // At quit: commits what is left, waiting a little for a file that another program holds (where
    // `patient`; the tries while the quit's message shows never wait, nor come before their time), and
    // empties the journal into the file, so that once the game has closed the file alone holds the save and
    // no journal of the game's is left beside it. True once that is so; notSaved() tells why not.
    bool commitBeforeQuit(bool patient);
    // Why the last commit, or the quit's finishing, left something undone: another program holds the file
    // (Busy) or has it open (Read), or what failed (`why`). `lost`: some of the game's changes are in no
    // file yet; otherwise they are all in the journal, which the file may lack.
    struct NotSaved {
        Failure failure = Failure::None;
        std::string why;
        bool lost = false;
        bool fileLacks = false;  // the journal holds commits that the file lacks
    };
    NotSaved notSaved() const {
        return {failing_.failure, failing_.why, !game_.pending.empty(), conn_.fileLacks};
    }
    // A round that failed in a way the keeper did not foresee (an exception): the player is told the game
    // cannot save, and the next commit tries again.
    void failed(const std::string& why);
    // When a round with nothing new to write is next due: for the look, for the journal's emptying, or for
    // the next try after a failure.
    Clock::time_point nextDue() const;

  private:
    // What is at the save's name, as far as the game can tell: its own file (the one its connection has
    // open, holding exactly what the game wrote into it); another program's (another file there, or the open
    // one written over); none at all; or not known (its bytes or its name cannot be read). Only into its own
    // file does the game put its journal's commits. While a write fails, it says what stays there meanwhile.
    enum class AtName { Games, Anothers, Nothing, Unknown };
    // What a look reads: the save's header only, or all of its pages; and whether the connection saw
    // another program's commit, which makes the files changed whatever their stamps say.
    struct LookAt {
        bool allPages = false;
        bool othersCommitted = false;
    };

    std::filesystem::path file() const;
    bool openForWriting() const { return conn_.upsert != nullptr; }
    SaveStamp::Own own() const;
    AtName fileAtName() const;
    // The files at the save's name are as the game left them: its own file, its own journal, and no rollback
    // journal of another's beside them. Only then does anything of the journal go into the file.
    bool filesAsLeft();
    // The journal at the save's name is the connection's, as the game left it (or none is there: the
    // connection's own was deleted), and no other program committed into it.
    bool journalAsLeft();
    void closeFile();
    void closeConnection(bool intoFile);
    void dropJournal();
    int exec(const char* sql);
    bool othersCommitted();
    void leaveStamp();
    Failure openReadWrite(Entries& read);
    Failure attach();
    Failure changedByAnother(const SaveLook& look);
    Failure startAfresh(AtName found, std::string_view keepAs = {}, const SaveLook& look = {},
                        const Entries* read = nullptr);
    void pendAll();
    void tellCannotSave(const std::string& why);
    Failure write(bool durable);
    Failure look(LookAt what);
    bool emptyingDue(Clock::time_point now) const;
    bool emptyJournal(int mode, int* result = nullptr);
    Failure finishForQuit();
    Failure whyNotAsLeft();
    bool goneFromName() const;

    std::filesystem::path folder_;
    Callbacks callbacks_;
    const SaveClock& clock_;
    SaveDisk disk_;
    SaveLock lock_;
    bool canSave_ =
        false;  // this copy owns the save; false for a second copy or an unwritable folder or file

    // The connection: the file it has open is the one at the save's name as it opened it (the disk layer
    // knows its descriptor and what the game wrote into it); fileAtName() tells whether that is still the
    // game's own.
    struct Connection {
        sqlite3* db = nullptr;
        sqlite3_stmt* upsert = nullptr;  // prepared once the file is open for writing
        bool wal = false;                // the open save keeps its journal beside it, as progress.db-wal
        bool filled = false;             // the open save's file has held its first pages
        bool journalHolds = false;       // the journal holds commits: it is not empty
        bool fileLacks = false;          // ... and some of them are not in the file yet
        bool lookedAsLeft = false;       // the last commit's look found the files as the game left them
        int64_t othersCommits = 0;       // the connection's count of other programs' commits
        int patienceMs = 0;              // how long a statement waits for a file that another program holds
    } conn_;

    // What the game holds and what it has saved.
    struct Progress {
        Entries held;                     // what the game holds, as far as its changes were taken
        Changes pending;                  // taken, not yet committed
        Changes unsynced;                 // committed since the last commit that reached the disk
        Entries saved;                    // what the game's save holds, as the game left it
        SaveStamp left;                   // the save's files as the game left them
        std::vector<Entries> keptBeside;  // what each file kept beside as replaced held
    } game_;

    // Why the last round did not save everything, and what was told of it.
    struct Failing {
        Failure failure = Failure::None;
        std::string why;               // as the player is told
        AtName stays = AtName::Games;  // what is at the save's name meanwhile: the earlier save, or not
        bool told = false;             // the player was told that the game cannot save
    } failing_;

    // When.
    struct Times {
        Clock::time_point looked{};     // the last look at the file
        Clock::time_point committed{};  // the last commit
        Clock::time_point emptied{};    // the last time the journal was emptied into the file (or tried)
        Clock::time_point retry{};      // after a failure: the next try
    } when_;
};

}  // namespace eng
