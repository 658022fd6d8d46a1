// A careless player: seeded random taps on whatever is shown, several fingers at once, waits, the pause
// button, restarts and trips to the background, over every screen, popup and level, from a fresh save and
// from a rich one. After every move the books must balance: no negative balance, no quest paid twice, no
// level counted twice, no stars from nowhere; and at the end the player must still find the way back to
// the main menu and on to the level map. Run under the sanitizers this also finds crashes and leaks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <random>
#include <set>
#include <sstream>

#include "battle/battle_layer.hpp"
#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "common/star_database.hpp"
#include "common/tables.hpp"
#include "engine/menu.hpp"
#include "harness/harness.hpp"
#include "players/screen_lookup.hpp"
#include "popups/ring_alert.hpp"
#include "shell/choose_bunch3.hpp"
#include "shell/main_menu3.hpp"

namespace {

constexpr int kFingers = 4;

// What a player could touch: enabled buttons of enabled menus, and every picture that shows.
struct Targets {
    std::vector<eng::MenuItem*> buttons;
    std::vector<eng::Sprite*> pictures;
};

void collectTargets(eng::Node* node, bool inEnabledMenu, Targets& out) {
    if (!node->isVisible()) return;
    if (auto* menu = dynamic_cast<eng::Menu*>(node)) {
        for (const auto& child : menu->children()) {
            auto* item = dynamic_cast<eng::MenuItem*>(child.get());
            if (item && item->isVisible() && item->isEnabled() && menu->isEnabled())
                out.buttons.push_back(item);
        }
        inEnabledMenu = menu->isEnabled();
    }
    if (auto* sprite = dynamic_cast<eng::Sprite*>(node)) {
        if (sprite->texture() && sprite->opacity() > 0 && !inEnabledMenu) out.pictures.push_back(sprite);
    }
    for (const auto& child : node->children()) collectTargets(child.get(), inEnabledMenu, out);
}

// The balances a player cares about, read from the save after every move.
struct Books {
    int coins = 0, stars = 0, starTotal = 0, questsCounted = 0, killsTotal = 0;
    std::array<bool, kQuestCount> quests{};

    static Books read(Harness& h) {
        Books b;
        eng::Store& store = h.store();
        b.coins = store.getInt(key::Coins);
        b.stars = store.getInt(key::StarValue);
        b.starTotal = StarDatabase::totalStars();
        b.questsCounted = store.getInt(key::CountQuest);
        b.killsTotal = store.getInt(key::ZombieKillTotal);
        for (size_t i = 0; i < kQuests.size(); ++i) b.quests[i] = store.getBool(kQuests[i].key);
        return b;
    }
    int questsDone() const { return int(std::count(quests.begin(), quests.end(), true)); }
    int newQuestRewards(const Books& before) const {
        int sum = 0;
        for (size_t i = 0; i < quests.size(); ++i)
            if (quests[i] && !before.quests[i]) sum += kQuests[i].reward;
        return sum;
    }
};

class Monkey {
  public:
    Monkey(Harness& h, uint32_t seed) : h_(h), random_(seed) { remember(); }

    // A player who came to fight mostly fights: in a battle, fewer button taps and rarely the back button.
    void keepFighting(bool on) { fighting_ = on; }

    // One random move followed by a few steps; the books are checked after it.
    void move() {
        ++moves_;
        // Weights of: a button, a picture, fingers, a wait, a battle move, the background, a restart.
        static constexpr std::array<int, 7> kAnywhere = {330, 170, 320, 80, 60, 25, 15};
        static constexpr std::array<int, 7> kFighting = {60, 20, 450, 80, 380, 8, 2};
        static constexpr std::array<int, 7> kOverAPopup = {20, 10, 150, 300, 510, 8, 2};
        const auto& weights = !fighting_ || !battleNow() ? kAnywhere : popupUp() ? kOverAPopup : kFighting;
        int roll = pick(1000);
        size_t kind = 0;
        while (kind + 1 < weights.size() && roll >= weights[kind]) roll -= weights[kind++];
        switch (kind) {
            case 0:
                tapButton();
                break;
            case 1:
                tapPicture();
                break;
            case 2:
                fingers();
                break;
            case 3:
                wait(pick(240) + 1);
                break;
            case 4:
                battleMove();
                break;
            case 5:
                background();
                break;
            default:
                restart();
        }
        wait(pick(20) + 1);
    }

