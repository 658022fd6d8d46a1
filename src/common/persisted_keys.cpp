/*
 * Writes groups of default values into the key-value store. The shop defaults are shared by the
 * first launch and the full progress reset, which adds the quest, level and counter keys.
 */
#include "common/persisted_keys.hpp"

#include "common/tables.hpp"
#include "save/store.hpp"

void writeShopDefaults(eng::Store& store) {
    // Purchases start at card 2 because the key arrays hold null for card 1.
    for (int card = 2; card <= 6; ++card) store.setBool(key::GunPurchase[card], false);
    for (int card = 2; card <= 6; ++card) store.setBool(key::CommandoPurchase[card], false);
    for (int card = 1; card <= 6; ++card) store.setFloat(key::ProgressGun[card], 0.0f);
    for (int card = 1; card <= 6; ++card) store.setInt(key::GunPower[card], 0);
    for (int card = 1; card <= 6; ++card) store.setString(key::TextGun[card], "");
    store.setInt(key::StarValue, 0);
}

void writeProgressReset(eng::Store& store) {
    writeShopDefaults(store);
    store.setInt(key::ZombieKill, 0);
    for (const QuestRow& quest : kQuests) store.setBool(quest.key, false);
    store.setInt(key::SpentDoller, 0);
    store.setInt(key::CountQuest, 0);
    store.setInt(key::MechCount, 0);
    for (int level = 1; level <= 14; ++level) store.setBool(key::CompleteLevel[level], false);
    store.setInt(key::ComboCount, 0);
    store.setInt(key::ShotGunCount, 0);
    store.setInt(key::DestroyerCount, 0);
}

void writeFirstRunDefaults() {
    eng::Store& store = eng::Store::get();

    // An unwritten marker reads 0, so this runs on a fresh store; without it SoundOn would read
    // false.
    if (store.getInt(key::IsFirstAttttttt) == 0) {
        store.setInt(key::IsFirstAttttttt, 1);
        store.setBool(key::SoundOn, true);
    }

    if (!store.getBool(key::isCoinValue)) {
        store.setInt(key::Coins, 0);
        store.setBool(key::isCoinValue, true);
    }

    // Without this guard every launch would wipe the player's purchases, upgrades and spendable
    // stars.
    if (!store.getBool(key::isFirstTime)) {
        store.setBool(key::isFirstTime, true);
        writeShopDefaults(store);
        store.setInt(key::ZombieKillTotal, 0);
    }
}
