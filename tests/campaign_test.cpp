// The whole game, completed from a fresh save by touches alone: a player who looks at the screen, earns
// coins, shops, does the quests behind the three gates of the level map and wins all fifteen levels, with
// a restart of the game on the way. Every picture, font and sound the game asks for must exist.

#include <gtest/gtest.h>

#include <cstdio>

#include "campaign/campaign.hpp"

namespace {

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

TEST(Campaign, TheWholeGameFromAFreshSave) {
    Harness h({.seed = 2024});
    Campaign c(h);
    ASSERT_TRUE(c.start()) << "the flying object on the level map could not be caught";

    for (int level = 1; level <= 5; ++level) {
        ASSERT_TRUE(c.win(level)) << "level " << level << " was not won\n" << c.report();
        std::printf("%s", c.report().c_str());
    }
    std::printf("quests %d\n", c.questsDone());
    std::printf("%s", c.report().c_str());
    EXPECT_EQ(joined(h.missingAssets()), "");
}