    // Stands still in a running battle until the horde wins it and the defeat popup shows. A player whose
    // moves left the battle, or saw it won, goes back into `level` the way the shop's play button does;
    // one with the pause or the welcome popup over it closes that first.
    void standStill(int level) {
        liftAll();
        if (!battleNow() || battleNow()->won()) {
            note("back into level " + std::to_string(level));
            SceneManager::OnLevel(level);
            wait(1);
        }
        for (int tries = 0; tries < 10 && battleNow() && popup() && !battleNow()->lost(); ++tries) {
            closePopup();
            wait(30);
        }
        note("stands still");
        for (int i = 0; i < 300 * 60 && battleNow() && !battleNow()->lost() && !battleNow()->won(); ++i) {
            h_.step();
            if (i % 60 == 0) check();
        }
        wait(120);
        ASSERT_TRUE(battleNow() && battleNow()->lost())
            << "standing still does not lose the level; " << trail();
        EXPECT_TRUE(popup() && popup()->kind() == Popup::Defeat) << "no defeat popup; " << trail();
    }

    // Runs `count` moves, stopping at the first broken rule.
    void play(int count) {
        for (int i = 0; i < count && !::testing::Test::HasFailure(); ++i) move();
    }

    // The way out: whatever screen or popup the moves left behind, a player who looks for a way back
    // (home, back, OK or the pause button first, any button otherwise, and waiting when there is none)
    // reaches the main menu within a bounded number of taps, and from there the level map.
    void leave() {
        liftAll();
        for (int tries = 0; tries < 300 && !onMainMenu(); ++tries) {
            Targets t = targets();
            std::vector<eng::MenuItem*> exits;
            for (eng::MenuItem* b : t.buttons) {
                std::string name = pictureOf(b);
                for (const char* word : {"Back", "Home", "Ok", "Pouse", "Library_Next"})
                    if (name.find(word) != std::string::npos) exits.push_back(b);
            }
            const auto& choice = !exits.empty() && pick(10) < 8 ? exits : t.buttons;
            if (choice.empty()) {
                wait(60);
            } else {
                eng::MenuItem* b = choice[pick(int(choice.size()))];
                note("leave: tap " + pictureOf(b));
                h_.tap(h_.designCentre(b));
                wait(30);
            }
            check();
        }
        ASSERT_TRUE(onMainMenu()) << "no way back to the main menu; " << trail();
        wait(60);
        MainMenu3* menu = screenOf<MainMenu3>(h_);
        h_.tap(h_.designCentre(menu->button(MainMenu3::Play)));
        wait(10);
        EXPECT_NE(screenOf<ChooseBunch3>(h_), nullptr) << "the play button does not lead on; " << trail();
    }

    // The screens and popups the moves reached, for the log of the run.
    std::string seen() const {
        std::string out;
        for (const std::string& s : seen_) out += s + " ";
        return out;
    }

