/*
 * Builds the plan of twelve waves from three wave shapes and hands it to BattleLayer through the
 * constructor.
 */
#include "levels/level02/level02.hpp"

namespace {

using enum ZombieKind;

const Wave kBasic{.spawns = {every(2.0s, Basic)}, .length = 10.5s};
const Wave kOneThrower{.spawns = {once(2.0s, BallThrower)}, .length = 4.5s};
// Throwers come at 2.5, 5.0 and 7.5 s; the length must stay short of a fourth at 10 s, or the star
// counts no longer fit.
const Wave kThreeThrowers{.spawns = {every(2.5s, BallThrower)}, .length = 8.0s};

// Works on a copy, so kBasic can be used six times with pauses of 1.0, 2.5 or 5.0 s.
Wave pausing(Wave wave, Seconds pause) {
    wave.pause = pause;
    return wave;
}

// The first ball throwers: 30 basic zombies and 12 throwers in twelve waves.
const LevelPlan kLevel2{
    .number = 2,
    .stars = {.three = 41, .two = 39},
    .waves =
        {
            pausing(kBasic, 5.0s),
            pausing(kOneThrower, 1.0s),  //
            pausing(kBasic, 2.5s),
            pausing(kThreeThrowers, 5.0s),  //
            pausing(kBasic, 1.0s),
            pausing(kOneThrower, 2.5s),  //
            pausing(kBasic, 5.0s),
            pausing(kThreeThrowers, 5.0s),  //
            pausing(kBasic, 1.0s),
            pausing(kOneThrower, 2.5s),  //
            pausing(kBasic, 5.0s),
            kThreeThrowers,
        },
    .zRules = {{.kind = Basic, .walk = {{170, 8}, {275, 7}, {380, 6}, {485, 5}, {590, 4}}}},
};

}  // namespace

Level2::Level2() : BattleLayer(kLevel2) {}
