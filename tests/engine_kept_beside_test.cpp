// Keeping a file beside the save and putting a fresh save in its place, on a disk that fails part way: a
// keep that cannot be finished takes back the names it gave and leaves the file found there as it was; a
// fresh save that cannot be put in place leaves no fresh file behind; the player is told the disk's own
// cause, and the next try, once the disk works again, does it all. A fresh save put in place has its folder
// synced after the rename; and kept files take no number past the last one a kind may have.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/layer.hpp"
#include "harness/faulty_files.hpp"
#include "harness/harness.hpp"
#include "harness/other_programs.hpp"
#include "harness/save_session.hpp"
#include "save/save_files.hpp"
#include "save/store.hpp"

using namespace eng;
namespace fs = std::filesystem;
using Entries = std::map<std::string, std::string>;

namespace {

std::string cause(int error) {
    return std::generic_category().message(error);
}

struct KeepOnAFailingDisk : SaveSession {
    // An older save of the player's, 100 coins in its journal, moved into the save's place with that
    // journal, as a backup is restored.
    void moveInBackup() {
        const fs::path copy = folder / "copy.db";
        makeBackup(copy, true);
        fs::rename(copy.string() + "-wal", file.string() + "-wal");
        fs::remove(file.string() + "-shm");
        fs::rename(copy, file);
    }
};

struct Fault {
    unsigned calls;
    const char* ending;
    int error;
};

// A keep that fails at any of its names gives none: those already given are taken back (a kept file is
// never left without its journal, nor a part of a copy), the game's save is not written over the file
// found there, and the player is told why and that the file stays as it was. Once the disk works again,
// the next try keeps the file with its journal and writes the game's save in its place.
TEST_F(KeepOnAFailingDisk, AKeepThatFailsPartWayLeavesNothingAndTheNextTryKeepsBoth) {
    using F = FaultyFiles;
    const struct {
        const char* what;
        std::vector<Fault> faults;
        int cause;  // the one the player is told of
    } cases[] = {
        {"the journal's second name and its copy both refused",
         {{F::Link, "replaced-1-wal", EPERM}, {F::Create, "replaced-1-wal", ENOSPC}},
         ENOSPC},
        {"the journal's second name refused, and its copy made but not filled",
         {{F::Link, "replaced-1-wal", EPERM}, {F::Fill, "replaced-1-wal", ENOSPC}},
         ENOSPC},
        {"the file's own second name and its copy both refused",
         {{F::Link, "replaced-1", EPERM}, {F::Create, "replaced-1", ENOSPC}},
         ENOSPC},
        // A name that cannot be looked at is not taken as free, and the search goes no further.
        {"the journal's name too long to look at", {{F::Look, "replaced-1-wal", ENAMETOOLONG}}, ENAMETOOLONG},
        {"the kept file's name not to be looked at", {{F::Look, "replaced-1", EACCES}}, EACCES},
        // A journal that may be there is not left out of what is kept.
        {"the save's own journal not to be looked at", {{F::Look, "progress.db-wal", EIO}}, EIO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startSession();
        moveInBackup();
        const std::string put = fileBytes(file), putJournal = fileBytes(file.string() + "-wal");
        const size_t before = h.messages().size();
        {
            std::vector<std::unique_ptr<FaultyFiles>> faults;
            for (const Fault& f : c.faults)
                faults.push_back(std::make_unique<FaultyFiles>(f.calls, f.ending, f.error));
            testing::internal::CaptureStderr();
            playFor(std::chrono::milliseconds(1200));
            testing::internal::GetCapturedStderr();
            for (const auto& fault : faults) EXPECT_GT(fault->failed(), 0) << "a fault never came";

            EXPECT_EQ(keptFiles(), std::vector<std::string>{"progress.db.lock"});
            EXPECT_TRUE(fileBytes(file) == put) << "the file found there was written over";
            EXPECT_TRUE(fileBytes(file.string() + "-wal") == putJournal) << "its journal was written over";
            EXPECT_EQ(h.store().getInt("CoinValue"), 2371);
            ASSERT_EQ(h.messages().size(), before + 1) << messagesText(before);
            EXPECT_EQ(h.messages().back().title, "Cannot save");
            const std::string& told = h.messages().back().text;
            EXPECT_NE(
                told.find("cannot be saved (the file found there cannot be kept: " + cause(c.cause) + ")"),
                std::string::npos)
                << told;
            EXPECT_NE(told.find("the file that another program put in the save's place stays as it was"),
                      std::string::npos)
                << told;
        }

        h.step(301);  // the next try
        playFor(std::chrono::milliseconds(1200));
        EXPECT_EQ(keptFiles(), (std::vector<std::string>{"progress.db.lock", "progress.db.replaced-1",
                                                         "progress.db.replaced-1-wal"}));
        EXPECT_EQ(readWithJournal(kept), (Entries{{"CoinValue", "100"}}));
        EXPECT_EQ(readWithJournal(file), session);
        ASSERT_EQ(h.messages().size(), before + 2) << messagesText(before);
        EXPECT_EQ(h.messages().back().title, "Saved progress");
        EXPECT_NE(h.messages().back().text.find(
                      "progress.db.replaced-1 with its journal as progress.db.replaced-1-wal"),
                  std::string::npos)
            << h.messages().back().text;
    }
}

// A fresh save that cannot be renamed into the save's place is taken away again, whatever it was written
// for, and the player is told the rename's own cause. A file put there by another program stays as it was
// found, its journal at its name again and nothing kept of it yet; the next try, once the rename can be
// made, keeps it beside with its journal and puts the game's save in its place.
TEST_F(KeepOnAFailingDisk, AFreshSaveThatCannotBeRenamedIntoPlaceLeavesNoFreshFile) {
    const struct {
        const char* what;
        bool replaced;  // a backup moved in, or else the save deleted in play
        int error;
    } cases[] = {
        {"the save deleted in play", false, EIO},
        {"a backup moved into its place", true, EXDEV},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startSession();
        if (c.replaced)
            moveInBackup();
        else
            fs::remove(file);
        const std::string put = fileBytes(file), putJournal = fileBytes(file.string() + "-wal");
        const size_t before = h.messages().size();
        {
            FaultyFiles fault(FaultyFiles::Rename, "progress.db.fresh", c.error);
            testing::internal::CaptureStderr();
            playFor(std::chrono::milliseconds(1200));
            testing::internal::GetCapturedStderr();
            EXPECT_GT(fault.failed(), 0) << "the fresh save was never renamed";
            EXPECT_EQ(keptFiles(), std::vector<std::string>{"progress.db.lock"});
            if (c.replaced) {
                EXPECT_TRUE(fileBytes(file) == put) << "the file found there was written over";
                EXPECT_TRUE(fileBytes(file.string() + "-wal") == putJournal)
                    << "its journal is not as it was";
            } else {
                EXPECT_FALSE(fs::exists(file));
            }
            EXPECT_EQ(h.store().getInt("CoinValue"), 2371);
            ASSERT_EQ(h.messages().size(), before + 1) << messagesText(before);
            EXPECT_EQ(h.messages().back().title, "Cannot save");
            const std::string& told = h.messages().back().text;
            EXPECT_NE(told.find("cannot be saved (" + cause(c.error) + ")"), std::string::npos) << told;
            // What stays at the save's name meanwhile, as it is.
            EXPECT_NE(
                told.find(c.replaced ? "the file that another program put in the save's place stays as it was"
                                     : "the game saves your progress once it can"),
                std::string::npos)
                << told;
            EXPECT_EQ(told.find(c.replaced ? "what was saved before" : "stays as it was"), std::string::npos)
                << told;
        }

        h.step(301);  // the next try
        playFor(std::chrono::milliseconds(1200));
        EXPECT_EQ(readWithJournal(file), session);
        if (c.replaced) {
            EXPECT_EQ(keptFiles(), (std::vector<std::string>{"progress.db.lock", "progress.db.replaced-1",
                                                             "progress.db.replaced-1-wal"}));
            EXPECT_EQ(readWithJournal(kept), (Entries{{"CoinValue", "100"}}));
            ASSERT_EQ(h.messages().size(), before + 2) << messagesText(before);
            EXPECT_NE(h.messages().back().text.find(
                          "progress.db.replaced-1 with its journal as progress.db.replaced-1-wal"),
                      std::string::npos)
                << h.messages().back().text;
        } else {
            EXPECT_EQ(keptFiles(), std::vector<std::string>{"progress.db.lock"});
            EXPECT_EQ(h.messages().size(), before + 1) << messagesText(before);
        }
    }
}

// A fresh save renamed into the save's place stays there through a power cut: its folder is synced after the
// rename, whether the save was gone from its folder or another program's file was kept beside first.
TEST_F(KeepOnAFailingDisk, AFreshSaveRenamedIntoPlaceHasItsFolderSynced) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "a backup moved into its place" : "the save deleted in play");
        startSession();
        if (replaced)
            moveInBackup();
        else
            fs::remove(file);
        FaultyFiles synced(FaultyFiles::Sync, fs::canonical(folder).string(), 0);  // as the system names it
        testing::internal::CaptureStderr();
        playFor(std::chrono::milliseconds(1200));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(readWithJournal(file), session);
        EXPECT_EQ(fs::exists(kept), replaced);
        EXPECT_GT(synced.calls(), 0) << "the folder was not synced after the rename";
    }
}

