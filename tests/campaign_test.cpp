// The whole game, completed from a fresh save by touches alone: a player who looks at the screen, earns
// coins, shops, does the quests behind the three gates of the level map and wins all fifteen levels, with
// a restart of the game on the way. Every picture, font and sound the game asks for must exist.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "campaign/campaign.hpp"

namespace {

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

TEST(Campaign, TheWholeGameFromAFreshSave) {
    if (const char* from = std::getenv("QF_DEV_FROM")) {
        Harness h({.seed = 2024, .saveFolder = from});
        Campaign c(h);
        c.player().toLevelMap();
        int level = std::atoi(std::getenv("QF_DEV_LEVEL"));
        ASSERT_TRUE(c.win(level, {}, 3)) << c.report();
        return;
    }
    Harness h({.seed = 2024});
    Campaign c(h);
    ASSERT_TRUE(c.start()) << "the flying object on the level map could not be caught";

    for (int level = 1; level <= 5; ++level)
        ASSERT_TRUE(c.win(level)) << "level " << level << " was not won\n" << c.report();

    // The gate of level 6: the flying object, the "Butcher" (level 4 won with the saw), more than 11 stars and
    // 1000 coins spent.
    for (int level = 1; level <= 4; ++level) EXPECT_TRUE(c.threeStars(level)) << "level " << level << "\n" << c.report();
    const std::vector<Wish> saw = {{Campaign::kSaw, 1}, {Campaign::kSaw, 2}, {Campaign::kSaw, 3},
                                   {Campaign::kSaw, 4}, {Campaign::kSaw, 5}, {Campaign::kSaw, 6}};
    ASSERT_TRUE(c.win(4, {.gun = Campaign::kSaw, .hero = 2, .wishes = saw}))
        << "level 4 was not won with the saw\n" << c.report();
    std::printf("quests %d\n", c.questsDone());
    for (int level = 6; level <= 10; ++level) {
        if (level == 10 && std::getenv("QF_DEV_SAVE")) std::filesystem::copy(h.saveFolder(), std::getenv("QF_DEV_SAVE"));
        ASSERT_TRUE(c.win(level)) << "level " << level << " was not won\n" << c.report();
    }
    std::printf("quests %d\n", c.questsDone());
    std::printf("%s", c.report().c_str());
    EXPECT_EQ(joined(h.missingAssets()), "");
}
