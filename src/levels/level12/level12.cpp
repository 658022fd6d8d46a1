/*
 * Builds level 12 as one constant table, which the constructor hands to the shared battle code; no
 * battle logic runs here. The star thresholds, 194 and 190, are fixed numbers set against the 195
 * zombies, so a change to a spawn interval, a wave length or the repeat count calls for new ones.
 */
#include "levels/level12/level12.hpp"

namespace {

using enum ZombieKind;

// Gives each wave of this level the same 1.0 s pause.
Wave wave(std::vector<Spawn> spawns, Seconds length) {
    return {.spawns = std::move(spawns), .length = length, .pause = 1.0s};
}

// Must stay above kLevel12, which copies it while constants are initialised from top to bottom. A
// 2.0 s interval fits twice into 4.5 s: two walkers and one shooter, and nine uses make 27
// zombies.
const Wave kWalkersAndShooter = wave({every(2.0s, Walker), once(3.0s, Shooter)}, 4.5s);

// Twelve waves played three times, 195 zombies. The shooters' bullets are drawn by lane here.
const LevelPlan kLevel12{
    .number = 12,
    .scenery = Scenery::Street,
    .stars = {.three = 194, .two = 190},
    .waves = repeated(
        {
            wave({every(2.0s, Volley)}, 10.5s),
            wave({every(1.5s, Basic)}, 15.5s),
            wave({every(2.0s, Bomber)}, 15.5s),
            wave({every(2.0s, Basic)}, 10.5s),
            wave({every(2.0s, Runner)}, 10.5s),
            kWalkersAndShooter,
            kWalkersAndShooter,
            wave({every(1.5s, Basic)}, 15.5s),
            wave({every(2.0s, Bomber)}, 15.5s),
            wave({every(2.0s, Shooter)}, 10.5s),
            wave({every(2.0s, Volley)}, 4.5s),
            kWalkersAndShooter,
        },
        3),
    .tickOrder = {Tick::Waves, Tick::Attack, Tick::Movement, Tick::Hit},
    .sawOrder = {Basic, Runner, Bomber, Shooter, Volley, Walker},
    .bulletOrder = {Basic, Runner, Bomber, Volley, Shooter, Walker},
    .attackOrder = {Basic, Runner, Walker, Bomber, Shooter, Volley, AttackList::ZombieBullets,
                    AttackList::VolleyBullets},
    .zRules = {{.kind = Runner, .release = {{200, 9}, {400, 8}, {600, 7}}}},
    .heroPartsLeadByOneStep = true,
    .enemyBulletZ = {{.kind = Shooter, .behind = 7, .freeLanes = {{300, 7}, {400, 6}, {500, 5}}}},
    .drawOrderAgainstWalkSprite = true,
    .playsMech = true,
};

}  // namespace

// The plan is filled in at program start, so no static object elsewhere may construct this level.
Level12::Level12() : BattleLayer(kLevel12) {}
