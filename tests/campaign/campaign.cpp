/*
 * Plays campaign levels through the player's touches and keeps a log for each level. An attempt
 * goes from the level map through the shop, the choice of gun and hero and the battle, then adds
 * the outcome to that level's log. The loadout step leaves its choices in hero_ and weapon_, which
 * the attempt reads to pick the fighting style, so it has to come first. Repeated tries and the
 * final report work from the same logs.
 */
#include "campaign/campaign.hpp"

#include <cstdio>

namespace {

// The wish list: a few upgrades of each gun before saving up for the next, the destroyer all the way, then
// what is left of the shop. {card, 0} buys the card; {card, n} brings it to upgrade level n.
std::vector<Wish> wishList() {
    std::vector<Wish> list;
    auto gun = [&](int card, int from, int to) {
        for (int level = from; level <= to; ++level) list.push_back({card, level});
    };
    // From 0 to 3 gives four wishes: buy the card, then levels 1, 2 and 3.
    gun(Campaign::kBlueGun, 0, 3);
    gun(Campaign::kShotgun, 0, 3);
    gun(Campaign::kVioletGun, 0, 3);
    gun(Campaign::kDestroyer, 0, 6);
    gun(Campaign::kPistol, 0, 6);
    gun(Campaign::kShotgun, 4, 6);
    gun(Campaign::kBlueGun, 4, 6);
    // Starts at 1 because shop() counts the saw as owned, so it needs no buying wish.
    gun(Campaign::kSaw, 1, 6);
    gun(Campaign::kVioletGun, 4, 6);
    return list;
}

}  // namespace

bool Campaign::start() {
    player_.toLevelMap();
    if (!player_.onLevelMap()) return false;
    return player_.catchFlyingObject();
}

// The caller's wishes go before the built-in list. Order is strict: the first purchase that fails
// ends the visit, so nothing later on the list uses up the money.
void Campaign::shop(const std::vector<Wish>& first) {
    std::vector<Wish> wishes = first;
    for (const Wish& w : wishList()) wishes.push_back(w);
    for (const Wish& w : wishes) {
        const bool bought = w.card == kSaw || player_.gunBought(w.card);
        if (w.level == 0) {
            if (bought) continue;
            if (!player_.buyGun(w.card)) return;  // save up for it
            continue;
        }
        // An upgrade wish for a gun not yet owned also ends the visit, so its {card, 0} has to
        // come earlier.
        if (!bought) return;
        // A gun at level 1 with a wish for 3 is upgraded twice; one already at 3 is left alone.
        while (player_.upgradeLevel(w.card) < w.level) {
            if (!player_.upgradeGun(w.card)) return;
        }
    }
}

// Buys hero cards even when a particular hero is wanted. It stops at the first that fails, keeping
// the stars for that card.
int Campaign::chosenHero(int wanted) {
    // Stars buy the hero cards in their order.
    for (int card = 2; card <= 5; ++card) {
        if (player_.heroBought(card)) continue;
        if (!player_.buyHero(card)) break;
    }
    if (wanted != kBest) return wanted;
    for (int card = 5; card >= 2; --card)
        if (player_.heroBought(card)) return card;
    return 1;
}

bool Campaign::chooseWeapon(int gun) {
    if (gun == kBest) {
        gun = kSaw;
        // Relies on the gun constants rising from pistol to destroyer, the highest owned being
        // taken as best; with none owned the saw stays.
        for (int card = kDestroyer; card >= kPistol; --card) {
            if (player_.gunBought(card)) {
                gun = card;
                break;
            }
        }
    }
    if (gun != kSaw && !player_.gunBought(gun)) return false;
    player_.chooseGun(gun);
    weapon_ = gun;
    return true;
}