    // The rules of the books, between the state before the last move and now.
    void check() {
        if (h_.scene() && !h_.scene()->children().empty()) {
            eng::Node* screen = h_.scene()->children().front().get();
            seen_.insert(screenName(screen));
            for (const auto& child : screen->children())
                if (auto* popup = dynamic_cast<RingAlert*>(child.get()))
                    seen_.insert("popup" + std::to_string(toInt(popup->kind())));
            if (auto* b = battleNow(); b && b->lost()) seen_.insert("lost");
            if (auto* b = battleNow(); b && b->won()) seen_.insert("won");
        }
        Books now = Books::read(h_);
        const Books& was = books_;
        EXPECT_GE(now.coins, 0) << trail();
        EXPECT_GE(CoinVal, 0) << trail();
        EXPECT_GE(now.stars, 0) << trail();
        EXPECT_EQ(now.questsCounted, now.questsDone())
            << "a quest paid without its flag, or twice; " << trail();

        // Only the reset undoes quests, and it says so when it went through.
        if (resetMessages() == resets_) {
            for (size_t i = 0; i < now.quests.size(); ++i)
                EXPECT_TRUE(now.quests[i] || !was.quests[i]) << kQuests[i].key << " undone; " << trail();
        }
        // Stars come only from a better result in the star database, one for one.
        if (now.stars > was.stars) {
            EXPECT_EQ(now.stars - was.stars, now.starTotal - was.starTotal)
                << "stars from nowhere; " << trail();
        }
        // Coins come from kills, quests and the pause popup's free coins (one message each).
        const int messages = freeCoinMessages();
        const bool killed = ZombieCount > zombieCount_ && battle_ == battleNow();
        if (now.coins > was.coins && !killed) {
            EXPECT_LE(now.coins - was.coins,
                      now.newQuestRewards(was) + 50 * std::max(0, messages - messages_))
                << "coins from nowhere; " << trail();
        }
        // A level is counted once, when it ends.
        if (now.killsTotal != was.killsTotal) {
            EXPECT_FALSE(battle_ && counted_ && battle_ == battleNow())
                << "a level counted twice; " << trail();
            counted_ = true;
        }
        remember(now);
    }

    std::string trail() const {
        std::ostringstream out;
        out << "after move " << moves_ << ":";
        for (const std::string& line : trail_) out << "\n  " << line;
        return out.str();
    }

