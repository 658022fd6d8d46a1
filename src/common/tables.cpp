/*
 * Holds the fixed rows of quests, weapons and heroes and the functions that look them up. The rows
 * never change at run time; what the player has earned (quest flags, coins, gun upgrade levels) is
 * read from the store on each call. Quests are found by position, weapons and heroes by a search
 * that falls back to the first row, so a lookup always returns a valid reference. A caller takes a
 * gun's level from upgradeLevel and hands it to weaponHitPoints, fireDelay or reloadTime, which
 * read their tables through slotOf.
 */
#include "common/tables.hpp"

#include "common/persisted_keys.hpp"
#include "save/store.hpp"

// ---- Quests -------------------------------------------------------------------------------------------

const std::array<QuestRow, kQuestCount> kQuests = {{
    {Quest::Zombies10, key::Zombies10, 200, 1, 1, "\"ZombieKill\" above 9", "Price_200.png",
     "5_10_Zombis.png", "5_10_Zombis_Back_iCon.png", "5_10_Zombis_Color_iCon.png"},
    {Quest::Ufo, key::Ufo, 50, 1, 2, "the flying object on the level map touched", "Price_50.png",
     "8_UFO.png", "8_UFO_Back_iCon.png", "8_UFO_Color_iCon.png"},
    {Quest::BeardedMan, key::BeardedMan, 100, 1, 3, "Level 5 won", "Price_100.png", "10_Boss_1.png",
     "10_Boss_1_Back_iCon.png", "10_Boss_1_Color_iCon.png"},
    {Quest::Butcher, key::Butcher, 300, 1, 4, "Level 4 won with the saw", "Price_300.png", "13_Cutter.png",
     "13_Cutter_Back_iCon.png", "13_Cutter_Color_iCon.png"},
    {Quest::Stars, key::Stars, 200, 1, 5, "star total above 11", "Price_200.png", "6_Star.png",
     "6_Star_Back_iCon.png", "6_Star_Color_iCon.png"},
    {Quest::GoldOiller, key::GoldOiller, 50, 1, 6, "\"SpentDoller\" at least 1000", "Price_50.png",
     "15_Money.png", "15_Money_Back_iCon.png", "15_Money_Color_iCon.png"},
    // The done icon is named so, although the row's other pictures are "16_Money_1...".
    {Quest::Upgrade, key::Upgrade, 200, 2, 1, "all six guns at upgrade level 6", "Price_200.png",
     "16_Money_1.png", "16_Money_1_Back_iCon.png", "16_Money_Color_iCon.png"},
    {Quest::Gunner, key::Gunner, 250, 2, 2, "Level 10 won", "Price_250.png", "4_Boss.png",
     "4_Boss_Back_iCon.png", "4_Boss_Color_iCon.png"},
    {Quest::Zombies50, key::Zombies50, 300, 2, 3, "\"ZombieKill\" above 49", "Price_300.png",
     "7_50_Zombies.png", "7_50_Zombies_Back_iCon.png", "7_50_Zombies_Color_iCon.png"},
    {Quest::Combo, key::Combo, 100, 2, 4, "\"ComboCount\" above 19", "Price_100.png", "12_Combo.png",
     "12_Combo_Back_iCon.png", "12_Combo_Color_iCon.png"},
    {Quest::Mech, key::Mech, 200, 2, 5, "\"MechCount\" at least 600", "Price_200.png", "1_Robot.png",
     "1_Robot_Back_iCon.png", "1_Robot_Color_iCon.png"},
    {Quest::Pistol, key::Pistol, 400, 2, 6, "Level 6 won with the pistol", "Price_400.png", "11_Yellow.png",
     "11_Yellow_Back_iCon.png", "11_Yellow_Color_iCon.png"},
    {Quest::Shotgun, key::Shotgun, 200, 3, 1, "\"ShotGunCount\" at least 200", "Price_200.png",
     "18_Red_Gun.png", "18_Red_Gun_Back_iCon.png", "18_Red_Gun_Color_iCon.png"},
    {Quest::Destroyer, key::Destroyer, 500, 3, 2, "\"DestroyerCount\" at least 500", "Price_500.png",
     "14_Green_Gun.png", "14_Green_Gun_Back_iCon.png", "14_Green_Gun_Color_iCon.png"},
    {Quest::Perfect, key::Perfect, 1500, 3, 3, "star total above 35", "Price_1500.png", "3_Hero_1.png",
     "3_Hero_1_Back_iCon.png", "3_Hero_1_Color_iCon.png"},
    {Quest::Zombies100, key::Zombies100, 500, 3, 4, "\"ZombieKill\" above 99", "Price_500.png",
     "2_Zombi_1.png", "2_Zombi_1_Back_iCon.png", "2_Zombi_1_Color_iCon.png"},
    {Quest::Maddoctor, key::Maddoctor, 800, 3, 5, "Level 5 won with hero 2, or Level 15 won", "Price_800.png",
     "17_Zombie.png", "17_Zombie_Back_iCon.png", "17_Zombie_Color_iCon.png"},
    {Quest::BonusLevel, key::BonusLevel, 1000, 3, 6, "levels 1 to 5 won with hero 3, or Level 15 won",
     "Price_1000.png", "9_Roster.png", "9_Roster_Back_iCon.png", "9_Roster_Color_iCon.png"},
}};

