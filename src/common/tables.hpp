#pragma once

// The game's fixed tables: quests, weapons and heroes, and the sound files. Each fact is stated once here;
// the level map, the popups and the battle read them.
//
// - Quests: the 18 quests in the order of the quest popup's pages (page 1 slot 1 first), with their flag
//   key, reward and pictures, and the one quest rule, completeQuest(). Whoever tests a quest's condition
//   calls completeQuest(Quest::X, condition); it pays at most once.
// - Weapons: one row per GunIndex (weaponRow), also reachable by shop gun card 1 to 6 (gunCard). The
//   upgrade level of a weapon is the int under key::GunPower[row.card]; weaponHitPoints, fireDelay and
//   reloadTime turn it into numbers. The twin guns have no card, no fire delay and a fixed reload.
// - Heroes: one row per shop hero card 1 to 5 (heroCard) plus the robot card (the mech hero), with the
//   hero each card chooses, its price and purchase key; heroRow(Hero) gives the bite divisor.

#include <array>
#include <optional>
#include <span>

#include "common/game_state.hpp"

// ---- Sounds -------------------------------------------------------------------------------------------

namespace sound {
inline constexpr const char* Click = "sound 2513 (sBtnClick_mc).mp3";
inline constexpr const char* Popup = "sound 2522 (sPopup_mc).mp3";  // the level map's Shop, Quests, Library
inline constexpr const char* Boom = "sound 2525 (sBoom_mc).mp3";    // the flying object hit
inline constexpr const char* GameTrack = "sound 2515 (sGameTrack_mc).mp3";
inline constexpr const char* Upgrade = "sound 2511 (sUpgrade_mc).mp3";
inline constexpr const char* Saw = "sound 2528 (sSaw_mc).mp3";
inline constexpr const char* Shot1 = "sound 2518 (Shot1_mc).mp3";
inline constexpr const char* Shot2 = "sound 2530 (sShot2_mc).mp3";
inline constexpr const char* Equip = "sound 2520 (sEquip_mc).mp3";  // a hit
inline constexpr const char* ZombieDeath = "sound 2517 (sZombDeath3_mc).mp3";
inline constexpr const char* BossDeath = "sound 2512 (sBossDeath_mc).mp3";
inline constexpr const char* Reload = "sound 2531 (sReload1_mc).mp3";
}  // namespace sound

// ---- Quests -------------------------------------------------------------------------------------------

enum class Quest : int {
    // page 1
    Zombies10,
    Ufo,
    BeardedMan,
    Butcher,
    Stars,
    GoldOiller,
    // page 2
    Upgrade,
    Gunner,
    Zombies50,
    Combo,
    Mech,
    Pistol,
    // page 3
    Shotgun,
    Destroyer,
    Perfect,
    Zombies100,
    Maddoctor,
    BonusLevel,
};

struct QuestRow {
    Quest quest;
    const char* key;        // the quest flag
    int reward;             // coins
    int page;               // 1 to 3 in the quest popup
    int slot;               // 1 to 3 the left column top to bottom, 4 to 6 the right column
    const char* condition;  // a few words, for people reading logs and tests
    const char* rewardBadge;
    const char* rowPicture;
    const char* iconNotDone;
    const char* iconDone;
};

inline constexpr int kQuestCount = 18;
extern const std::array<QuestRow, kQuestCount> kQuests;

const QuestRow& questRow(Quest quest);
bool isQuestDone(Quest quest);

// The quest rule: while the quest's flag is false and its condition holds, set the flag, add the reward
// to the coins (CoinVal, stored at once) and add 1 to "CountQuest". Returns true when it paid now.
bool completeQuest(Quest quest, bool conditionHolds = true);

// The quests that level 6, 11 or 15 needs done before it can be played, in the order they are read; empty
// for every other level.
std::span<const Quest> questGate(int level);

// ---- Weapons ------------------------------------------------------------------------------------------

inline constexpr int kUpgradeLevels = 6;

// Hit points a zombie of each kind (index 1 to 7; 0 unused) and each boss (index 1 to 3) survives under a
// weapon; a zombie takes value + 1 hits.
struct HitPoints {
    std::array<float, 8> kind{};
    std::array<float, 4> boss{};
};

struct WeaponRow {
    Gun gun;
    int card;  // shop gun card 1 to 6 (0: the twin guns have none)
    const char* name;
    const char* shotSound;  // null for the saw, whose sound::Saw loops while it cuts
    double ammoCost;        // percent of the ammo bar per shot (0 for the saw)
    int bulletsPerShot;
    int coinPrice;              // the price of the card (0: always owned)
    const char* colourPicture;  // shop card pictures (null for the twin guns)
    const char* greyPicture;
    // Fire delay by upgrade level: index 1 to 6, index 0 for any other level (0 included). Empty for the
    // saw and the twin guns.
    std::array<float, 7> fireDelay;
};

extern const std::array<WeaponRow, 7>
    kWeapons;  // saw, pistol, blue gun, shotgun, violet gun, destroyer, twin guns

const WeaponRow& weaponRow(Gun gun);
// Gun card 1 to 6.
const WeaponRow& gunCard(int card);

// The upgrade level stored for a weapon's card (0 for the twin guns).
int upgradeLevel(Gun gun);

HitPoints weaponHitPoints(Gun gun, int upgradeLevel);
float fireDelay(Gun gun, int upgradeLevel);  // 0 for the saw and the twin guns
// Reload of every gun by upgrade level; the twin guns reload in a fixed second.
float reloadTime(Gun gun, int upgradeLevel);
inline constexpr float kTwinGunsReload = 1.0f;
inline constexpr float kTwinGunsAmmoCost = 4.0f;

// ---- Heroes -------------------------------------------------------------------------------------------

struct HeroRow {
    Hero hero;
    int card;       // shop hero card 1 to 5, 6 for the robot card
    int starPrice;  // 0 when owned from the start or bought with coins
    int coinPrice;  // the robot card only
    const char* colourPicture;
    const char* greyPicture;
    float biteDivisor;  // a bite, ball, bullet or blast costs 17 / divisor percent of the health bar
};

extern const std::array<HeroRow, 6> kHeroes;  // cards 1 to 5, then the robot card

const HeroRow& heroCard(int card);
const HeroRow& heroRow(Hero hero);

// Damage of one bite, ball, bullet or blast, in percent of the health bar.
inline constexpr float kBiteDamage = 17.0f;
inline constexpr float kEscapeDamage = 17.0f;
