// A game killed while it buys and earns. The kill driver plays the shop and Level 1 on a save folder and is
// killed with SIGKILL at a random step, two hundred times; after each kill the game starts on the save as
// after a power cut, and the save must open without a word and hold every purchase and every kill whole:
// coins, stars, "SpentDoller", the bought cards and their upgrades, and the quests agree with each other.
// Wins and the full reset change two files, the star database and the save; a second test kills the game
// before each change of either file in turn while it records a few wins, resets and wins again.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <random>

#include "common/persisted_keys.hpp"
#include "common/star_database.hpp"
#include "common/tables.hpp"
#include "engine/platform_services.hpp"
#include "harness/faulty_disk.hpp"
#include "harness/harness.hpp"
#include "popups/shop_catalog.hpp"
#include "save/store.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kKills = 200;
constexpr int kRunsPerSave = 20;   // then a new save, before everything is bought
constexpr int kLatestKill = 1800;  // steps: the shop, the level and the shop again
constexpr int kStartCoins = 30000, kStartStars = 40;

// What the save says a player owns and has, and what that cost.
struct Holdings {
    int coins = 0, stars = 0, spent = 0, levelCoins = 0, questsCounted = 0, starTotal = 0;
    std::array<bool, 7> gun{}, hero{};
    std::array<int, 7> power{};
    std::array<bool, kQuestCount> quests{};

    static Holdings read(Harness& h) {
        eng::Store& s = h.store();
        Holdings o;
        o.coins = s.getInt(key::Coins);
        o.stars = s.getInt(key::StarValue);
        o.spent = s.getInt(key::SpentDoller);
        o.levelCoins = s.getInt(key::Level_Coin);
        o.questsCounted = s.getInt(key::CountQuest);
        o.starTotal = StarDatabase::totalStars();
        o.gun[1] = true;
        for (int card = 2; card <= 6; ++card) o.gun[card] = s.getBool(key::GunPurchase[card]);
        for (int card = 2; card <= 6; ++card) o.hero[card] = s.getBool(key::CommandoPurchase[card]);
        for (int card = 1; card <= 6; ++card) o.power[card] = s.getInt(key::GunPower[card]);
        for (size_t i = 0; i < kQuests.size(); ++i) o.quests[i] = s.getBool(kQuests[i].key);
        return o;
    }

    // Coins paid for the cards and upgrades held.
    int coinsPaid() const {
        int sum = hero[6] ? heroCard(6).coinPrice : 0;
        for (int card = 1; card <= 6; ++card) {
            if (gun[card]) sum += gunCard(card).coinPrice;
            for (int step = 1; step <= power[card]; ++step) sum += shop::kUpgradePrice[card][step - 1];
        }
        return sum;
    }
    // What the shop counts as spent for them.
    int coinsCounted() const {
        int sum = hero[6] ? heroCard(6).coinPrice : 0;
        for (int card = 1; card <= 6; ++card) {
            if (gun[card]) sum += gunCard(card).coinPrice;
            for (int step = 1; step <= power[card]; ++step) sum += shop::upgradeCounted(card, step);
        }
        return sum;
    }
    int starsPaid() const {
        int sum = 0;
        for (int card = 2; card <= 5; ++card)
            if (hero[card]) sum += heroCard(card).starPrice;
        return sum;
    }
    int questRewards() const {
        int sum = 0;
        for (size_t i = 0; i < quests.size(); ++i)
            if (quests[i]) sum += kQuests[i].reward;
        return sum;
    }
    int questsDone() const { return int(std::count(quests.begin(), quests.end(), true)); }
    int things() const {
        int n =
            int(std::count(gun.begin(), gun.end(), true)) + int(std::count(hero.begin(), hero.end(), true));
        for (int p : power) n += p;
        return n;
    }
};

