#include "levels/level06/level06.hpp"

namespace {

using enum ZombieKind;

const Wave kOneShooter{.spawns = {once(3.0s, Shooter)}, .length = 3.5s};
const Wave kSevenBasic{.spawns = {every(2.0s, Basic)}, .length = 14.5s};
const Wave kBombers{.spawns = {every(3.0s, Bomber)}, .length = 9.5s};
const Wave kBasicAndEarlyShooter{.spawns = {every(2.0s, Basic), once(2.0s, Shooter)}, .length = 14.5s};
const Wave kRunners{.spawns = {every(3.0s, Runner)}, .length = 9.5s};
const Wave kBasicAndLateShooter{.spawns = {every(2.0s, Basic), once(5.0s, Shooter)}, .length = 10.5s};

Wave pausing(Wave wave, Seconds pause) {
    wave.pause = pause;
    return wave;
}

// The first shooters: six waves sent three times, with pauses that differ from block to block; 57 basic
// zombies, 9 runners, 9 shooters and 9 bombers, 84 in all. Won with the pistol it pays "Pistol".
const LevelPlan kLevel6{
    .number = 6,
    .scenery = Scenery::Yard,
    .stars = {.three = 83, .two = 81},
    .waves =
        {
            pausing(kOneShooter, 1.0s),
            pausing(kSevenBasic, 4.0s),
            pausing(kBombers, 1.0s),
            pausing(kBasicAndEarlyShooter, 2.5s),
            pausing(kRunners, 2.5s),
            pausing(kBasicAndLateShooter, 1.0s),  //
            pausing(kOneShooter, 4.0s),
            pausing(kSevenBasic, 1.0s),
            pausing(kBombers, 2.5s),
            pausing(kBasicAndEarlyShooter, 2.5s),
            pausing(kRunners, 2.5s),
            pausing(kBasicAndLateShooter, 1.0s),  //
            pausing(kOneShooter, 4.0s),
            pausing(kSevenBasic, 1.0s),
            pausing(kBombers, 2.5s),
            pausing(kBasicAndEarlyShooter, 2.5s),
            pausing(kRunners, 2.5s),
            kBasicAndLateShooter,
        },
    // The saw cuts the shooters after the bombers, bullets hit them before.
    .sawOrder = {Basic, BallThrower, Runner, Bomber, Shooter},
    .bulletOrder = {Basic, BallThrower, Runner, Shooter, Bomber},
    .attackOrder = {Basic, Shooter, AttackList::ZombieBullets, Runner, Bomber},
    .zRules = {{.kind = Shooter, .spawn = {{500, 5}, {400, 6}, {300, 8}}},
               {.kind = Runner, .release = {{200, 9}, {400, 8}, {600, 7}}, .releaseLanesUnscaled = true}},
    // The pistol fully upgraded fires every 0.1 s here.
    .fireDelays = {{.gun = Gun::Pistol, .byUpgrade = {0.7f, 0.65f, 0.6f, 0.55f, 0.5f, 0.45f, 0.1f}}},
    .quests = {{.quest = Quest::Pistol, .withGun = Gun::Pistol}},
};

}  // namespace

Level6::Level6() : BattleLayer(kLevel6) {}
