/*
 * Strings four wave shapes, repeated three times with differing pauses, into the plan that the
 * constructor hands to BattleLayer.
 */
#include "levels/level03/level03.hpp"

namespace {

using enum ZombieKind;

const Wave kRunner{.spawns = {once(2.0s, Runner)}, .length = 3.0s};
// The first zombie comes after one full interval, at 2 s, and the eighth at 16 s; a length below
// that would lose one in each of three uses.
const Wave kEightBasic{.spawns = {every(2.0s, Basic)}, .length = 16.5s};
const Wave kBasicAndThrower{.spawns = {every(2.0s, Basic), once(2.0s, BallThrower)}, .length = 10.5s};
// The two timers run side by side: runner at 2 s, throwers at 3 and 6 s.
const Wave kThrowersAndRunner{.spawns = {every(3.0s, BallThrower), once(2.0s, Runner)}, .length = 6.5s};

// The wave comes in by value, so the shared constants keep their own pause.
Wave pausing(Wave wave, Seconds pause) {
    wave.pause = pause;
    return wave;
}

// The first runners: 39 basic zombies, 9 throwers and 6 runners in twelve waves.
const LevelPlan kLevel3{
    .number = 3,
    .stars = {.three = 53, .two = 51},
    .waves =
        {
            pausing(kRunner, 4.0s),
            pausing(kEightBasic, 5.0s),
            pausing(kBasicAndThrower, 2.5s),
            pausing(kThrowersAndRunner, 4.0s),  //
            pausing(kRunner, 5.0s),
            pausing(kEightBasic, 2.5s),
            pausing(kBasicAndThrower, 2.5s),
            pausing(kThrowersAndRunner, 4.0s),  //
            pausing(kRunner, 5.0s),
            pausing(kEightBasic, 2.5s),
            pausing(kBasicAndThrower, 2.5s),
            kThrowersAndRunner,
        },
    .zRules = {{.kind = Basic, .walk = {{170, 8}, {275, 7}, {380, 6}, {485, 5}, {590, 4}}},
               {.kind = Runner, .release = {{200, 9}, {400, 8}, {600, 7}}, .biteBehind = 9}},
};

}  // namespace

Level3::Level3() : BattleLayer(kLevel3) {}
