#pragma once

// The shop's own facts: where every card stands and what its upgrade steps cost. What a card chooses, its
// purchase price and its pictures are the weapon and hero tables' (common/tables.hpp); the keys that carry
// a card's state are indexed by its card number (common/persisted_keys.hpp).

#include <array>

#include "common/tables.hpp"
#include "engine/geometry.hpp"

namespace shop {

inline constexpr const char* kFont = "LobsterTwo-Bold.otf";
inline constexpr float kFontSize = 28;
inline constexpr float kRobotPriceFontSize = 24;

inline constexpr int kGunCards = 6;
inline constexpr int kHeroCards = 5;  // the robot card comes after them

// Gun grid, cards 1 to 6 (index 0 unused): two rows of three. Design points.
struct GunCardPlaces {
    eng::Vec2 picture, board, buy, coinPrice, upgrade, bar;
};
inline constexpr std::array<GunCardPlaces, 7> kGunCardPlaces = {{
    {},
    {{405, 545}, {405, 557}, {}, {}, {335, 509}, {420, 510}},  // the saw has no buy button
    {{620, 545}, {620, 557}, {570, 508}, {660, 508}, {550, 509}, {635, 510}},
    {{835, 545}, {835, 557}, {785, 508}, {875, 508}, {765, 509}, {850, 510}},
    {{405, 390}, {405, 402}, {355, 353}, {445, 353}, {335, 354}, {420, 353}},
    {{620, 390}, {620, 402}, {570, 353}, {660, 353}, {550, 354}, {635, 353}},
    {{835, 390}, {835, 402}, {785, 353}, {875, 353}, {765, 354}, {850, 353}},
}};
// The price label on its board, in the board picture's own coordinates.
inline constexpr eng::Vec2 kBoardLabel{102, 147};

// Coins of upgrade steps 1 to 6 of each gun card (index 0 unused). Step k takes the level from k-1 to k.
inline constexpr std::array<std::array<int, kUpgradeLevels>, 7> kUpgradePrice = {{
    {},
    {200, 300, 400, 600, 800, 1000},       // saw
    {400, 600, 800, 1000, 1200, 1600},     // pistol
    {600, 800, 1000, 1400, 1800, 2400},    // blue gun
    {1000, 1400, 1800, 2400, 3000, 4000},  // shotgun
    {1400, 1600, 2000, 2800, 3600, 5000},  // violet gun
    {1800, 2400, 3000, 3600, 4400, 5600},  // destroyer
}};

// What an upgrade step adds to "SpentDoller": the saw counts its own small amounts, the pistol, blue gun
// and shotgun their prices, the violet gun and the destroyer nothing.
inline constexpr std::array<int, kUpgradeLevels> kSawUpgradeCounted = {25, 50, 100, 150, 200, 300};
inline int upgradeCounted(int card, int step) {
    if (card == 1) return kSawUpgradeCounted[step - 1];
    if (card <= 4) return kUpgradePrice[card][step - 1];
    return 0;
}

// Each step fills the upgrade bar by this much, except step 5, which adds 16.0 (six steps end at 99.3 %).
inline constexpr double kBarStep = 16.66;
inline constexpr double kBarStepFive = 16.0;

// Hero row: cards 1 to 5 and the robot card (6), three at a time on two pages. Cards 2 and 3 stand on page
// 0; cards 4, 5 and the robot card on page 1, where without the robot card (levels up to 7 and the map's
// own Shop button) cards 4 and 5 stand centred. `done` is where the buy button goes once the card is
// bought. Design points.
struct HeroCardPlaces {
    eng::Vec2 picture, buy, price, icon, done;
};
inline constexpr eng::Vec2 kHeroOneDone{290, 84};
inline constexpr std::array<HeroCardPlaces, 7> kHeroPlacesWithRobot = {{
    {},
    {{285, 180}, {}, {}, {}, kHeroOneDone},
    {{515, 180}, {480, 84}, {550, 84}, {578, 84}, {515, 84}},
    {{740, 180}, {705, 84}, {775, 84}, {803, 84}, {740, 84}},
    {{285, 180}, {255, 84}, {320, 84}, {348, 84}, {290, 84}},
    {{515, 180}, {480, 84}, {550, 84}, {578, 84}, {515, 84}},
    {{740, 180}, {695, 84}, {775, 84}, {}, {744, 84}},  // priced in coins: no star icon
}};
inline constexpr std::array<HeroCardPlaces, 7> kHeroPlacesWithoutRobot = {{
    kHeroPlacesWithRobot[0],
    kHeroPlacesWithRobot[1],
    kHeroPlacesWithRobot[2],
    kHeroPlacesWithRobot[3],
    {{370, 180}, {335, 84}, {405, 84}, {433, 84}, {370, 84}},
    {{660, 180}, {625, 84}, {705, 84}, {733, 84}, {660, 84}},
    {},  // the robot card is not placed
}};
inline constexpr float kStarIconScale = 0.3f;

// The robot card (the mech hero) is offered from level 8 on.
inline constexpr int kFirstMechLevel = 8;

}  // namespace shop