bool Campaign::loadout(int level, Loadout want) {
    switch (player_.pickLevel(level)) {
        case CampaignPlayer::Opened::Shop:
            break;
        case CampaignPlayer::Opened::Quests:
            player_.closeQuests();
            return false;
        case CampaignPlayer::Opened::Locked:
            player_.tapPicture("DU_BT_Ok.png");
            return false;
        case CampaignPlayer::Opened::Nothing:
            return false;
    }
    // The mech hero is saved up for: it is bought before anything else on the list.
    if (want.hero == kRobot && !player_.heroBought(kRobot) && !player_.buyHero(kRobot)) {
        player_.closeShop();
        return false;
    }
    if (want.shops) shop(want.wishes);
    if (!chooseWeapon(want.gun)) {
        player_.closeShop();
        return false;
    }
    hero_ = chosenHero(want.hero);
    if (hero_ == kRobot && !player_.heroBought(kRobot) && !player_.buyHero(kRobot)) {
        player_.closeShop();
        return false;
    }
    player_.chooseHero(hero_);
    player_.play();
    return true;
}

// False means lost, out of time or never begun. Only a fight that began counts as an attempt, and
// one that ran out of time adds no seconds.
bool Campaign::attempt(int level, Loadout want) {
    if (!player_.onLevelMap()) player_.toLevelMap();
    if (!loadout(level, want)) return false;
    BattleBot::Weapon weapon = hero_ == kRobot   ? BattleBot::Weapon::TwinGuns
                               : weapon_ == kSaw ? BattleBot::Weapon::Saw
                                                 : BattleBot::Weapon::Gun;
    auto result = player_.fight(weapon);
    LevelLog& log = logs_[level];
    ++log.attempts;
    if (!result) return false;
    log.seconds += result->seconds;
    if (result->won) {
        // The old count is tested, so only the first win sets this time. A 90 s loss and then a 60
        // s win log 60 here and 150 in seconds.
        if (log.wins++ == 0) log.firstWinSeconds = result->seconds;
        log.bestStars = std::max(log.bestStars, result->stars);
    }
    return result->won;
}

// With 3 tries, up to six fights: each loss may be followed by one on the level before, whose
// result is ignored.
bool Campaign::win(int level, Loadout want, int tries) {
    for (int i = 0; i < tries; ++i) {
        if (attempt(level, want)) return true;
        // Lost: earn more on the level before, which pays better than a defeat, then try again.
        if (level > 1 && logs_[level - 1].wins > 0) attempt(level - 1);
    }
    return false;
}

bool Campaign::threeStars(int level, Loadout want, int tries) {
    for (int i = 0; i < tries && logs_[level].bestStars < 3; ++i) attempt(level, want);
    return logs_[level].bestStars == 3;
}

int Campaign::questsDone() {
    if (!player_.onLevelMap()) player_.toLevelMap();
    player_.tapPicture("BT_Quests-ipad.png");
    player_.hands().seconds(0.5);
    auto done = player_.questsDone();
    player_.closeQuests();
    return done.value_or(-1);
}

// Pages count from 1, so page 3 takes two taps on Next.
bool Campaign::questDone(const std::string& doneIcon, int page) {
    if (!player_.onLevelMap()) player_.toLevelMap();
    player_.tapPicture("BT_Quests-ipad.png");
    player_.hands().seconds(0.5);
    for (int p = 1; p < page; ++p) {
        player_.tapPicture("BT_Next-ipad.png");
        player_.hands().seconds(0.2);
    }
    const bool done = player_.look().shows(doneIcon);
    player_.closeQuests();
    return done;
}

CampaignPlayer::Balance Campaign::shopBalance() {
    if (!player_.onLevelMap()) player_.toLevelMap();
    player_.tapPicture("BT_Shop-ipad.png");
    player_.waitFor("BG_A_Shop-ipad.png", 2);
    player_.hands().seconds(0.3);
    CampaignPlayer::Balance b = player_.balance();
    player_.closeShop();
    return b;
}

// The logs are kept, so the report covers the play before and after a restart.
void Campaign::restart() {
    h_.restart();
    player_.toLevelMap();
}

std::string Campaign::report() const {
    std::string out = "level  attempts  wins  stars  first win (game s)  all attempts (game s)\n";
    char line[128];
    for (int level = 1; level <= 15; ++level) {
        const LevelLog& l = logs_[level];
        // The column widths match the header above; change both together.
        std::snprintf(line, sizeof line, "%5d  %8d  %4d  %5d  %18.1f  %21.1f\n", level, l.attempts, l.wins,
                      l.bestStars, l.firstWinSeconds, l.seconds);
        out += line;
    }
    return out;
}
