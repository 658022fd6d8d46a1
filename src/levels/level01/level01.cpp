#include "levels/level01/level01.hpp"

namespace {

using enum ZombieKind;

const Wave kBasicWave{.spawns = {every(2.0s, Basic)}, .length = 10.5s, .pause = 5.0s};

// The first level: six alike waves of basic zombies, 30 in all, and the welcome popup.
const LevelPlan kLevel1{
    .number = 1,
    .stars = {.three = 29, .two = 27},
    .waves = {kBasicWave, kBasicWave, kBasicWave, kBasicWave, kBasicWave, kBasicWave},
    .defeatAtHealth = 0,
    .welcomePopup = true,
    .pollResumesGameLoop = true,
    // Walking and released alike one step behind the spawn z; a bite from above keeps the lane z.
    .zRules = {{.kind = Basic,
                .walk = {{170, 8}, {275, 7}, {380, 6}, {485, 5}, {590, 4}},
                .release = {{170, 8}, {275, 7}, {380, 6}, {485, 5}, {590, 4}},
                .biteBehindIsLane = true}},
    // Hero 1 with the saw takes bites like hero 2.
    .sawDivisors = {{.hero = Hero::Hero1, .divisor = 5.5f}},
    .heroTipsOverWhenKilled = true,
};

}  // namespace

Level1::Level1() : BattleLayer(kLevel1) {}
