#pragma once

#include <optional>
#include <string>

#include "campaign/battle_bot.hpp"
#include "campaign/hands.hpp"
#include "campaign/screen_view.hpp"

// The player of the campaign outside battle: the main menu, the level map, the shop and the quest popup,
// all by tapping the pictures it sees. What it knows of the game is what a player learns by looking: which
// picture is which button, card or quest row, and the numbers written on the screen.
class CampaignPlayer {
  public:
    // What picking a level board opened.
    enum class Opened { Nothing, Shop, Quests, Locked };

    explicit CampaignPlayer(Harness& h) : hands_(h) {}

    Hands& hands() { return hands_; }
    ScreenView look() const { return ScreenView(hands_.harness()); }
    // Waits up to `seconds` for a picture to show.
    bool waitFor(const std::string& picture, double seconds = 5);
    bool tapPicture(const std::string& picture);

    // Screens.
    bool onMainMenu() const { return look().shows("BT_Play-ipad.png"); }
    bool onLevelMap() const { return look().shows("N_B_1_1.png") && !look().shows("FullBlack.png"); }
    void toLevelMap();
    // Taps the flying object on the level map, following it across the sky.
    bool catchFlyingObject(double seconds = 30);
    Opened pickLevel(int level);
    // The number after the star on the level map.
    std::optional<int> mapStarTotal() const;

    // The shop (the loadout before a level, or the map's Shop button).
    struct Balance {
        int coins = 0, stars = 0;
    };
    Balance balance() const;
    // Gun cards 1 to 6: saw, pistol, blue gun, shotgun, violet gun, destroyer.
    bool gunBought(int card) const;
    bool buyGun(int card);
    // The price of the gun card's next upgrade, while it has one.
    std::optional<int> upgradePrice(int card) const;
    bool upgradeGun(int card);
    // The upgrade level that the bar under the card shows (0 to 6).
    int upgradeLevel(int card) const;
    bool chooseGun(int card);
    // Hero cards 1 to 5, and 6 for the robot (the mech hero); each stands on page 0 (cards 1 to 3) or 1.
    void heroPage(int page);
    bool heroBought(int card);
    bool buyHero(int card);
    bool chooseHero(int card);
    // The play button: starts the level picked.
    void play();
    // Closes the shop back to the level map.
    void closeShop();

    // The quest popup: the "n/18" it shows, and a tap on a quest's row.
    std::optional<int> questsDone() const;
    bool tapQuestRow(const std::string& rowPicture);
    void closeQuests();

    // Plays the battle that runs.
    std::optional<BattleBot::Result> fight(BattleBot::Weapon weapon, double maxSeconds = 900);

  private:
    std::optional<Seen> near(const std::string& picture, eng::Vec2 at, float within) const;
    std::optional<Seen> gunCard(int card) const;
    std::optional<Seen> heroCard(int card) const;

    Hands hands_;
};