// Kept files of a kind take numbers up to ten thousand: the last of them is still given, and past it no
// number is, with the reason; a keep there fails with that reason and makes no name.
TEST(KeptBesideNumbers, NoNumberIsGivenPastTheLastAndAKeepThereSaysWhy) {
    const fs::path folder = fs::temp_directory_path() / ("quenderfall-numbers-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path save = folder / "progress.db";
    std::ofstream(save) << "a save";
    const struct {
        int taken;  // progress.db.replaced-1 up to this one are there
        std::optional<int> free;
    } cases[] = {{9'999, 10'000}, {10'000, std::nullopt}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.taken) + " taken");
        while (made < c.taken) std::ofstream(folder / ("progress.db.replaced-" + std::to_string(++made)));
        std::string why;
        const std::optional<int> number = KeptBeside::firstFreeNumber(save, "replaced", why);
        EXPECT_EQ(number.value_or(0), c.free.value_or(0)) << why;
        if (!c.free) {
            EXPECT_EQ(why, "no free name among 10000 kept files");
            const KeptBeside::Names names = KeptBeside::keep(save, "replaced", {SaveStamp::kJournal});
            EXPECT_FALSE(names);
            EXPECT_EQ(names.failure, why);
            EXPECT_EQ(names.kept, std::vector<std::string>{});
        }
    }
    EXPECT_FALSE(fs::exists(folder / "progress.db.replaced-10001"));
    fs::remove_all(folder);
}

}  // namespace
