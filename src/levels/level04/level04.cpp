/*
 * Lays out twelve waves from three shapes, adds the rules peculiar to this level, and gives the
 * plan to BattleLayer on construction.
 */
#include "levels/level04/level04.hpp"

namespace {

using enum ZombieKind;

// Bombers at 4, 8 and 12 s, so three uses give the nine of the level.
const Wave kBombers{.spawns = {every(4.0s, Bomber)}, .length = 12.5s};
// Seven basic zombies, the last at 14 s, and a thrower that arrives with the first; six uses give
// all 42 basic zombies but only half of the throwers.
const Wave kBasicAndThrower{.spawns = {every(2.0s, Basic), once(2.0s, BallThrower)}, .length = 14.5s};
// The other six throwers come from here, at 3 and 6 s in three uses.
const Wave kThrowersAndRunner{.spawns = {every(3.0s, BallThrower), once(2.0s, Runner)}, .length = 6.5s};

// Changes only its own copy, which lets kBasicAndThrower pause 1.0 s once and 2.5 s later.
Wave pausing(Wave wave, Seconds pause) {
    wave.pause = pause;
    return wave;
}

// The first bombers: 42 basic zombies, 12 throwers, 3 runners and 9 bombers in twelve waves; won with
// the saw it pays "Butcher".
const LevelPlan kLevel4{
    .number = 4,
    .stars = {.three = 65, .two = 63},
    .waves =
        {
            pausing(kBombers, 4.0s),
            pausing(kBasicAndThrower, 1.0s),
            pausing(kBasicAndThrower, 2.5s),
            pausing(kThrowersAndRunner, 4.0s),  //
            pausing(kBombers, 1.0s),
            pausing(kBasicAndThrower, 2.5s),
            pausing(kBasicAndThrower, 2.5s),
            pausing(kThrowersAndRunner, 4.0s),  //
            pausing(kBombers, 1.0s),
            pausing(kBasicAndThrower, 2.5s),
            pausing(kBasicAndThrower, 2.5s),
            kThrowersAndRunner,
        },
    .zRules = {{.kind = Basic, .walk = {{170, 8}, {275, 7}, {380, 6}, {485, 5}, {590, 4}}},
               {.kind = Runner, .release = {{200, 9}, {400, 8}, {600, 7}}, .biteBehind = 9}},
    // Hero 5 with the saw hardly feels a bite here.
    .sawDivisors = {{.hero = Hero::Hero5, .divisor = 18.0f}},
    .heroPartsLeadByOneStep = true,
    .quests = {{.quest = Quest::Butcher, .withGun = Gun::Saw}},
};

}  // namespace

Level4::Level4() : BattleLayer(kLevel4) {}
