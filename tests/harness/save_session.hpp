#pragma once

// A session on a save of the test's own, for tests of what happens to the save's files while the game runs:
//
//   struct MyTest : SaveSession {};
//   startSession();              // 4321 coins and 9 stars, then the Blue Gun bought: in the game's journal
//   playFor(1500ms);             // 90 steps: the save's clock moves with them, and its looks come meanwhile
//   eventually([&] { ... });     // waits (within reason) for what the save's thread does on its own
//   keptFiles();                 // {"progress.db.lock", "progress.db.replaced-1", ...}
//   readWithJournal(file);       // what the save holds, read as the next start would

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "harness/harness.hpp"

// A file's bytes, all of them.
std::string fileBytes(const std::filesystem::path& path);
// What a save holds, each value as text, read with its journal as the next start would, without a change to
// either: read from copies.
std::map<std::string, std::string> readWithJournal(const std::filesystem::path& save);

// An older save of the player's as a backup holds it: `rows` entries besides 100 coins, in a journal of its
// own where `withJournal`.
void makeBackup(const std::filesystem::path& file, bool withJournal, int rows = 0);

// Runs `play` in a child process of its own as an ordinary user (uid 65534, where the test runs as the
// superuser, who may enter any folder), on a fresh save folder that the user owns; the child's failures fail
// the test. For a folder that the player cannot reach.
void playAsOrdinaryUser(const std::function<void(const std::filesystem::path& folder)>& play);

// Waits until the wall clock is well past the file's last change (the change time, and a tick of the clock
// that stamps it), so that the save's looks trust its times from then on.
void waitPastTheChangeOf(const std::filesystem::path& file);

struct SaveSession : ::testing::Test {
    using Entries = std::map<std::string, std::string>;

    Harness h{{.startGame = false}};
    std::filesystem::path folder = h.saveFolder(), file = folder / "progress.db";
    std::filesystem::path kept = folder / "progress.db.replaced-1";
    // What the save holds once the session has started.
    const Entries session{{"CoinValue", "2371"}, {"Gun2Purchase", "1"}, {"StarValue", "9"}};

    void SetUp() override;
    // The game closed, and every file of its folder gone.
    void emptyFolder();
    // A fresh save for each case, on which the player had 4321 coins and 9 stars, then bought the Blue Gun;
    // the purchase is in the game's journal, not yet in the file. `beforePurchase` runs between the two.
    void startSession(const std::function<void()>& beforePurchase = [] {});
    void buy();
    // The game runs on for a while, at 60 steps a second of the save's clock: its looks at the save, once a
    // second, come meanwhile.
    void playFor(std::chrono::milliseconds time);
    // Waits for what the save's thread does while the game steps without waiting for it (a held sync, say):
    // true once `done` holds, false if it does not within half a minute.
    static bool eventually(const std::function<bool()>& done);
    // The names in the folder that start as the save's and go on past it.
    std::vector<std::string> keptFiles() const;
    // The messages shown since the one numbered `from`, a line each.
    std::string messagesText(size_t from) const;
};