// The driver, started on a folder with its output on a pipe; killed when the object goes.
class DriverProcess {
  public:
    DriverProcess(const fs::path& folder, uint32_t seed) {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string folderArg = folder.string(), seedArg = std::to_string(seed);
        char* argv[] = {const_cast<char*>(QF_KILL_DRIVER), folderArg.data(), seedArg.data(), nullptr};
        if (posix_spawn(&pid_, QF_KILL_DRIVER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out_ = fds[0];
    }
    ~DriverProcess() {
        kill();
        if (out_ >= 0) close(out_);
    }

    // Reads the driver's steps until `steps` have run; false when it stopped first. `phase` is the last.
    bool runSteps(int steps, char& phase) {
        char buffer[256];
        for (int seen = 0; seen < steps;) {
            ssize_t n = read(out_, buffer, size_t(std::min<int>(sizeof buffer, steps - seen)));
            if (n <= 0) return false;
            seen += int(n);
            phase = buffer[n - 1];
        }
        return true;
    }

    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    bool started() const { return pid_ > 0 && out_ >= 0; }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// A save folder as a long-time player has it: the first launch done, coins and stars to spend.
void prepare(const fs::path& folder) {
    fs::remove_all(folder);
    Harness h({.saveFolder = folder});
    h.store().setInt(key::Coins, kStartCoins);
    h.store().setInt(key::StarValue, kStartStars);
    h.step();
}

TEST(KilledWhileBuyingAndEarning, TheSaveAlwaysOpensWithEveryPurchaseAndKillWhole) {
    const fs::path base = fs::temp_directory_path() / ("quenderfall-kills-" + std::to_string(getpid()));
    std::mt19937 random(2024);
    std::map<char, int> killedIn;  // phase of the driver at the kill
    int bought = 0, earned = 0;
    fs::path folder;
    Holdings before;

    for (int run = 0; run < kKills && !HasFailure(); ++run) {
        if (run % kRunsPerSave == 0) {
            folder = base / std::to_string(run);
            prepare(folder);
            Harness h({.saveFolder = folder});
            before = Holdings::read(h);
        }
        const int killAt = 1 + int(random() % kLatestKill);
        char phase = '?';
        {
            DriverProcess driver(folder, uint32_t(run));
            ASSERT_TRUE(driver.started());
            ASSERT_TRUE(driver.runSteps(killAt, phase)) << "the driver stopped by itself in run " << run;
            driver.kill();
        }
        ++killedIn[phase];

        SCOPED_TRACE(::testing::Message()
                     << "run " << run << ", killed at step " << killAt << " in phase " << phase);
        Harness h({.saveFolder = folder});
        EXPECT_TRUE(h.messages().empty()) << h.messages().front().title << ": " << h.messages().front().text;
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
        Holdings after = Holdings::read(h);

        // Each purchase took its price; the level's coins and the quests brought theirs.
        EXPECT_EQ(after.coins - before.coins, -(after.coinsPaid() - before.coinsPaid()) + after.levelCoins +
                                                  (after.questRewards() - before.questRewards()));
        EXPECT_EQ(after.spent - before.spent, after.coinsCounted() - before.coinsCounted());
        EXPECT_EQ(after.stars - before.stars,
                  -(after.starsPaid() - before.starsPaid()) + (after.starTotal - before.starTotal));
        EXPECT_EQ(after.questsCounted, after.questsDone());
        EXPECT_GE(after.things(), before.things());
        bought += after.things() - before.things();
        earned += after.levelCoins;

        // The next run earns from nothing again (its level starts the count afresh anyway).
        h.store().setInt(key::Level_Coin, 0);
        h.step();
        before = Holdings::read(h);
    }
    fs::remove_all(base);

    // The kills landed in both kinds of work, and the runs did buy and earn.
    EXPECT_GE(killedIn['s'], kKills / 10) << "kills in the shop";
    EXPECT_GE(killedIn['b'], kKills / 10) << "kills in battle";
    EXPECT_GE(bought, kKills / 2);
    EXPECT_GT(earned, 0);
    std::cout << "kills in the shop " << killedIn['s'] << ", in battle " << killedIn['b'] << ", elsewhere "
              << killedIn['m'] << "; " << bought << " things bought, " << earned << " coins earned\n";
}

TEST(KilledWhileRecordingWinsAndAReset, TheStarsPaidAlwaysMatchTheStarsStored) {
    const fs::path folder = fs::temp_directory_path() / ("quenderfall-wins-" + std::to_string(getpid()));
    constexpr int kReset = 0;
    const std::pair<int, int> changes[] = {{1, 1},      {1, 3}, {2, 2},
                                           {kReset, 0}, {1, 2}, {3, 1}};  // level, stars
    constexpr int kStart = 10, kBest = 2 + 1;  // what the wins after the reset stored
    auto play = [&] {
        for (auto [level, stars] : changes)
            if (level == kReset)
                StarDatabase::resetProgress();
            else
                StarDatabase::recordWin(level, stars);
    };
    const fs::path seeded = folder.string() + "-seeded";
    eng::Store::get().close();
    fs::remove_all(seeded);
    eng::setWritablePath(seeded.string() + "/");
    eng::Store::get().open(seeded);
    StarDatabase::createEditableCopyOfDatabaseIfNeeded();
    eng::Store::get().setInt(key::StarValue, kStart);
    eng::Store::get().setBool(key::GunPurchase[3], true);  // bought before: the reset takes it back
    eng::Store::get().close();
    eng::setWritablePath(folder.string() + "/");
    int kills = 0;
    for (int change = 1; !HasFailure(); ++change) {
        ASSERT_LT(change, 2000) << "the changes never end";
        fs::remove_all(folder);
        fs::copy(seeded, folder);

        pid_t child = fork();
        if (child == 0) {
            if (!freopen("/dev/null", "w", stderr)) _exit(2);
            FaultyDisk disk;
            eng::Store::get().open(folder);
            disk.killBeforeChange(change);
            play();
            eng::Store::get().close();
            _exit(0);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFSIGNALED(status)) {
            // Every change of the files has had its kill.
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            break;
        }
        ++kills;

        SCOPED_TRACE(::testing::Message() << "killed before change " << change);
        ::testing::internal::CaptureStderr();
        eng::Store::get().open(folder);
        StarDatabase::createEditableCopyOfDatabaseIfNeeded();  // as at every launch
        const bool reset = !eng::Store::get().getBool(key::GunPurchase[3]);
        int paid = eng::Store::get().getInt(key::StarValue) - (reset ? 0 : kStart);
        int stored = StarDatabase::totalStars();
        // Everything again: what was not stored is paid now, and nothing twice.
        play();
        int paidInTheEnd = eng::Store::get().getInt(key::StarValue);
        int storedInTheEnd = StarDatabase::totalStars();
        eng::Store::get().close();
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(paid, stored) << (reset ? "after the reset\n" : "before the reset\n") << log;
        EXPECT_EQ(paidInTheEnd, kBest);
        EXPECT_EQ(storedInTheEnd, kBest);
    }
    fs::remove_all(folder);
    fs::remove_all(seeded);
    if (!HasFailure()) {
        EXPECT_GE(kills, 30);
    }
    std::cout << kills << " kills, one before each change of a file\n";
}

}  // namespace
