#pragma once

#include <array>
#include <string>
#include <vector>

#include "campaign/campaign_player.hpp"

// One purchase of the shop's wish list: a gun card bought (level 0) or brought to an upgrade level.
struct Wish {
    int card;
    int level;
};

// What to take into a level: gun and hero cards (0: the strongest owned), and what to buy first.
struct Loadout {
    int gun = 0;
    int hero = 0;
    std::vector<Wish> wishes = {};
    bool shops = true;  // false: saves the coins up, buying nothing
};

// The plan of a player who sets out to finish the game: which level to play next, with which hero and
// weapon, and what to buy before it. It shops down one wish list, the way a player saves up for the next
// gun after a few upgrades, and records how each level went.
class Campaign {
  public:
    // Gun cards: 1 saw, 2 pistol, 3 blue gun, 4 shotgun, 5 violet gun, 6 destroyer. Hero cards 1 to 5; 6 the
    // robot (the mech hero).
    static constexpr int kSaw = 1, kPistol = 2, kBlueGun = 3, kShotgun = 4, kVioletGun = 5, kDestroyer = 6;
    static constexpr int kRobot = 6;
    static constexpr int kBest = 0;  // the strongest card owned

    struct LevelLog {
        int attempts = 0, wins = 0, bestStars = 0;
        double firstWinSeconds = 0;  // game time of the first win
        double seconds = 0;          // game time of all attempts
    };

    explicit Campaign(Harness& h) : h_(h), player_(h) {}

    CampaignPlayer& player() { return player_; }
    const LevelLog& log(int level) const { return logs_[level]; }

    // From the main menu to the level map, catching the flying object on the way.
    bool start();
    // Plays the level once (the loadout first); false when it was not won or could not be started.
    bool attempt(int level, Loadout loadout = {});
    // Plays it until it is won, at most `tries` times.
    bool win(int level, Loadout loadout = {}, int tries = 60);
    // Plays it until its best is three stars.
    bool threeStars(int level, Loadout loadout = {}, int tries = 60);
    // Buys and upgrades down the wish list, with the given wishes first.
    void shop(const std::vector<Wish>& first = {});
    // The "n/18" of the quest popup, opened from the level map's Quests button.
    int questsDone();
    // Whether the quest popup shows a quest as done: its row's icon in colour, on page 1 to 3.
    bool questDone(const std::string& doneIcon, int page);
    // The coins and stars that the shop shows, opened from the level map's Shop button.
    CampaignPlayer::Balance shopBalance();
    // Restarts the game on the same save and goes back to the level map.
    void restart();
    // A table of the levels: attempts, wins, best stars and game time.
    std::string report() const;

  private:
    bool loadout(int level, Loadout loadout);
    bool chooseWeapon(int gun);
    int chosenHero(int wanted);

    Harness& h_;
    CampaignPlayer player_;
    std::array<LevelLog, 16> logs_{};
    int weapon_ = kSaw;  // what the last loadout chose
    int hero_ = 1;
};
