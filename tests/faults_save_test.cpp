// Saves that are cut short, overwritten with garbage, cannot be written, or hold values of the wrong type
// or out of range: the game starts on each and can be played through its screens, and nothing of the save
// that could still be read is lost. And an older save put back while the game runs.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "battle/battle_layer.hpp"
#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/star_database.hpp"
#include "harness/harness.hpp"
#include "players/screen_lookup.hpp"
#include "popups/ring_alert.hpp"
#include "popups/shop_popup.hpp"
#include "shell/choose_bunch3.hpp"
#include "shell/main_menu3.hpp"

namespace {

namespace fs = std::filesystem;

// A player's way through every screen: the main menu, the map, the shop on both pages, the quests and the
// library, Level 1 with its pause popup and back home. Fails where a screen does not come.
void walkThroughTheGame(Harness& h, bool untilLost = false) {
    h.step(30);
    ASSERT_NE(screenOf<MainMenu3>(h), nullptr);
    h.tap(h.designCentre(screenOf<MainMenu3>(h)->button(MainMenu3::Play)));
    h.step(10);
    ASSERT_NE(screenOf<ChooseBunch3>(h), nullptr);
    for (ChooseBunch3::ButtonId id : {ChooseBunch3::Shop, ChooseBunch3::Quests, ChooseBunch3::Library}) {
        SCOPED_TRACE(int(id));
        ChooseBunch3* map = screenOf<ChooseBunch3>(h);
        ASSERT_NE(map, nullptr);
        h.tap(h.designCentre(map->button(id)));
        h.step(30);
        ASSERT_NE(popupOf(h), nullptr);
        for (eng::Vec2 flip : {eng::Vec2{910, 240}, eng::Vec2{910, 240}, eng::Vec2{120, 240}}) {
            h.tap(flip);  // next, next, back
            h.step(10);
        }
        // Every popup of the map closes with its lower right button (the shop's and the pages' play).
        if (popupOf(h)) h.tap({910, 70});
        h.step(30);
        if (popupOf(h)) h.tap({120, 240});
        h.step(30);
    }
    ChooseBunch3* map = screenOf<ChooseBunch3>(h);
    ASSERT_NE(map, nullptr);
    h.tap(h.designCentre(map->levelBoard(1)));
    h.step(30);
    // The blue gun, bought in every save here that could be read: the saw would defend the hero by itself.
    ASSERT_NE(popupOf(h), nullptr);
    if (auto* shop = dynamic_cast<ShopPopup*>(popupOf(h)->mode()))
        h.tap(h.designCentre(shop->guns().card(3).picture.get()));
    h.step(5);
    h.tap({910, 70});  // the loadout's play button
    h.step(90);
    BattleLayer* battle = screenOf<BattleLayer>(h);
    ASSERT_NE(battle, nullptr);
    h.seconds(1.5);
    if (eng::MenuItem* ok = buttonShowing(popupOf(h), "BT_Ok.png")) h.tap(h.designCentre(ok));  // the welcome
    h.seconds(5);
    if (!untilLost) return;
    // Nobody defends the hero: the level is lost, and its end is counted.
    for (int i = 0; i < 300 * 60 && !battle->lost(); ++i) h.step();
    ASSERT_TRUE(battle->lost());
    h.seconds(3);
    h.tap({512, 200});
    h.seconds(1);
}

// A save as a player far into the game has it.
struct RichSave {
    void write(eng::Store& s) const {
        s.setInt(key::Coins, 12345);
        s.setInt(key::StarValue, 17);
        s.setInt(key::ZombieKillTotal, 900);
        s.setBool(key::GunPurchase[3], true);
        s.setInt(key::GunPower[3], 4);
        s.setFloat(key::ProgressGun[3], 66.64f);
        s.setString(key::TextGun[3], "1800");
        for (int level = 1; level <= 9; ++level) s.setBool(key::CompleteLevel[level], true);
        s.setBool(key::Ufo, true);
        s.setInt(key::CountQuest, 1);
    }
    void expectIn(const eng::Store& s, bool withBalances = true) const {
        if (withBalances) {
            EXPECT_EQ(s.getInt(key::Coins), 12345);
            EXPECT_EQ(s.getInt(key::StarValue), 17);
        }
        EXPECT_EQ(s.getInt(key::ZombieKillTotal), 900);
        EXPECT_TRUE(s.getBool(key::GunPurchase[3]));
        EXPECT_EQ(s.getInt(key::GunPower[3]), 4);
        EXPECT_FLOAT_EQ(s.getFloat(key::ProgressGun[3]), 66.64f);
        EXPECT_EQ(s.getString(key::TextGun[3]), "1800");
        for (int level = 1; level <= 9; ++level) EXPECT_TRUE(s.getBool(key::CompleteLevel[level])) << level;
        EXPECT_TRUE(s.getBool(key::Ufo));
    }
};

// One harness per case on a save folder the case spoils between two launches.
class SpoiltSave : public ::testing::Test {
  protected:
    void SetUp() override {
        folder =
            fs::temp_directory_path() / ("quenderfall-spoilt-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        Harness h({.saveFolder = folder});
        StarDatabase::recordWin(1, 3);
        StarDatabase::recordWin(2, 2);
        rich.write(h.store());
        h.step();
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path file(const char* name = "progress.db") const { return folder / name; }
    std::string bytesOf(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void writeBytes(const fs::path& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The damaged copies the game set aside.
    std::vector<fs::path> keptAside() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().find(".damaged-") != std::string::npos &&
                entry.path().extension() != ".db-wal")
                out.push_back(entry.path());
        return out;
    }

    fs::path folder;
    RichSave rich;
};

// The entries another program can still read from a file, in the order they are stored, up to the first
// damage; each value as the text SQLite gives for it.
std::map<std::string, std::string> readableEntries(const fs::path& file) {
    std::map<std::string, std::string> out;
    sqlite3* db = nullptr;
    std::string uri = "file:" + file.string() + "?mode=ro&immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM entries", -1, &select, nullptr) == SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW) {
                auto* k = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
                auto* v = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
                if (k) out[k] = v ? v : "";
            }
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return out;
}

// An entry of the store as the same text.
std::string storedText(const eng::Store& s, const std::string& key, const std::string& expected) {
    std::string text = s.getString(key, "\x01");
    if (text != "\x01") return text;
    // Numbers: compare as SQLite prints them.
    if (expected.find_first_of(".e") != std::string::npos) {
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.1f", double(s.getFloat(key)));
        return std::abs(std::strtod(expected.c_str(), nullptr) - s.getFloat(key)) < 1e-3 ? expected : printed;
    }
    return std::to_string(s.getInt(key));
}

TEST_F(SpoiltSave, ACutShortOrOverwrittenSaveKeepsWhatCanBeReadAndTheGameSavesAgain) {
    const std::string whole = bytesOf(file());
    const size_t page = size_t((uint8_t(whole[16]) << 8) | uint8_t(whole[17]));
    ASSERT_GE(whole.size(), 3 * page);  // the schema, the entries and their index
    std::mt19937 random(5);
    auto garbled = [&](size_t from, size_t to) {
        std::string bytes = whole;
        for (size_t i = from; i < to && i < bytes.size(); ++i) bytes[i] = char(random());
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool allReadable;
    };
    const Case cases[] = {
        {"cut to a header", whole.substr(0, 100), false},
        {"cut into the entries", whole.substr(0, page + page / 2), false},
        {"the index cut off", whole.substr(0, 2 * page), false},
        {"the index overwritten", garbled(2 * page, 3 * page), true},
        {"the end of the entries overwritten", garbled(2 * page - 400, 2 * page), false},
        {"cut by one byte", whole.substr(0, whole.size() - 1), true},
        {"all garbage", garbled(0, whole.size()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "Hidden.db") fs::remove(entry.path());
        writeBytes(file(), c.bytes);
        const auto readable = readableEntries(file());
        {
            testing::internal::CaptureStderr();
            Harness h({.saveFolder = folder});
            const std::string log = testing::internal::GetCapturedStderr();
            // What the start tells of the damage names its real cause.
            EXPECT_EQ(log.find("not an error"), std::string::npos) << log;
            EXPECT_LE(h.messages().size(), 1u);
            // Every entry that could be read is there.
            for (const auto& [key, text] : readable) EXPECT_EQ(storedText(h.store(), key, text), text) << key;
            if (c.allReadable) rich.expectIn(h.store());
            // The spoilt bytes are still there to be rescued: the start wrote nothing into them, or kept
            // them aside. (A file that reads whole as a save is the game's own from there on.)
            bool kept = bytesOf(file()) == c.bytes;
            for (const fs::path& aside : keptAside()) kept = kept || bytesOf(aside) == c.bytes;
            EXPECT_TRUE(kept);
            walkThroughTheGame(h);
            // The star database was not touched by the damage of the other file.
            EXPECT_EQ(StarDatabase::totalStars(), 5);
        }
        // And the game saves again: the level picked on the way is known at the next launch.
        Harness h({.saveFolder = folder});
        EXPECT_TRUE(h.messages().empty());
        EXPECT_EQ(h.store().getInt(key::LevelNumber), 1);
        if (c.allReadable) rich.expectIn(h.store());
    }
}

TEST_F(SpoiltSave, AGarbledJournalLosesNothingThatWasSaved) {
    std::mt19937 random(9);
    std::string garbage(5000, 0);
    for (char& c : garbage) c = char(random());
    writeBytes(file("progress.db-wal"), garbage);
    Harness h({.saveFolder = folder});
    EXPECT_TRUE(h.messages().empty());
    rich.expectIn(h.store());
    walkThroughTheGame(h);
    h.restart();
    rich.expectIn(h.store());
}

TEST_F(SpoiltSave, ASaveThatCannotBeOpenedLeavesTheGamePlayable) {
    // A folder where the file should be: nothing can open it, as with a file of another owner.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "Hidden.db") fs::remove(entry.path());
    fs::create_directory(file());
    Harness h({.saveFolder = folder});
    walkThroughTheGame(h);
    ASSERT_EQ(h.messages().size(), 1u);
    EXPECT_EQ(h.messages()[0].title, "Cannot save");
    EXPECT_TRUE(fs::is_directory(file()));
}

// A spoilt star file is kept aside at the launch, as Hidden.db.damaged-N, and the game plays on a fresh one;
// the player is told once, and the stars to spend stay. Spoilt: random bytes, a file cut short, or a sound
// database whose stars are a view, which reads but takes no write.
TEST_F(SpoiltSave, ASpoiltStarDatabaseIsKeptAsideAndTheGamePlaysOnAFreshOne) {
    std::mt19937 random(3);
    std::string garbage(3000, 0);
    for (char& c : garbage) c = char(random());
    const std::string cutShort = bytesOf(file("Hidden.db")).substr(0, 200);
    auto plant = [&](const std::string& bytes) {
        return [&, bytes] { writeBytes(file("Hidden.db"), bytes); };
    };
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"random bytes", plant(garbage)},
        {"cut short", plant(cutShort)},
        {"stars in a view",
         [&] {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(file("Hidden.db").c_str(), &db), SQLITE_OK);
             EXPECT_EQ(sqlite3_exec(db,
                                    "ALTER TABLE DataZKW RENAME TO Kept; "
                                    "CREATE VIEW DataZKW AS SELECT * FROM Kept",
                                    nullptr, nullptr, nullptr),
                       SQLITE_OK)
                 << sqlite3_errmsg(db);
             sqlite3_close(db);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        c.spoil();
        const std::string bytes = bytesOf(file("Hidden.db"));
        Harness h({.saveFolder = folder});
        ASSERT_EQ(h.messages().size(), 1u);
        EXPECT_EQ(h.messages()[0].title, "Saved stars");
        EXPECT_EQ(bytesOf(folder / ("Hidden.db.damaged-" + std::to_string(n))), bytes);
        EXPECT_EQ(StarDatabase::totalStars(), 0);
        walkThroughTheGame(h);
        rich.expectIn(h.store());
        h.restart();
        EXPECT_TRUE(h.messages().empty());  // the fresh one is sound
    }
    // A journal left at the next number (its file moved back alone, say) keeps that number taken.
    writeBytes(folder / "Hidden.db.damaged-4-journal", "left by the player");
    plant(garbage)();
    Harness h({.saveFolder = folder});
    EXPECT_EQ(bytesOf(folder / "Hidden.db.damaged-5"), garbage);
    EXPECT_EQ(bytesOf(folder / "Hidden.db.damaged-4-journal"), "left by the player");
    EXPECT_FALSE(fs::exists(folder / "Hidden.db.damaged-4"));
}

TEST_F(SpoiltSave, ValuesOfTheWrongTypeOrOutOfRangeAreSurvivedAndTheRestIsKept) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file().c_str(), &db), SQLITE_OK);
        const char* sql =
            "INSERT OR REPLACE INTO entries VALUES "
            "('GunPower1', 99), ('GunPower2', -3), ('Gun2Purchase', 'yes'), ('ProgressGun1', 'full'), "
            "('ProgressGun2', 1e30), ('TextGun1', 1200), ('TextGun2', x'00ff'), ('LevelNumber', 42), "
            "('Level_Coin', -7), ('CountQuest', 900), ('Commando4Purchase', 3.5), ('ComboCount', NULL), "
            "('MechCount', 'many'), ('SoundOn', 7), ('IsFirstAttttttt', 'x'), ('isFirstTime', -1), "
            "('Zombies10', 2), ('ZombieKill', -50), ('SpentDoller', -2147483648), ('StarValue', -3)";
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file("Hidden.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "UPDATE DataZKW SET Star = 9 WHERE LevelNo = 3; "
                               "UPDATE DataZKW SET Star = -4 WHERE LevelNo = 4; "
                               "UPDATE DataZKW SET Star = 'three' WHERE LevelNo = 5",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE(launch);
        Harness h({.saveFolder = folder});
        EXPECT_TRUE(h.messages().empty());
        walkThroughTheGame(h, true);
        rich.expectIn(h.store(), false);
        EXPECT_EQ(h.store().getInt(key::Coins), 12345);
        EXPECT_EQ(StarDatabase::starsPerLevel()[0], 3);
    }
}

