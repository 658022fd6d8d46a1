// The whole game, completed from a fresh save by touches alone.

#include <gtest/gtest.h>

#include <cstdio>

#include "campaign/campaign_player.hpp"

TEST(Campaign, Experiment) {
    Harness h;
    CampaignPlayer p(h);
    p.toLevelMap();
    ASSERT_TRUE(p.onLevelMap());
    EXPECT_TRUE(p.catchFlyingObject());
    for (int round = 0; round < 30; ++round) {
        ASSERT_EQ(p.pickLevel(1), CampaignPlayer::Opened::Shop);
        auto b = p.balance();
        std::printf("balance %d coins %d stars\n", b.coins, b.stars);
        static int gun = 1;
        if (gun == 1 && p.buyGun(3)) gun = 3;
        if (gun == 1) while (p.upgradeGun(1)) std::printf("upgraded saw\n");
        if (gun != 1) { p.chooseGun(gun); while (p.upgradeGun(gun)) std::printf("upgraded %d\n", gun); }
        p.play();
        auto r = p.fight(gun == 1 ? BattleBot::Weapon::Saw : BattleBot::Weapon::Gun);
        ASSERT_TRUE(r);
        std::printf("won %d stars %d in %.1f s, coins %d\n", r->won, r->stars, r->seconds, h.store().getInt("cm.idc.cinvnre"));
    }
}
