// The game played from a fresh save by touches alone, by a player who looks at the screen: it earns coins,
// shops, does the quests behind the three gates of the level map and wins the levels, with a restart of the
// game on the way. Every picture, font and sound the game asks for must exist.

#include <gtest/gtest.h>

#include <cstdio>

#include "campaign/campaign.hpp"

namespace {

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// From a fresh save to the first boss beaten, by touches alone: coins earned by losing and winning, guns
// bought and upgraded, Levels 1 to 5 won; then the game is quit and started again on the same save and the
// progress is found.
void playTheFirstFiveLevels(Campaign& c) {
    ASSERT_TRUE(c.start()) << "the flying object on the level map could not be caught";
    for (int level = 1; level <= 5; ++level)
        ASSERT_TRUE(c.win(level)) << "level " << level << " was not won\n" << c.report();

    const CampaignPlayer::Balance before = c.shopBalance();
    const auto stars = c.player().mapStarTotal();
    c.restart();
    const CampaignPlayer::Balance after = c.shopBalance();
    EXPECT_GT(before.coins, 0);
    EXPECT_EQ(after.coins, before.coins);
    EXPECT_EQ(after.stars, before.stars);
    ASSERT_TRUE(stars.has_value());
    EXPECT_EQ(c.player().mapStarTotal(), stars);
    EXPECT_EQ(c.player().pickLevel(5), CampaignPlayer::Opened::Shop) << "level 5 is no longer open";
    c.player().closeShop();
}

}  // namespace

TEST(Campaign, TheFirstFiveLevelsFromAFreshSaveAndARestart) {
    Harness h({.seed = 2024});
    Campaign c(h);
    playTheFirstFiveLevels(c);
    if (HasFatalFailure()) return;
    std::printf("%s", c.report().c_str());
    EXPECT_EQ(joined(h.missingAssets()), "");
}

// The whole game: the three gates of the level map, every level won and every quest done.
TEST(Campaign, TheWholeGameFromAFreshSave) {
    Harness h({.seed = 2024});
    Campaign c(h);
    playTheFirstFiveLevels(c);
    if (HasFatalFailure()) return;

    // The gate of level 6: the flying object, the "Butcher" (level 4 won with the saw), more than 11 stars
    // and 1000 coins spent. Until then its board opens the quest popup.
    EXPECT_EQ(c.player().pickLevel(6), CampaignPlayer::Opened::Quests);
    c.player().closeQuests();
    for (int level = 1; level <= 4; ++level) c.threeStars(level);
    ASSERT_GT(c.player().mapStarTotal().value_or(0), 11) << c.report();
    const std::vector<Wish> saw = {{Campaign::kSaw, 1}, {Campaign::kSaw, 2}, {Campaign::kSaw, 3},
                                   {Campaign::kSaw, 4}, {Campaign::kSaw, 5}, {Campaign::kSaw, 6}};
    ASSERT_TRUE(c.win(4, {.gun = Campaign::kSaw, .hero = 2, .wishes = saw}, 200))
        << "level 4 was not won with the saw\n"
        << c.report();
    for (int level = 6; level <= 10; ++level)
        ASSERT_TRUE(c.win(level)) << "level " << level << " was not won\n" << c.report();

    // The gate of level 11: "Gunner" (level 10 won), 50 kills, a combo count above 19, 600 kills with the
    // mech hero and level 6 won with the pistol.
    EXPECT_EQ(c.player().pickLevel(11), CampaignPlayer::Opened::Quests);
    c.player().closeQuests();
    const std::vector<Wish> pistol = {{Campaign::kPistol, 0}, {Campaign::kPistol, 1}, {Campaign::kPistol, 2},
                                      {Campaign::kPistol, 3}, {Campaign::kPistol, 4}, {Campaign::kPistol, 5},
                                      {Campaign::kPistol, 6}};
    ASSERT_TRUE(c.win(6, {.gun = Campaign::kPistol, .wishes = pistol}))
        << "level 6 was not won with the pistol\n"
        << c.report();
    // The mech costs 4000 coins: levels are played without shopping until it can be bought.
    for (int run = 0; run < 30 && !c.questDone("1_Robot_Color_iCon.png", 2); ++run) {
        if (!c.attempt(8 + run % 2, {.hero = Campaign::kRobot})) c.attempt(9, {.shops = false});
    }
    ASSERT_TRUE(c.questDone("1_Robot_Color_iCon.png", 2)) << "the mech hero did not kill 600\n" << c.report();
    for (int level = 11; level <= 14; ++level)
        ASSERT_TRUE(c.win(level)) << "level " << level << " was not won\n" << c.report();

    // The gate of level 15: 200 kills with the shotgun and 500 with the destroyer, more than 35 stars, level
    // 5 won with hero 2 (the fifth hero card: "Maddoctor") and levels 1 to 5 with hero 3 (the third card).
    EXPECT_EQ(c.player().pickLevel(15), CampaignPlayer::Opened::Quests);
    c.player().closeQuests();
    for (int run = 0; run < 6 && !c.questDone("18_Red_Gun_Color_iCon.png", 3); ++run)
        c.attempt(13, {.gun = Campaign::kShotgun});
    ASSERT_TRUE(c.questDone("18_Red_Gun_Color_iCon.png", 3)) << "200 kills with the shotgun\n" << c.report();
    for (int run = 0; run < 6 && !c.questDone("14_Green_Gun_Color_iCon.png", 3); ++run)
        c.attempt(8, {.gun = Campaign::kDestroyer});
    ASSERT_TRUE(c.questDone("14_Green_Gun_Color_iCon.png", 3)) << "500 kills with the destroyer\n"
                                                               << c.report();
    // More than 35 stars ("Perfect"): levels played again until nearly all of them have three.
    for (int level = 1; level <= 14; ++level) c.threeStars(level, {}, 10);
    ASSERT_GT(c.player().mapStarTotal().value_or(0), 35) << c.report();
    ASSERT_TRUE(c.win(5, {.hero = 5})) << "level 5 with the fifth hero card\n" << c.report();
    for (int level = 1; level <= 5; ++level)
        ASSERT_TRUE(c.win(level, {.hero = 3})) << "level " << level << " with the third hero card\n"
                                               << c.report();
    // The boss of level 15 shields the zombies behind it and walks onto the hero: the destroyer, in the
    // hands of the toughest hero, wins it now and then.
    ASSERT_TRUE(c.win(15)) << "level 15 was not won\n" << c.report();

    // What is left: every gun at its sixth upgrade, and 100 kills long since.
    for (int run = 0; run < 80 && !c.questDone("16_Money_Color_iCon.png", 2); ++run) c.attempt(14);
    EXPECT_EQ(c.questsDone(), 18) << c.report();
    std::printf("%s", c.report().c_str());
    std::printf("game time %.0f s, %d touches\n", c.player().hands().secondsPlayed(),
                c.player().hands().presses());
    EXPECT_EQ(joined(h.missingAssets()), "");
}