// A played save copied aside before the launch, then put in the save's place while the game runs, the plain
// ways a person restores a backup (moved in, the game's journal left beside it, or copied over the save in
// place), after the Blue Gun was bought in the shop: in the shop, in a battle, which keeps the coin balance
// in memory, or while the window is in the background. The game owns its save while it runs: it goes on
// where the player is, from what it holds, and writes that into the save; the copy is kept beside as
// progress.db.replaced-1 exactly as it was put there, and the player is told so once. A later purchase pays
// no quest a second time, the next launch goes on from the session, and the kept copy moved back while the
// game is closed is what the launch after that plays from.
TEST(SavePutInPlace, ABackupPutInTheSavesPlaceInPlayIsKeptBesideAndTheGameGoesOnFromWhatItHolds) {
    const fs::path folder = fs::temp_directory_path() / ("quenderfall-put-back-" + std::to_string(getpid()));
    const fs::path file = folder / "progress.db", played = folder / "played.db";
    const fs::path kept = folder / "progress.db.replaced-1";
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        // Played before: the first-run markers are set; no gun was bought, no quest done.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(played.c_str(), &db), SQLITE_OK);
        const std::string sql = std::string("CREATE TABLE entries(key TEXT PRIMARY KEY, value); ") +
                                "INSERT INTO entries VALUES ('IsFirstAttttttt', 1), ('isCoinValue', 1), " +
                                "('isFirstTime', 1), ('SoundOn', 1), ('" + key::Coins + "', 4321)";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    auto bytes = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string backup = bytes(played);
    auto saved = [&](const char* key) {
        sqlite3* db = nullptr;
        sqlite3_stmt* select = nullptr;
        std::string out = "-";
        sqlite3_open(file.c_str(), &db);
        sqlite3_prepare_v2(db, "SELECT value FROM entries WHERE key = ?", -1, &select, nullptr);
        sqlite3_bind_text(select, 1, key, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(select) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        sqlite3_finalize(select);
        sqlite3_close(db);
        return out;
    };
    auto openShop = [](Harness& h) -> ShopPopup* {
        SceneManager::goLevelSelect();
        h.step();
        ChooseBunch3* map = screenOf<ChooseBunch3>(h);
        if (!map) return nullptr;
        h.tap(h.designCentre(map->button(ChooseBunch3::Shop)));
        h.step();
        return popupOf(h) ? dynamic_cast<ShopPopup*>(popupOf(h)->mode()) : nullptr;
    };
    enum class Put { Moved, CopiedOver };
    enum class Where { Shop, Battle, Background };
    enum class Then { Quit, Purchase };
    const struct {
        const char* what;
        Put put;
        Where where;
        Then then;
    } cases[] = {
        {"moved in, in the shop, then a quit", Put::Moved, Where::Shop, Then::Quit},
        {"copied over it, in the shop, then a later purchase", Put::CopiedOver, Where::Shop, Then::Purchase},
        {"moved in, in a battle, then a quit", Put::Moved, Where::Battle, Then::Quit},
        {"copied over it, in the background, then a later purchase", Put::CopiedOver, Where::Background,
         Then::Purchase},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with("progress.db")) fs::remove(entry.path());
        fs::copy_file(played, file);
        int coins = 2371;  // 2000 paid for the Blue Gun, 50 back for the spending quest
        {
            Harness h({.saveFolder = folder});
            ShopPopup* shop = openShop(h);
            ASSERT_NE(shop, nullptr);
            h.tap(h.designCentre(shop->guns().card(3).buy.get()));
            h.step(2);
            ASSERT_TRUE(h.store().getBool(key::GunPurchase[3]));
            ASSERT_EQ(h.store().getInt(key::Coins), coins);
            if (c.where == Where::Battle) {
                h.tap(h.designCentre(shop->guns().card(3).picture.get()));  // chosen
                h.step();
                h.tap({910, 70});  // the shop's play button: back on the map
                h.step(30);
                ASSERT_NE(screenOf<ChooseBunch3>(h), nullptr);
                h.tap(h.designCentre(screenOf<ChooseBunch3>(h)->levelBoard(1)));
                h.step(30);
                h.tap({910, 70});  // the loadout's play button
                h.step(90);
                ASSERT_NE(screenOf<BattleLayer>(h), nullptr);
                ASSERT_EQ(GunIndex, Gun::BlueGun);
                ASSERT_EQ(CoinVal, coins);
            }
            // Hidden, the game puts its journal into the save.
            if (c.where == Where::Background) h.enterBackground();
            if (c.put == Put::Moved) {
                fs::copy_file(played, folder / "put-back.db", fs::copy_options::overwrite_existing);
                fs::rename(folder / "put-back.db", file);
            } else {
                std::ofstream(file, std::ios::binary | std::ios::trunc) << backup;
            }
            // The save is looked at once a second while nothing is written; in the background, where no
            // step runs, by the host's commits.
            for (int i = 0; i < 6; ++i) {
                if (c.where == Where::Background) {
                    h.saveClock().advance(std::chrono::milliseconds(200));
                    h.store().commit();
                    h.store().settle();
                } else {
                    h.step(12);  // a fifth of a second
                }
            }
            if (c.where == Where::Background) h.enterForeground();
            h.step(2);

            // Where the player was, on what the game held.
            EXPECT_EQ(h.store().getInt(key::Coins), coins);
            EXPECT_TRUE(h.store().getBool(key::GunPurchase[3]));
            if (c.where == Where::Battle) {
                EXPECT_NE(screenOf<BattleLayer>(h), nullptr);
                EXPECT_EQ(GunIndex, Gun::BlueGun);
                EXPECT_EQ(CoinVal, coins);
            } else {
                ASSERT_NE(popupOf(h), nullptr);
                EXPECT_EQ(dynamic_cast<ShopPopup*>(popupOf(h)->mode()), shop);
                EXPECT_EQ(shop->coinLabel()->string(), std::to_string(coins));
            }
            EXPECT_EQ(saved(key::Coins), std::to_string(coins));
            EXPECT_EQ(saved(key::GunPurchase[3]), "1");
            EXPECT_TRUE(bytes(kept) == backup) << "the copy was not kept as it was put there";
            EXPECT_FALSE(fs::exists(kept.string() + "-wal"));
            ASSERT_EQ(h.messages().size(), 1u);
            EXPECT_NE(h.messages()[0].text.find("progress.db.replaced-1"), std::string::npos);

            if (c.then == Then::Purchase) {
                h.tap(h.designCentre(shop->guns().card(2).buy.get()));
                h.step(2);
                coins -= 1500;  // the Pistol; the spending quest was paid already
                EXPECT_EQ(h.store().getInt(key::Coins), coins);
                EXPECT_EQ(shop->coinLabel()->string(), std::to_string(coins));
            }
        }
        // The next launch goes on from the session.
        EXPECT_EQ(saved(key::Coins), std::to_string(coins));
        {
            Harness h({.saveFolder = folder});
            EXPECT_EQ(h.store().getInt(key::Coins), coins);
            EXPECT_TRUE(h.store().getBool(key::GunPurchase[3]));
            EXPECT_EQ(h.store().getBool(key::GunPurchase[2]), c.then == Then::Purchase);
            EXPECT_TRUE(h.messages().empty());
        }
        // The kept copy, moved back while the game is closed, is what it plays from.
        for (const char* end : {"-wal", "-shm"}) fs::remove(file.string() + end);
        fs::rename(kept, file);
        {
            Harness h({.saveFolder = folder});
            EXPECT_EQ(h.store().getInt(key::Coins), 4321);
            EXPECT_FALSE(h.store().getBool(key::GunPurchase[3]));
            EXPECT_FALSE(h.store().getBool(key::GunPurchase[2]));
        }
    }
    fs::remove_all(folder);
}

}  // namespace