// The enum value is the index, so kQuests must keep the order of the Quest enum: Quest::Upgrade is
// 6 and has to be the seventh row. A quest added to one of them needs the same place in the other,
// or keys and rewards shift to the wrong quest.
const QuestRow& questRow(Quest quest) {
    return kQuests[static_cast<size_t>(quest)];
}

bool isQuestDone(Quest quest) {
    return eng::Store::get().getBool(questRow(quest).key);
}

// The condition is tested before the store is asked, so a call with a false condition costs
// nothing. Once the flag is set every later call returns false, which is what keeps the reward
// from being paid twice. With 350 coins stored, Quest::Butcher leaves 650 and raises the quest
// count by 1.
bool completeQuest(Quest quest, bool conditionHolds) {
    if (!conditionHolds || isQuestDone(quest)) return false;
    const QuestRow& row = questRow(quest);
    eng::Store& store = eng::Store::get();
    store.setBool(row.key, true);
    // The stored balance is authoritative; CoinVal is its copy.
    CoinVal = store.getInt(key::Coins) + row.reward;
    // CoinVal was just rebuilt from the stored balance, so an amount that had been added to the
    // variable alone is not carried into this sum.
    store.setInt(key::Coins, CoinVal);
    store.setInt(key::CountQuest, store.getInt(key::CountQuest) + 1);
    return true;
}

// The spans point into static arrays, so they stay valid after the return. A gate is not simply a
// page of the popup: Zombies10 and BeardedMan are not asked for at level 6, Upgrade not at level
// 11 and Zombies100 not at level 15.
std::span<const Quest> questGate(int level) {
    static constexpr Quest kLevel6[] = {Quest::Ufo, Quest::Butcher, Quest::Stars, Quest::GoldOiller};
    static constexpr Quest kLevel11[] = {Quest::Gunner, Quest::Zombies50, Quest::Combo, Quest::Mech,
                                         Quest::Pistol};
    static constexpr Quest kLevel15[] = {Quest::Shotgun, Quest::Destroyer, Quest::Perfect, Quest::Maddoctor,
                                         Quest::BonusLevel};
    switch (level) {
        case 6:
            return kLevel6;
        case 11:
            return kLevel11;
        case 15:
            return kLevel15;
        default:
            return {};
    }
}

// ---- Weapons ------------------------------------------------------------------------------------------

