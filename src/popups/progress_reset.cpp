#include "popups/progress_reset.hpp"

#include "common/persisted_keys.hpp"
#include "common/star_database.hpp"
#include "common/tables.hpp"
#include "engine/store.hpp"

bool resetAllProgress() {
    eng::Store& store = eng::Store::get();
    // The stars are cleared only where the rest of the reset can be saved too: a copy of the game that
    // cannot save would otherwise empty the star file under progress that it leaves as it was.
    if (!store.commitNow() || !StarDatabase::clearAllStars()) return false;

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
    return true;
}