  private:
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random_)); }
    eng::Vec2 anywhere() { return {float(pick(1024)), float(pick(768))}; }

    Targets targets() {
        Targets t;
        if (h_.scene()) collectTargets(h_.scene(), false, t);
        return t;
    }

    // Taps the popup's Play or OK button, where it has one.
    void closePopup() {
        for (eng::MenuItem* b : targets().buttons) {
            std::string name = pictureOf(b);
            if (name != "P_BT_Play.png" && name != "BT_Ok.png") continue;
            note("closes the popup");
            h_.tap(h_.designCentre(b));
            return;
        }
    }

    void note(std::string line) {
        trail_.push_back(std::move(line));
        if (trail_.size() > 12) trail_.erase(trail_.begin());
    }

    void tapButton() {
        Targets t = targets();
        if (t.buttons.empty()) return;
        eng::MenuItem* b = t.buttons[pick(int(t.buttons.size()))];
        if (fighting_ && pictureOf(b) == "BT_Back_2_2-ipad.png" && pick(10)) return;
        note("tap button " + pictureOf(b));
        h_.tap(h_.designCentre(b), freeFinger());
        check();
    }

    void tapPicture() {
        Targets t = targets();
        if (t.pictures.empty()) return;
        eng::Sprite* s = t.pictures[pick(int(t.pictures.size()))];
        note("tap picture " + pictureOf(s));
        h_.tap(h_.designCentre(s), freeFinger());
        check();
    }

    // Fingers going down, sliding, lifting and being cancelled, several at once, some held over steps.
    void fingers() {
        int finger = pick(kFingers);
        eng::Vec2 at = anywhere();
        if (!down_[finger]) {
            note("finger " + std::to_string(finger) + " down");
            h_.touchDown(finger, at);
            down_[finger] = true;
        } else if (int r = pick(10); r < 5) {
            note("finger " + std::to_string(finger) + " slides");
            h_.touchMove(finger, at);
        } else if (r < 9) {
            note("finger " + std::to_string(finger) + " up");
            h_.touchUp(finger, at);
            down_[finger] = false;
        } else {
            note("finger " + std::to_string(finger) + " cancelled");
            eng::Director::get().eventDispatcher().touchesCancelled(
                {{finger, {at.x, 768 - at.y}}});  // window points, top left origin
            down_[finger] = false;
        }
        check();
    }

    // In a battle: the joystick held one way, a burst of fire, or the pause button.
    void battleMove() {
        if (!battleNow()) return;
        int r = popupUp() ? 3 : pick(3);
        if (r == 0) {
            note("joystick");
            h_.touchDown(0, {150, 126});
            h_.touchMove(0, {150.0f + float(pick(61) - 30), 126.0f + float(pick(61) - 30)});
            wait(pick(60));
            h_.touchUp(0, {150, 126});
            down_[0] = false;
        } else if (r == 1) {
            note("fire");
            for (int i = 0; i < 10; ++i) {
                h_.tap({float(400 + pick(600)), float(150 + pick(500))}, 1);
                wait(6);
            }
            down_[1] = false;
        } else if (r == 2) {
            for (eng::MenuItem* b : targets().buttons) {
                if (pictureOf(b) != "BT_Pouse.png") continue;
                note("pause button");
                h_.tap(h_.designCentre(b));
                break;
            }
        } else {
            // With a popup up a fighter mostly waits for it, and sometimes closes it.
            if (pick(4) == 0) closePopup();
        }
        check();
    }

    void background() {
        note("background");
        if (pick(2)) liftAll(true);
        h_.enterBackground();
        wait(pick(30));
        h_.enterForeground();
        check();
    }

    void restart() {
        note("restart");
        h_.restart();
        // A new process knows nothing of the fingers that were down in the old one.
        eng::Director::get().eventDispatcher().reset();
        down_.fill(false);
        check();
    }

    void wait(int steps) {
        for (int i = 0; i < steps; ++i) {
            h_.step();
            if (i % 30 == 29) check();
        }
        check();
    }

    int freeFinger() {
        for (int f = kFingers; f < 2 * kFingers; ++f)
            if (pick(2)) return f;
        return kFingers;
    }

    void liftAll(bool cancel = false) {
        for (int f = 0; f < kFingers; ++f) {
            if (!down_[f]) continue;
            if (cancel)
                eng::Director::get().eventDispatcher().touchesCancelled({{f, {10, 10}}});
            else
                h_.touchUp(f, {10, 10});
            down_[f] = false;
        }
    }

    BattleLayer* battleNow() { return screenOf<BattleLayer>(h_); }

    // The popup over the running screen, if any.
    RingAlert* popup() {
        if (!h_.scene() || h_.scene()->children().empty()) return nullptr;
        for (const auto& child : h_.scene()->children().front()->children())
            if (auto* p = dynamic_cast<RingAlert*>(child.get())) return p;
        return nullptr;
    }
    bool popupUp() { return popup() != nullptr; }

    // The main menu with no popup over it.
    bool onMainMenu() { return screenOf<MainMenu3>(h_) && !popupUp(); }

    static std::string screenName(eng::Node* screen) {
        if (dynamic_cast<MainMenu3*>(screen)) return "menu";
        if (dynamic_cast<ChooseBunch3*>(screen)) return "map";
        if (auto* b = dynamic_cast<BattleLayer*>(screen)) return "level" + std::to_string(b->plan().number);
        return "other";
    }

    // The free coins of the pause popup come with a message that nothing was posted.
    int freeCoinMessages() const {
        return int(std::count_if(h_.messages().begin(), h_.messages().end(),
                                 [](const RecordingHost::Message& m) { return m.title == "Facebook"; }));
    }

    // A full reset that went through ends with its message of success.
    int resetMessages() const {
        return int(
            std::count_if(h_.messages().begin(), h_.messages().end(),
                          [](const RecordingHost::Message& m) { return m.text == "RESET Successfully"; }));
    }

    void remember(const Books& now) {
        books_ = now;
        messages_ = freeCoinMessages();
        resets_ = resetMessages();
        if (battleNow() != battle_) counted_ = false;
        battle_ = battleNow();
        zombieCount_ = ZombieCount;
    }
    void remember() { remember(Books::read(h_)); }

    Harness& h_;
    std::mt19937 random_;
    std::array<bool, kFingers> down_{};
    std::vector<std::string> trail_;
    std::set<std::string> seen_;
    int moves_ = 0;
    Books books_;
    int messages_ = 0;
    int resets_ = 0;
    BattleLayer* battle_ = nullptr;  // compared only, never followed
    bool counted_ = false;
    bool fighting_ = false;
    int zombieCount_ = 0;
};

