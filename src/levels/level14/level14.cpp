#include "levels/level14/level14.hpp"

namespace {

using enum ZombieKind;

Wave wave(std::vector<Spawn> spawns, Seconds length) {
    return {.spawns = std::move(spawns), .length = length, .pause = 1.0s};
}

// Ten waves played three times, 225 zombies of six kinds; every spawn is numbered in the log.
const LevelPlan kLevel14{
    .number = 14,
    .scenery = Scenery::Street,
    .stars = {.three = 224, .two = 217},
    .waves = repeated(
        {
            wave({every(2.0s, Shooter), once(3.0s, Volley)}, 10.5s),
            wave({every(2.0s, Volley), once(3.0s, Shooter)}, 10.5s),
            wave({every(1.5s, Basic)}, 30.5s),
            wave({every(1.5s, Runner)}, 15.5s),
            wave({every(2.0s, Volley)}, 10.5s),
            wave({every(2.0s, Shooter)}, 10.5s),
            wave({every(2.0s, Volley)}, 10.2s),
            wave({every(2.0s, Shooter)}, 10.2s),
            wave({every(2.0s, Bomber)}, 20.5s),
            wave({every(2.0s, Walker), once(3.0s, Volley)}, 4.5s),
        },
        3),
    .tickOrder = {Tick::Waves, Tick::Attack, Tick::Movement, Tick::Hit},
    .sawOrder = {Basic, Runner, Bomber, Shooter, Volley, Walker},
    .bulletOrder = {Basic, Runner, Bomber, Volley, Shooter, Walker},
    .attackOrder = {Basic, AttackList::Balls, Runner, Walker, Bomber, Shooter, Volley,
                    AttackList::ZombieBullets, AttackList::VolleyBullets},
    // A released runner keeps the z of its release until the next draw-order step.
    .zRules = {{.kind = Runner, .releaseKeepsZ = true}},
    .heroPartsLeadByOneStep = true,
    .logsSpawnCount = true,
    .drawOrderAgainstWalkSprite = true,
    .playsMech = true,
};

}  // namespace

Level14::Level14() : BattleLayer(kLevel14) {}
