// The kill driver: plays the game headless on a save folder, buying in the shop and earning coins in
// Level 1, until it is killed. The fault test starts it, kills it with SIGKILL at a random step and then
// checks that the save it leaves behind opens and holds every purchase and every kill whole.
//
//   kill_driver SAVE_FOLDER SEED
//
// It writes one byte to standard output after each game step: 's' while the shop is open, 'b' while it
// fights, 'm' elsewhere. It plays one level per run, so that the level's coins ("Level_Coin") tell the test
// what the run earned; after the level it goes back to buying. It never stops by itself.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "harness/harness.hpp"
#include "players/aimed_player.hpp"
#include "players/screen_lookup.hpp"
#include "popups/ring_alert.hpp"
#include "popups/shop_popup.hpp"
#include "shell/choose_bunch3.hpp"
#include "shell/main_menu3.hpp"

namespace {

constexpr int kBattleSteps = 20 * 60;  // how long it fights before it pauses and goes home
constexpr eng::Vec2 kMapShopButton{600, 690};
constexpr eng::Vec2 kShopBack{120, 240}, kShopNext{910, 240}, kShopPlay{910, 70};

class Driver {
  public:
    Driver(Harness& h, uint32_t seed) : h_(h), random_(seed), player_(h) {}

    void run() {
        for (;;) {
            char phase = act();
            h_.step();
            if (write(STDOUT_FILENO, &phase, 1) != 1) _exit(1);
        }
    }

  private:
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random_)); }

    // One step's worth of touches; tells the phase.
    char act() {
        if (++wait_ < 3) return phase_;
        wait_ = 0;
        if (screenOf<MainMenu3>(h_)) return tapMenu();
        if (screenOf<ChooseBunch3>(h_)) return popupOf(h_) ? shop() : tapMap();
        if (battleOf(h_)) return fight();
        return phase_ = 'm';
    }

    char tapMenu() {
        if (!popupOf(h_)) h_.tap(h_.designCentre(screenOf<MainMenu3>(h_)->button(MainMenu3::Play)));
        return phase_ = 'm';
    }

    char tapMap() {
        // A few shop visits first, then Level 1 once (its board opens the loadout), then shopping again.
        if (!levelPlayed_ && shopVisits_ >= 2) {
            ChooseBunch3* map = screenOf<ChooseBunch3>(h_);
            h_.tap(h_.designCentre(map->levelBoard(1)));
        } else {
            h_.tap(kMapShopButton);
            ++shopVisits_;
        }
        purchasesLeft_ = 2 + pick(6);
        return phase_ = 'm';
    }

    char shop() {
        RingAlert* popup = popupOf(h_);
        auto* shop = dynamic_cast<ShopPopup*>(popup->mode());
        if (!shop) {
            h_.tap(kShopBack);
            return phase_ = 'm';
        }
        if (purchasesLeft_ > 0) {
            --purchasesLeft_;
            // Hero cards sit on two pages; the gun cards are always there.
            if (pick(5) == 0) {
                h_.tap(shop->page() == 0 ? kShopNext : kShopBack);
            } else {
                std::vector<const eng::Node*> targets;
                for (int card = 1; card <= 6; ++card) {
                    const GunGrid::Card& c = shop->guns().card(card);
                    for (const eng::Node* n : {c.buy.get(), c.upgrade.get(), c.picture.get()})
                        targets.push_back(n);
                }
                for (int card = 2; card <= 6; ++card) {
                    const HeroShelf::Card& c = shop->heroes().card(card);
                    for (const eng::Node* n : {c.buy.get(), c.picture.get()}) targets.push_back(n);
                }
                const eng::Node* target = targets[size_t(pick(int(targets.size())))];
                if (target && target->isVisible()) h_.tap(h_.designCentre(target));
            }
            return phase_ = 's';
        }
        // Done buying: into the level from the loadout, else back, a page at a time, to the map.
        if (eng::Store::get().getInt(key::LevelNumber) == 1 && !levelPlayed_) {
            levelPlayed_ = true;
            h_.tap(kShopPlay);
        } else {
            h_.tap(kShopBack);
        }
        return phase_ = 's';
    }

    char fight() {
        wait_ = 3;  // the fight touches every step
        if (RingAlert* popup = popupOf(h_)) {
            player_.release();
            // The welcome popup's OK, the pause popup's home, the level end's OK.
            for (const char* picture : {"BT_Ok.png", "P_BT_Home.png"}) {
                if (eng::MenuItem* button = buttonShowing(popup, picture)) {
                    h_.tap(h_.designCentre(button));
                    break;
                }
            }
            return phase_ = 'b';
        }
        if (++battleSteps_ < kBattleSteps && player_.aim()) return phase_ = 'b';
        player_.release();
        if (eng::MenuItem* pause = buttonShowing(battleOf(h_), "BT_Pouse.png"))
            h_.tap(h_.designCentre(pause));
        return phase_ = 'b';
    }

    Harness& h_;
    std::mt19937 random_;
    AimedPlayer player_;
    char phase_ = 'm';
    int wait_ = 0;
    int shopVisits_ = 0;
    int purchasesLeft_ = 0;
    bool levelPlayed_ = false;
    int battleSteps_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kill_driver SAVE_FOLDER SEED\n");
        return 2;
    }
    uint32_t seed = uint32_t(std::strtoul(argv[2], nullptr, 10));
    Harness h({.seed = seed, .saveFolder = argv[1]});
    Driver(h, seed).run();
}