// A player far into the game: coins and stars to spare, every card bought and partly upgraded, levels 1 to
// 14 won with their stars, half of the quests done.
void makeRich(Harness& h, uint32_t seed) {
    std::mt19937 random(seed);
    eng::Store& store = h.store();
    store.setInt(key::Coins, 250000);
    store.setInt(key::StarValue, 30);
    for (int card = 2; card <= 6; ++card) store.setBool(key::GunPurchase[card], true);
    for (int card = 2; card <= 6; ++card) store.setBool(key::CommandoPurchase[card], true);
    for (int card = 1; card <= 6; ++card) store.setInt(key::GunPower[card], int(random() % 7));
    for (int level = 1; level <= 14; ++level) {
        store.setBool(key::CompleteLevel[level], true);
        StarDatabase::recordWin(level, int(random() % 3) + 1);
    }
    int done = 0;
    for (size_t i = 0; i < kQuests.size(); i += 2, ++done) store.setBool(kQuests[i].key, true);
    store.setInt(key::CountQuest, done);
    store.setInt(key::ZombieKill, 420);
    store.setInt(key::ZombieKillTotal, 420);
    h.step();
    h.restart();
}

struct MonkeyRun {
    const char* name;
    bool rich;
    int level;  // 0: from the main menu
    int moves;
};

class CarelessPlayer : public ::testing::TestWithParam<MonkeyRun> {};

TEST_P(CarelessPlayer, KeepsTheBooksAndCanAlwaysLeave) {
    const MonkeyRun run = GetParam();
    if (run.level && !SceneManager::hasLevel(run.level))
        GTEST_SKIP() << "level " << run.level << " is not built";
    const uint32_t seed = 1000 + uint32_t(run.level) * 7 + (run.rich ? 1 : 0);
    Harness h({.seed = seed});
    if (run.rich) makeRich(h, seed);
    h.step();
    if (run.level) {
        // Into the level the way the shop's play button goes, with a loadout the save owns.
        const std::array<Hero, 6> heroes = {Hero::Hero1, Hero::Hero2, Hero::Hero3,
                                            Hero::Hero4, Hero::Hero5, Hero::Mech};
        const std::array<Gun, 6> guns = {Gun::Saw,       Gun::Pistol,  Gun::Shotgun,
                                         Gun::Destroyer, Gun::BlueGun, Gun::VioletGun};
        HeroIndex = heroes[seed % (run.level >= 8 ? 6 : 5)];
        GunIndex = HeroIndex == Hero::Mech ? Gun::TwinGuns : guns[seed % 6];
        h.store().setInt(key::LevelNumber, run.level);
        SceneManager::OnLevel(run.level);
        h.step();
        ASSERT_NE(screenOf<BattleLayer>(h), nullptr);
    }
    Monkey monkey(h, seed);
    if (run.level) {
        // Fight, lose by standing still, and play on over the defeat popup.
        monkey.keepFighting(true);
        monkey.play(run.moves);
        monkey.standStill(run.level);
        monkey.keepFighting(false);
        monkey.play(40);
    } else {
        monkey.play(run.moves);
    }
    ASSERT_FALSE(HasFailure()) << monkey.trail();
    monkey.leave();
    std::cout << "reached: " << monkey.seen() << "\n";
}

std::vector<MonkeyRun> runs() {
    std::vector<MonkeyRun> all = {{"FreshSave", false, 0, 700}, {"RichSave", true, 0, 700}};
    static const char* const names[] = {"",        "Level1",  "Level2",  "Level3", "Level4",  "Level5",
                                        "Level6",  "Level7",  "Level8",  "Level9", "Level10", "Level11",
                                        "Level12", "Level13", "Level14", "Level15"};
    for (int level = 1; level <= 15; ++level) all.push_back({names[level], true, level, 250});
    all.push_back({"FreshSaveLevel1", false, 1, 250});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Faults, CarelessPlayer, ::testing::ValuesIn(runs()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
