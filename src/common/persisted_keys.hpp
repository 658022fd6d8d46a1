#pragma once

// The saved-game format: the 84 keys of the engine's key-value store, each spelled out once here.
//
// Every key is always used with one value type (noted on each line). A key never written reads false, 0,
// 0.0 or "" (the store's fallback), and several keys rely on that. Per-card and per-level keys come in
// arrays indexed from 1 (index 0 is empty) so that "Gun3Power" is key::GunPower[3]; the digit of the gun
// and hero keys is the shop card number (see tables.hpp), not the GunIndex or HeroIndex.
//
// Only the sound toggles flush the store, and only the star database's two-file changes commit at once (see
// star_database.hpp); every other write relies on the store's own commit at the end of each step or touch.

#include <array>

namespace eng {
class Store;
}

namespace key {

// One-shot markers of the first-run defaults (never cleared).
inline constexpr const char* IsFirstAttttttt = "IsFirstAttttttt";  // int: 0 before the first launch, then 1
inline constexpr const char* isCoinValue = "isCoinValue";          // bool
inline constexpr const char* isFirstTime = "isFirstTime";          // bool

inline constexpr const char* SoundOn = "SoundOn";       // bool: background music on
inline constexpr const char* Coins = "cm.idc.cinvnre";  // int: the coin balance (CoinVal's stored copy)
inline constexpr const char* LevelNumber =
    "LevelNumber";  // int: 0 on the level map, N while level N is picked or played
inline constexpr const char* Level_Coin = "Level_Coin";  // int: coins earned in the running or last level

// bool: level N has been won. The level map opens level N + 1 only while CompleteLevel[N] is true.
inline constexpr std::array<const char*, 16> CompleteLevel = {
    nullptr,           "CompleteLevel1",  "CompleteLevel2",  "CompleteLevel3",
    "CompleteLevel4",  "CompleteLevel5",  "CompleteLevel6",  "CompleteLevel7",
    "CompleteLevel8",  "CompleteLevel9",  "CompleteLevel10", "CompleteLevel11",
    "CompleteLevel12", "CompleteLevel13", "CompleteLevel14", "CompleteLevel15",
};

inline constexpr const char* StarValue = "StarValue";              // int: spendable stars
inline constexpr const char* ZombieKill = "ZombieKill";            // int: kills since the last full reset
inline constexpr const char* ZombieKillTotal = "ZombieKillTotal";  // int: lifetime kills (main menu)
inline constexpr const char* CountQuest = "CountQuest";            // int: quests done, 0 to 18

// Gun card N (1 to 6): upgrade level 0 to 6 (int), bought (bool; card 1, the saw, has none), upgrade bar
// fill in percent (float), price label of the next upgrade step (string).
inline constexpr std::array<const char*, 7> GunPower = {nullptr,     "Gun1Power", "Gun2Power", "Gun3Power",
                                                        "Gun4Power", "Gun5Power", "Gun6Power"};
inline constexpr std::array<const char*, 7> GunPurchase = {
    nullptr, nullptr, "Gun2Purchase", "Gun3Purchase", "Gun4Purchase", "Gun5Purchase", "Gun6Purchase"};
inline constexpr std::array<const char*, 7> ProgressGun = {
    nullptr, "ProgressGun1", "ProgressGun2", "ProgressGun3", "ProgressGun4", "ProgressGun5", "ProgressGun6"};
inline constexpr std::array<const char*, 7> TextGun = {nullptr,    "TextGun1", "TextGun2", "TextGun3",
                                                       "TextGun4", "TextGun5", "TextGun6"};

// bool: hero card N (2 to 5) bought; [6] is the robot card, the mech hero. Card 1 has no key.
inline constexpr std::array<const char*, 7> CommandoPurchase = {nullptr,
                                                                nullptr,
                                                                "Commando2Purchase",
                                                                "Commando3Purchase",
                                                                "Commando4Purchase",
                                                                "Commando5Purchase",
                                                                "Commando6Purchase"};

inline constexpr const char* MechCount = "MechCount";        // int: kills made with the mech hero
inline constexpr const char* ComboCount = "ComboCount";      // int: sum of the end-of-level combos
inline constexpr const char* ShotGunCount = "ShotGunCount";  // int: kills of levels ended with the shotgun
inline constexpr const char* DestroyerCount =
    "DestroyerCount";                                      // int: kills of levels ended with the destroyer
inline constexpr const char* SpentDoller = "SpentDoller";  // int: coins counted as spent in the shop

// Notes of a change of both the star file ("Hidden.db") and this store. Each is written to the disk before
// the star file changes and cleared in the commit that finishes the change, so that a process ended between
// the two files is settled at the next launch (see star_database.hpp).
inline constexpr const char* StarWinUnderWay =
    "StarWinUnderWay";  // string: "level stars gain" of a paying win under way, or ""
inline constexpr const char* StarResetUnderWay = "StarResetUnderWay";  // bool: the full progress reset

// bool: level N (1 to 5) has been won with hero 3.
inline constexpr std::array<const char*, 6> Comp_L = {nullptr,    "Comp_L_1", "Comp_L_2",
                                                      "Comp_L_3", "Comp_L_4", "Comp_L_5"};

// The 18 quest flags (bool). Their rewards and conditions are the quest table in tables.hpp.
inline constexpr const char* Zombies10 = "Zombies10";
inline constexpr const char* Zombies50 = "Zombies50";
inline constexpr const char* Zombies100 = "Zombies100";
inline constexpr const char* Stars = "Stars";  // unrelated to StarValue
inline constexpr const char* Perfect = "Perfect";
inline constexpr const char* Ufo = "Ufo";
inline constexpr const char* Butcher = "Butcher";
inline constexpr const char* BeardedMan = "BeardedMan";
inline constexpr const char* Maddoctor = "Maddoctor";
inline constexpr const char* Pistol = "Pistol";
inline constexpr const char* Gunner = "Gunner";
inline constexpr const char* Mech = "Mech";
inline constexpr const char* BonusLevel = "BonusLevel";
inline constexpr const char* Combo = "Combo";
inline constexpr const char* Shotgun = "Shotgun";  // unrelated to ShotGunCount
inline constexpr const char* Destroyer = "Destroyer";
inline constexpr const char* GoldOiller = "GoldOiller";
inline constexpr const char* Upgrade = "Upgrade";

}  // namespace key

// Writes the first-run defaults: three one-shot steps, each guarded by its own marker and run in order
// ("IsFirstAttttttt": sound on; "isCoinValue": 0 coins; "isFirstTime": the shop defaults, "StarValue" and
// "ZombieKillTotal"). A step whose marker is already set writes nothing. Runs at every launch.
void writeFirstRunDefaults();

// The keys of the full progress reset: the purchases, upgrades, quests, level completions and counters go
// back to a new game's, "StarValue" to 0. It keeps the coins, the lifetime kills, "CompleteLevel15", the
// hero-3 marks "Comp_L_1" to "Comp_L_5" (so "BonusLevel" can pay again), the sound setting, "LevelNumber",
// "Level_Coin", the first-run markers and the chosen hero and gun. The stars of the levels are cleared
// with it (StarDatabase::resetProgress).
void writeProgressReset(eng::Store& store);

// The shop as a new game has it: no gun or hero bought beyond the free ones, no upgrade, no stars to spend.
// Part of the first-run defaults and of the full progress reset.
void writeShopDefaults(eng::Store& store);
