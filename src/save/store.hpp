#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace eng {

class SaveClock;

// The save's words, beside SQLite's, for the whole of this folder. The save is progress.db; its journal is
// SQLite's write-ahead log, progress.db-wal, and the journal's index SQLite's shared memory, progress.db-shm;
// emptying the journal into the file is a checkpoint; a rollback journal (progress.db-journal) is only ever
// another program's. A disk is an SQLite VFS: the game's connection goes through SaveDisk, a thin layer
// (DiskLayer) over the system's own unix VFS, which knows the files that the connection has open. SQLite
// offers no call that tells which file a connection's open made, so the layer watches the unix VFS's "open"
// and "fstat" system calls (xSetSystemCall) for the descriptor; changing them is a change for the whole
// process, made once, as the store first opens the save: before the save's thread starts, and before the game
// or any other thread opens a database.

// The persistent key-value store: "progress.db" (SQLite, table entries(key TEXT PRIMARY KEY, value)) in
// the writable folder. Reads come from memory. Writes are collected and handed over together at the end of
// each game step and each touch event, so a killed process never keeps half of a purchase; the save has a
// thread of its own that commits them, looks at the files and does what they call for, so that the game's
// thread never waits for the disk in play. Only the commits that must be on the disk before the game goes on
// (commitNow: a win, a reset, going to the background; and the quit) wait for it. A damaged file, or one
// whose entries are not a table the store can write (a view, a table of other columns), is set aside under
// another name and the game starts afresh with whatever entries could still be read from it (the player is
// told); a row without a key is skipped. A save that another program holds (a backup tool, a save editor) is
// busy, at the start as in play: the game plays from what it holds and saves once it is free, trying again
// within moments and never waiting for it in play. A save found damaged in play is set aside the same way
// and written afresh from what the session holds, which it holds in full; one that is gone from its folder
// is written again, and what a deleted journal held is put into the save itself. While the game runs it
// owns its save: a file that another program puts in the save's place, or writes into, or whose journal it
// changes (a backup restored, a copy put over it, a save editor's commit, an empty file), is judged by what
// the files hold, read together as the next start would read them. Holding what the game's save holds, it
// is written over without a word; otherwise it is kept beside as progress.db.replaced-N exactly as found,
// with the journal that goes with it, and a save of what the game holds takes its place (the player is told,
// once for each file); the game goes on as it was. A touch, times put back or a mode set are no change, and
// files that cannot be read are no evidence of anything. The file is looked at once a second even while
// nothing is written, and at quit; a second after the last commit the journal is emptied into the file, so
// that at rest the file alone holds the save. When the folder or disk cannot be written the game goes on,
// says once that it cannot save and why, and leaves the earlier save intact. Missing keys read as false / 0 /
// 0.0 / "". Messages of the save's thread are shown on the game's, at its next commit.
class Store {
  public:
    static Store& get();

    bool getBool(const std::string& key, bool fallback = false) const;
    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);
    void setString(const std::string& key, const std::string& value);

    // Hands what this step or touch wrote over to be committed (the director calls it, and the host at each
    // of its turns that runs no game step: in the background, under a message), and shows what the save has
    // told since. The work kept along with the save (keepAlong) runs here, about once a second.
    void commit();
    // Commits what was written so far at once, also while a failed write waits for its next try, and waits
    // for it. True when all of it is now in the file and on the disk, so that it survives a power cut; never
    // true for a copy of the game that cannot save, nor while the file is busy.
    bool commitNow();
    // Waits until the save's thread has done everything handed to it so far, and shows what it told: for a
    // player that plays by fixed steps and looks at the files after each.
    void settle();
    // False for a copy of the game that cannot save at all (a second running copy, a folder or save file
    // that cannot be written), which keeps its writes in memory only and changes no file.
    bool canSave() const;
    // Asks for the save to be made durable against power loss, and its journal emptied into the file;
    // does not wait for it.
    void flush();
    // At quit: commits what is left, waiting a moment for a save file that another program holds, and
    // empties the journal into the file, so that once the game has ended the file alone holds everything and
    // no journal of the game's is left beside it. Where that cannot be done (the file held or read by
    // another program, a disk that cannot be written), or the work kept along with the save cannot keep its
    // own (tried before the last commit and, where that finished the save and the try answered nothing, once
    // more after it), tells the player what is left and why, and returns false: the host keeps the window
    // open while the message shows, asking finishBeforeQuit() meanwhile. True otherwise, and for a copy of
    // the game that cannot save at all, which said so as it started.
    bool saveBeforeQuit();
    // While any message shows at quit: asks the save's thread to try again, as the retries of play are
    // timed, and never waits for it or for another program; tries the kept work again about once a second,
    // and, where its last answer was nothing, once more at once where that answer came before the save was
    // last found finished, or where the host ends the quit after this pass (`ending`: the player closed the
    // last message), so that the quit never ends on an older answer of nothing; shows what the save told
    // meanwhile. Each message that holds the quit stands as long as its own cause: those that said the game
    // cannot save are taken back once the save is finished (what the try that finished it told is shown
    // first), the kept work's once that work is done; one whose cause comes back is told again. True once
    // both are done.
    bool finishBeforeQuit(bool ending = false);

    // Opens (or reopens) the store in a folder; the director's host calls it at start-up, tests per case.
    void open(const std::filesystem::path& folder);
    // The clock that times the save's looks, its journal's emptying and its retries, from the next open on:
    // the steady clock, unless a test gives one that it moves itself (null: the steady clock again).
    static void setClock(std::shared_ptr<const SaveClock> clock);
    // Where the save's messages for the player go, always on the game's thread: the director hands them to
    // its host; and where a message still open is taken back once it no longer holds (one that says the game
    // cannot save, once the quit's save is finished). Until they are given, to the log.
    static void setMessages(std::function<void(const std::string& text, const std::string& title)> show,
                            std::function<void(const std::string& text, const std::string& title)> withdraw);
    // Work that the game keeps along with its save (a file of its own beside it, say), run on the game's
    // thread at the pace of the save's looks, about once a second of the save's clock. `look`: at the
    // game's commits, in play as while no step runs. `beforeQuit`: at quit, just before the last save, then
    // at that pace while the quit's messages show; and where it last answered nothing, at once after each
    // finish of the save's and as the player closes the last message. It answers what the player is to read
    // where what it keeps cannot be written, which holds the quit as the save's own failure does until it
    // answers nothing.
    // Until it is given, none.
    struct KeptAlong {
        std::function<void()> look;
        std::function<std::string()> beforeQuit;
    };
    static void keepAlong(KeptAlong work);
    void close();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
