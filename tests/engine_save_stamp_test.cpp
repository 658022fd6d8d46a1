// The save's stamp and the look against it, on plain files: which changes another program makes are seen,
// which are none, and which journals go with the file found at the save's name.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "save/save_stamp.hpp"

using namespace eng;
namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(SaveStamp, ALookSeesWhatAnotherProgramChangedAndWhichJournalsGoWithTheFile) {
    using State = SaveLook::State;
    const fs::path folder = fs::temp_directory_path() / ("quenderfall-stamp-" + std::to_string(getpid()));
    const fs::path save = folder / "progress.db", journal = folder / "progress.db-wal";
    const struct {
        const char* what;
        std::function<void()> change;
        State state;
        std::vector<std::string> journals = {};
        bool othersCommitted = false;
    } cases[] = {
        {"nothing", [] {}, State::Unchanged},
        {"the save touched", [&] { utimensat(AT_FDCWD, save.c_str(), nullptr, 0); }, State::Unchanged},
        {"the save's mode set", [&] { chmod(save.c_str(), 0600); }, State::Unchanged},
        {"the save's own bytes written over it", [&] { write(save, "the game's save"); }, State::Unchanged},
        // The journal's bytes are not held: what it reads as, with the save, tells.
        {"the journal touched",
         [&] { utimensat(AT_FDCWD, journal.c_str(), nullptr, 0); },
         State::Changed,
         {"-wal"}},
        {"the journal's times put back",
         [&] {
             struct stat st;
             stat(journal.c_str(), &st);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             utimensat(AT_FDCWD, journal.c_str(), times, 0);
         },
         State::Unchanged},
        {"other bytes written over the save", [&] { write(save, "an older save!!"); }, State::Changed},
        {"another file moved in",
         [&] { write(folder / "x", "an older save"), fs::rename(folder / "x", save); }, State::Changed},
        {"another file moved in with its journal",
         [&] {
             write(folder / "x-wal", "its journal"), fs::rename(folder / "x-wal", journal);
             write(folder / "x", "an older save"), fs::rename(folder / "x", save);
         },
         State::Changed,
         {"-wal"}},
        {"the journal written into",
         [&] { std::ofstream(journal, std::ios::app) << "a commit"; },
         State::Changed,
         {"-wal"}},
        {"a commit that the connection tells of", [] {}, State::Changed, {"-wal"}, true},
        {"a rollback journal put beside",
         [&] { write(folder / "progress.db-journal", "hot"); },
         State::Changed,
         {"-wal", "-journal"}},
        {"the journal deleted", [&] { fs::remove(journal); }, State::JournalGone},
        {"the save deleted", [&] { fs::remove(save); }, State::Gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        write(save, "the game's save");
        write(journal, "the game's journal");
        SaveStamp left = SaveStamp::take(save);
        left.takenNs += 1'000'000'000;  // taken well after the game's last change: its times are trusted
        ASSERT_TRUE(left.trusted());
        c.change();
        const SaveLook look = SaveLook::at(save, left, c.othersCommitted);
        EXPECT_EQ(look.state, c.state);
        if (c.state == State::Changed) {
            EXPECT_EQ(look.journals, c.journals);
        }
    }

    SCOPED_TRACE("a change within a clock tick of the stamp, its times as they were");
    fs::remove_all(folder);
    fs::create_directories(folder);
    write(save, "the game's save");
    SaveStamp left = SaveStamp::take(save);
    left.takenNs = left.file.changedNs + 5'000'000;  // read 5 ms after the change: within the clock's tick
    EXPECT_FALSE(left.trusted());
    left.bytes = "what the game left";  // and another program's bytes went in within that tick
    EXPECT_EQ(SaveLook::at(save, left, false).state, State::Changed);
    fs::remove_all(folder);
}

// The stamp's clock is read before its bytes: a write that comes while they are read is then never taken to
// be older than the stamp. A pipe at the save's name holds the read until its writer has written.
TEST(SaveStamp, TheClockIsReadBeforeTheBytes) {
    const fs::path folder = fs::temp_directory_path() / ("quenderfall-clock-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path save = folder / "progress.db";
    ASSERT_EQ(mkfifo(save.c_str(), 0600), 0);
    int64_t writtenNs = 0;
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        writtenNs = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        write(save, "written while the stamp read");
    });
    const SaveStamp stamp = SaveStamp::take(save);
    writer.join();
    EXPECT_EQ(stamp.bytes, "written while the stamp read");
    EXPECT_LT(stamp.takenNs, writtenNs);
    fs::remove_all(folder);
}

}  // namespace