namespace {
// All zeros, so fireDelay gives 0 for the saw and the twin guns at any level without a special
// case.
constexpr std::array<float, 7> kNoDelay{};
// Index 0 is "any other upgrade level" (0 included).
constexpr std::array<float, 7> kSlowGunDelay = {0.7f, 0.65f, 0.6f, 0.55f, 0.5f, 0.45f, 0.4f};
// The steps are uneven (0.04, but 0.05 from level 2 to 3), so the values are listed and not
// computed.
constexpr std::array<float, 7> kBlueGunDelay = {0.65f, 0.61f, 0.57f, 0.52f, 0.48f, 0.44f, 0.4f};
constexpr std::array<float, 7> kShotgunDelay = {0.6f, 0.55f, 0.5f, 0.45f, 0.4f, 0.35f, 0.3f};
// Shared by the guns of cards 2 to 6; reloadTime answers for the saw and the twin guns before it
// gets here.
constexpr std::array<float, 7> kReload = {1.8f, 1.7f, 1.5f, 1.3f, 1.1f, 0.9f, 0.7f};

// Keeps the index inside the seven-entry tables. A level out of range is not cut to the nearest
// one: 6 gives slot 6, but 7 and -1 both give slot 0, the entry of a gun without upgrades.
int slotOf(int upgradeLevel) {
    return upgradeLevel >= 1 && upgradeLevel <= kUpgradeLevels ? upgradeLevel : 0;
}
}  // namespace

// The saw must stay first, because the lookups return row 0 when nothing matches. The ammo costs
// are cut off, not rounded up, so that a full bar covers a whole number of shots: 6 x 16.666 =
// 99.996 for the pistol, 12 x 8.333 = 99.996 for the blue gun.
const std::array<WeaponRow, 7> kWeapons = {{
    {Gun::Saw, 1, "saw", nullptr, 0, 0, 0, "Gun_Cutter_0.png", nullptr, kNoDelay},
    {Gun::Pistol, 2, "pistol", sound::Shot1, 16.666, 1, 1500, "Gun_Yellow_5.png", "Gun_Yellow_5_Back.png",
     kSlowGunDelay},
    {Gun::BlueGun, 3, "blue gun", sound::Shot1, 8.333, 1, 2000, "Gun_SkyBlue_2.png", "Gun_SkyBlue_2_Back.png",
     kBlueGunDelay},
    {Gun::Shotgun, 4, "shotgun", sound::Shot1, 5.555, 1, 3000, "Gun_Red_3.png", "Gun_Red_3_Back.png",
     kShotgunDelay},
    {Gun::VioletGun, 5, "violet gun", sound::Shot2, 4.166, 2, 8000, "Gun_Violate_4.png",
     "Gun_Violate_4_Back.png", kSlowGunDelay},
    {Gun::Destroyer, 6, "destroyer", sound::Shot2, 3.333, 3, 10000, "Gun_Green_1.png", "Gun_Green_1_Back.png",
     kSlowGunDelay},
    {Gun::TwinGuns, 0, "twin guns", sound::Shot2, kTwinGunsAmmoCost, 2, 0, nullptr, nullptr, kNoDelay},
}};

// Gun::None has no row and therefore gets the saw's.
const WeaponRow& weaponRow(Gun gun) {
    for (const WeaponRow& row : kWeapons)
        if (row.gun == gun) return row;
    return kWeapons[0];
}

// Card 0 finds the twin guns, whose row carries that number; any other card outside 1 to 6 gives
// the saw.
const WeaponRow& gunCard(int card) {
    for (const WeaponRow& row : kWeapons)
        if (row.card == card) return row;
    return kWeapons[0];
}

// The key is chosen by the shop card, not by the enum value. The test for card 0 comes first
// because the twin guns have no stored level.
int upgradeLevel(Gun gun) {
    const WeaponRow& row = weaponRow(gun);
    return row.card == 0 ? 0 : eng::Store::get().getInt(key::GunPower[row.card]);
}

