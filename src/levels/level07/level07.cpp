#include "levels/level07/level07.hpp"

namespace {

using enum ZombieKind;

const Wave kWalker{.spawns = {once(2.0s, Walker)}, .length = 2.5s};
const Wave kEightBasic{.spawns = {every(2.0s, Basic)}, .length = 16.5s};
const Wave kShootersAndRunner{.spawns = {every(2.0s, Shooter), once(3.0s, Runner)}, .length = 4.5s};
const Wave kBombers{.spawns = {every(2.5s, Bomber)}, .length = 20.5s};
const Wave kWalkerAndShooter{.spawns = {once(1.0s, Walker), once(4.0s, Shooter)}, .length = 4.5s};
const Wave kFourBasic{.spawns = {every(2.0s, Basic)}, .length = 8.5s};
const Wave kTwoShooters{.spawns = {every(3.0s, Shooter)}, .length = 6.5s};
const Wave kTwoRunners{.spawns = {every(3.0s, Runner)}, .length = 6.5s};

Wave pausing(Wave wave, Seconds pause) {
    wave.pause = pause;
    return wave;
}

// The first walkers, which only walk and cost health only by escaping: ten waves sent three times, with
// pauses that differ between the first block and the later two; 120 zombies.
const LevelPlan kLevel7{
    .number = 7,
    .scenery = Scenery::Yard,
    .stars = {.three = 119, .two = 115},
    .waves =
        {
            pausing(kWalker, 1.0s),
            pausing(kEightBasic, 1.0s),
            pausing(kShootersAndRunner, 2.5s),
            pausing(kBombers, 1.0s),
            pausing(kWalkerAndShooter, 1.0s),
            pausing(kWalkerAndShooter, 3.0s),
            pausing(kFourBasic, 1.0s),
            pausing(kTwoShooters, 1.0s),
            pausing(kTwoRunners, 1.0s),
            pausing(kBombers, 1.0s),  //
            pausing(kWalker, 1.0s),
            pausing(kEightBasic, 2.5s),
            pausing(kShootersAndRunner, 1.0s),
            pausing(kBombers, 1.0s),
            pausing(kWalkerAndShooter, 3.0s),
            pausing(kWalkerAndShooter, 1.0s),
            pausing(kFourBasic, 1.0s),
            pausing(kTwoShooters, 1.0s),
            pausing(kTwoRunners, 1.0s),
            pausing(kBombers, 1.0s),  //
            pausing(kWalker, 1.0s),
            pausing(kEightBasic, 2.5s),
            pausing(kShootersAndRunner, 1.0s),
            pausing(kBombers, 1.0s),
            pausing(kWalkerAndShooter, 3.0s),
            pausing(kWalkerAndShooter, 1.0s),
            pausing(kFourBasic, 1.0s),
            pausing(kTwoShooters, 1.0s),
            pausing(kTwoRunners, 1.0s),
            kBombers,
        },
    .sawOrder = {Basic, BallThrower, Runner, Bomber, Shooter, Walker},
    .bulletOrder = {Basic, BallThrower, Runner, Shooter, Walker, Bomber},
    .attackOrder = {Basic, Shooter, AttackList::ZombieBullets, Runner, Walker, Bomber},
    // A walker is drawn against the hero walk sprite and keeps the z it got there for the rest of its walk.
    .zRules = {{.kind = Runner, .release = {{200, 9}, {400, 8}, {600, 7}}, .releaseLanesUnscaled = true},
               {.kind = Walker, .touchingBehind = 9, .keepsZWhileWalking = true, .againstWalkSprite = true}},
};

}  // namespace

Level7::Level7() : BattleLayer(kLevel7) {}
