/*
 * Sets up saves in known states and looks at their files from outside the running game. A session
 * empties the folder, reopens the store, and writes values that each harness step commits. Helpers
 * then move the save's clock by steps, or poll in real time for work done on the save's thread.
 * Other helpers build backups, read copies of a save, or run a test body in a child process.
 */
#include "save_session.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/layer.hpp"
#include "harness/other_programs.hpp"
#include "save/store.hpp"

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, std::string> readWithJournal(const fs::path& save) {
    const fs::path scratch = save.parent_path() / "scratch";
    fs::create_directories(scratch);
    // Recent commits may be in the journal alone, so both files are copied, under matching names
    // by which SQLite pairs them.
    for (const char* end : {"", "-wal"})
        if (fs::exists(save.string() + end))
            fs::copy_file(save.string() + end, scratch / ("read.db" + std::string(end)),
                          fs::copy_options::overwrite_existing);
    // The connection is a temporary that closes at the end of this statement, before its folder is
    // removed.
    std::map<std::string, std::string> read = RawDatabase(scratch / "read.db").entries();
    fs::remove_all(scratch);
    return read;
}

void makeBackup(const fs::path& file, bool withJournal, int rows) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The journal mode is set ahead of BEGIN because SQLite cannot switch to WAL inside a
    // transaction.
    std::string sql =
        "PRAGMA journal_mode=WAL; CREATE TABLE entries(key TEXT PRIMARY KEY, value); BEGIN; "
        "INSERT INTO entries VALUES ('CoinValue', 100);";
    for (int i = 0; i < rows; ++i)
        sql += "INSERT INTO entries VALUES ('Row" + std::to_string(i) + "', " + std::to_string(i) + ");";
    sql += "COMMIT";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // The last connection to close normally moves the journal into the file and deletes it; this
    // setting leaves it in place.
    if (withJournal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(fs::exists(file.string() + "-wal"), withJournal);
}

void playAsOrdinaryUser(const std::function<void(const fs::path& folder)>& play) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since an ordinary user could no longer change it.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        char pattern[] = "/tmp/quenderfall-unreachable-XXXXXX";
        if (!mkdtemp(pattern)) _exit(3);
        const fs::path folder = fs::path(pattern) / "quenderfall";
        fs::create_directories(folder);
        // `play` may take away the folder's permissions, so they are given back before the folder
        // is removed.
        play(folder);
        ::chmod(folder.c_str(), 0700);
        fs::remove_all(pattern);
        // Leaves without running the exit handlers copied from the parent. Failures recorded in
        // the child stay there, so only the exit status carries them over.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: cannot play as another user";
}

void waitPastTheChangeOf(const fs::path& file) {
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Waits for 50 ms to pass. For a change at 10.98 s and a clock at 11.01 s, the sum is
    // 1,000,000,000 + 10,000,000 - 980,000,000, or 30 ms, so it waits on.
    for (timespec now{};
         clock_gettime(CLOCK_REALTIME, &now) == 0 &&
         (now.tv_sec - st.st_ctim.tv_sec) * 1'000'000'000 + now.tv_nsec - st.st_ctim.tv_nsec < 50'000'000;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void SaveSession::SetUp() {
    h.run(eng::Scene::create());
}

void SaveSession::emptyFolder() {
    eng::Store::get().close();
    std::vector<fs::path> files;
    // Paths are gathered before any is removed, as deleting during the walk could upset the
    // iteration.
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    for (const fs::path& path : files) fs::remove_all(path);
}

void SaveSession::startSession(const std::function<void()>& beforePurchase) {
    emptyFolder();
    eng::Store::get().open(folder);
    h.store().setInt("CoinValue", 4321);
    h.store().setInt("StarValue", 9);
    // Commits the starting values on their own, so that the purchase becomes a later, separate
    // commit.
    h.step();
    beforePurchase();
    buy();
}

void SaveSession::buy() {
    h.store().setInt("CoinValue", 2371);
    h.store().setBool("Gun2Purchase", true);
    h.step();
}

void SaveSession::playFor(std::chrono::milliseconds time) {
    // Part steps are dropped: 40 ms gives 2 steps, and 10 ms gives none.
    h.step(int(time.count() * 60 / 1000));
}

bool SaveSession::eventually(const std::function<bool()>& done) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look, in case the condition came true during the final sleep.
    return done();
}

std::vector<std::string> SaveSession::keptFiles() const {
    std::vector<std::string> names;
    // The trailing dot leaves out the save itself and its "-wal" journal. Directory order is
    // unspecified, hence the sort below.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("progress.db."))
            names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// `from` counts from zero; at or past the number of messages, the result is empty.
std::string SaveSession::messagesText(size_t from) const {
    std::string all;
    for (size_t i = from; i < h.messages().size(); ++i)
        all += h.messages()[i].title + ": " + h.messages()[i].text + "\n";
    return all;
}