// Starts from all zeros and fills in the row of one gun. Only the saw and the pistol look at the
// level here; for the other guns with a card an upgrade shows in fireDelay and reloadTime.
HitPoints weaponHitPoints(Gun gun, int upgradeLevel) {
    HitPoints hp;
    // Needs only the first two kinds, as the rest follow from the second: the pistol's 6 for kind
    // 2 becomes 11 for kind 7. Index 0 stays 0 in both arrays, so kinds and bosses can be used as
    // indices directly.
    auto fill = [&hp](float kind1, float kind2, float boss1, float boss2, float boss3) {
        // Kinds 2 to 7 take one hit more each.
        hp.kind[1] = kind1;
        for (int kind = 2; kind <= 7; ++kind) hp.kind[kind] = kind2 + static_cast<float>(kind - 2);
        hp.boss = {0, boss1, boss2, boss3};
    };
    switch (gun) {
        case Gun::Saw: {
            // The saw's upgrade level lowers the hit points of every kind alike.
            static constexpr float kSaw[7] = {9, 8, 7, 6, 5, 4, 3};
            float value = kSaw[slotOf(upgradeLevel)];
            hp.kind.fill(value);
            // The fill above also wrote the unused index 0, so it is put back to 0.
            hp.kind[0] = 0;
            hp.boss = {0, 150, 150, 150};
            break;
        }
        case Gun::Pistol:
            fill(upgradeLevel == 4 ? 4 : 5, 6, 50, 50, 50);
            break;
        case Gun::BlueGun:
            fill(4, 5, 60, 60, 60);
            break;
        case Gun::Shotgun:
            fill(3, 4, 70, 70, 70);
            break;
        case Gun::VioletGun:
            fill(2, 3, 100, 130, 140);
            break;
        case Gun::Destroyer:
            fill(1, 2, 120, 160, 170);
            break;
        case Gun::TwinGuns:
            // The steps between these kinds are uneven (2, 3, 2, 1, 1, 2), which fill cannot
            // produce, so both arrays are written out.
            hp.kind = {0, 3, 5, 8, 10, 11, 12, 14};
            hp.boss = {0, 200, 250, 300};
            break;
        // Leaves every value at 0. Naming this case instead of using a default lets a compiler
        // that checks enum switches point out a newly added gun.
        case Gun::None:
            break;
    }
    return hp;
}

// The blue gun at level 3 gives 0.52, and at level 0 or 7 it gives 0.65.
float fireDelay(Gun gun, int upgradeLevel) {
    return weaponRow(gun).fireDelay[slotOf(upgradeLevel)];
}

// The two weapons outside the shared table are answered first; the saw uses no ammo and so has
// nothing to reload.
float reloadTime(Gun gun, int upgradeLevel) {
    if (gun == Gun::TwinGuns) return kTwinGunsReload;
    if (gun == Gun::Saw) return 0;
    return kReload[slotOf(upgradeLevel)];
}

// ---- Heroes -------------------------------------------------------------------------------------------

const std::array<HeroRow, 6> kHeroes = {{
    {Hero::Hero1, 1, 0, 0, "Commando_4.png", nullptr, 2.0f},
    {Hero::Hero5, 2, 6, 0, "Commando_3.png", "Commando_Back_W_3.png", 3.0f},
    {Hero::Hero3, 3, 8, 0, "Commando_5.png", "Commando_Back_W_5.png", 4.0f},
    {Hero::Hero4, 4, 10, 0, "Commando_1.png", "Commando_Back_W_1.png", 4.5f},
    {Hero::Hero2, 5, 12, 0, "Commando_2.png", "Commando_Back_W_2.png", 5.5f},
    {Hero::Mech, 6, 0, 4000, "Robot_6.png", "Robot_Back_W_6.png", 4.5f},
}};

// Card and hero numbers differ, so one must not be passed for the other: card 2 is Hero5 and card
// 5 is Hero2. An unknown card gives the first row, the hero that costs nothing.
const HeroRow& heroCard(int card) {
    for (const HeroRow& row : kHeroes)
        if (row.card == card) return row;
    return kHeroes[0];
}

// With the divisor of this row, Hero1 loses 17 / 2 = 8.5 percent per bite and Hero2 17 / 5.5,
// about 3.1 percent.
const HeroRow& heroRow(Hero hero) {
    for (const HeroRow& row : kHeroes)
        if (row.hero == hero) return row;
    return kHeroes[0];
}
