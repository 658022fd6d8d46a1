/*
 * Defines ten wave shapes, chains them into one plan with a pause chosen at each use, and passes
 * that plan to BattleLayer when the level is built. One block uses kWalkersAndShooter twice and
 * the others once, which makes 44 zombies, so three blocks make 132. A change to an interval, a
 * length or the number of uses that alters this total calls for new star thresholds too.
 */
#include "levels/level09/level09.hpp"

namespace {

using enum ZombieKind;

// The block of eleven waves that Level 9 sends three times.
const Wave kWalkersAndShooter{.spawns = {every(2.0s, Walker), once(3.0s, Shooter)}, .length = 4.5s};
const Wave kRunners{.spawns = {every(2.5s, Runner)}, .length = 5.5s};
// The fifth bomber is due at 12.5 s, half a second before the wave ends.
const Wave kFiveBombers{.spawns = {every(2.5s, Bomber)}, .length = 13.0s};
// Half a second longer than kFiveBombers without a further spawn, since a sixth would be due only
// at 15 s.
const Wave kFiveShooters{.spawns = {every(2.5s, Shooter)}, .length = 13.5s};
const Wave kThreeBombers{.spawns = {every(2.5s, Bomber)}, .length = 8.0s};
const Wave kFourBasic{.spawns = {every(2.0s, Basic)}, .length = 8.5s};
// Spaced 3 s apart, the fourth shooter comes at 12 s, so this wave needs about as long as the five
// above.
const Wave kFourShooters{.spawns = {every(3.0s, Shooter)}, .length = 12.5s};
const Wave kFiveBasic{.spawns = {every(2.0s, Basic)}, .length = 10.5s};
// Again five bombers, but 2 s apart, so they are all out by 10 s instead of 12.5 s.
const Wave kQuickBombers{.spawns = {every(2.0s, Bomber)}, .length = 10.5s};
const Wave kQuickShooters{.spawns = {every(2.0s, Shooter)}, .length = 10.5s};

// Returns a changed copy, so kRunners can pause 2.5 s in the first block and 1.0 s afterwards. The
// closing wave skips this call and keeps the pause its constant has.
Wave pausing(Wave wave, Seconds pause) {
    wave.pause = pause;
    return wave;
}

// Shooters in numbers: 27 basic zombies, 6 runners, 48 shooters, 12 walkers and 39 bombers (132). The
// third wave of the first block alone is followed by a long pause. A shooter killed by a main bullet
// leaves a blood pool here.
const LevelPlan kLevel9{
    .number = 9,
    .scenery = Scenery::Yard,
    .stars = {.three = 131, .two = 128},
    .waves =
        {
            pausing(kWalkersAndShooter, 2.5s),
            pausing(kWalkersAndShooter, 2.5s),
            pausing(kRunners, 2.5s),
            pausing(kFiveBombers, 1.0s),
            pausing(kFiveShooters, 1.0s),
            pausing(kThreeBombers, 1.0s),
            pausing(kFourBasic, 1.0s),
            pausing(kFourShooters, 1.0s),
            pausing(kFiveBasic, 1.0s),
            pausing(kQuickBombers, 1.0s),
            pausing(kQuickShooters, 2.5s),  //
            pausing(kWalkersAndShooter, 2.5s),
            pausing(kWalkersAndShooter, 2.5s),
            pausing(kRunners, 1.0s),
            pausing(kFiveBombers, 1.0s),
            pausing(kFiveShooters, 1.0s),
            pausing(kThreeBombers, 1.0s),
            pausing(kFourBasic, 1.0s),
            pausing(kFourShooters, 1.0s),
            pausing(kFiveBasic, 1.0s),
            pausing(kQuickBombers, 1.0s),
            pausing(kQuickShooters, 2.5s),  //
            pausing(kWalkersAndShooter, 2.5s),
            pausing(kWalkersAndShooter, 2.5s),
            pausing(kRunners, 1.0s),
            pausing(kFiveBombers, 1.0s),
            pausing(kFiveShooters, 1.0s),
            pausing(kThreeBombers, 1.0s),
            pausing(kFourBasic, 1.0s),
            pausing(kFourShooters, 1.0s),
            pausing(kFiveBasic, 1.0s),
            pausing(kQuickBombers, 1.0s),
            kQuickShooters,
        },
    .tickOrder = {Tick::Waves, Tick::Attack, Tick::Movement, Tick::Hit},
    .sawOrder = {Basic, Runner, Bomber, Shooter, Walker},
    .bulletOrder = {Basic, Runner, Bomber, Shooter, Walker},
    .attackOrder = {Basic, Runner, Walker, Bomber, Shooter, AttackList::ZombieBullets},
    .zRules = {{.kind = Runner, .release = {{200, 9}, {400, 8}, {600, 7}}}},
    .drawOrderAgainstWalkSprite = true,
    .mainBulletPools = {Shooter},
    .playsMech = true,
};

}  // namespace

Level9::Level9() : BattleLayer(kLevel9) {}
