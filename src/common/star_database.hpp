#pragma once

// The star database: the best result (0 to 3 stars) of each of the fifteen levels.
//
// An SQLite file "Hidden.db" in the engine's writable folder with one table,
//   DataZKW(MainPK integer primary key autoincrement, LevelNo integer, Star number),
// holding exactly fifteen rows, MainPK = LevelNo = 1 to 15. Only those levels count, and a stored value
// counts as a whole number of stars from 0 to 3 (NULL, text or any other value as 0). Every operation opens
// its own connection, finalizes its statements and closes the connection before it returns, so nothing
// stays open between screens. Failures are logged and never stop the caller; the operations that change
// stars say whether the change was stored, so that nothing is paid or reported for a write that did not
// happen.
//
// A win and the full progress reset each change two files: the rows here and the keys of the store, the
// spendable stars "StarValue" among them. The two go together or not at all. A win is first noted in the
// store ("StarWinUnderWay", a list in the order won); its gain is fixed in the note, committed and on the
// disk, before the row changes; the row's change is on the disk before the commit that pays the gain and
// takes the win off the list. A win that a file keeps waiting (a star file that another program holds, a
// full disk, a save that cannot take the note) is finished once both files let it: in play, at the next win
// or at the next launch; a process ended (or a power cut) on the way is finished the same way, from what the
// row holds. The reset is noted the same way ("StarResetUnderWay") and settled at the next launch. A star
// file that is not a database, is damaged or cannot hold stars is kept aside as Hidden.db.damaged-N and made
// afresh (the player is told). The game holds, in memory, each level's stars as it last read or wrote them
// (from the launch's check on); a star file gone from its folder while the game runs (removed alone, or with
// its folder) is written again whole from that, as the save is: before any operation opens it, within a
// second (the look that the store runs along with its own, in play as in the background and under a
// message) and at quit, before the last save. Only that and the seeding at a launch make
// the file; every other open asks for the file that is there. Where there is none (gone before the game held
// every level, or at the very moment of an open) the reads answer from what the game holds and a win waits
// among the wins under way until the file is written again. A copy of the game that cannot save changes no
// row at all and makes no file: its reads of a missing file answer 0.

#include <array>
#include <string>

class StarDatabase {
  public:
    static constexpr int kLevels = 15;
    static constexpr int kMaxTotal = 45;

    // The file: the writable folder followed by "Hidden.db".
    static std::string path();

    // Creates the table and its fifteen rows of 0 stars. Runs at every launch: once they exist the create
    // fails (logged) and the inserts fail on the key, so stored stars are never overwritten. Then settles a
    // win or a reset that an ended process left between its two files. What it then reads of every level is
    // what the game holds of the star file.
    static void createEditableCopyOfDatabaseIfNeeded();

    // Writes the star file again from what the game holds when it is gone from its folder; the game's quit
    // calls it before the last save and while its message shows. Where it cannot be written, what the player
    // is to read of it (the stars per level would be lost with the quit); empty otherwise.
    static std::string writeAgainIfGone();

    // Writes the star file again where it is gone, then goes on with the wins (and a reset) still between the
    // two files, as far as the files allow now; the store runs it once a second along with its own look.
    // False while some of it still waits.
    static bool finishChangesUnderWay();

    // Sum of all levels' stars; 0 when it cannot be read.
    static int totalStars();

    // Stars of levels 1 to 15 (index 0 is level 1), on one connection; each is logged "Star-%d %d". A level
    // that cannot be read counts 0.
    static std::array<int, kLevels> starsPerLevel();

    // What recording a won level did.
    struct WinRecord {
        bool storedRead = false;  // the level's row could be looked up
        int storedStars = 0;      // what was stored before (0 when it could not be read)
        bool rowUpdated = false;  // the new stars are now in the level's row
        int starsGained = 0;      // added to "StarValue"
    };

    // The victory popup's bookkeeping for a win of `level` with `newStars`: reads the stored stars (logged
    // "High_SCORE=%d"); when the new result is not lower, writes it to the row and, only once the row holds
    // it, adds the gain to "StarValue". A better earlier result is kept and nothing changes; so does a row
    // that could not be read, and a win whose gain the store cannot save.
    static WinRecord recordWin(int level, int newStars);

    // Sets every level back to 0 stars. False when the stars could not be cleared (logged
    // "failed,  number%d").
    static bool clearAllStars();

    // The full progress reset: clears the stars and then writes the reset's keys (writeProgressReset).
    // False when it could not be done: then nothing has changed.
    static bool resetProgress();
};
