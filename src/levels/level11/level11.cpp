#include "levels/level11/level11.hpp"

namespace {

using enum ZombieKind;

Wave wave(std::vector<Spawn> spawns, Seconds length) {
    return {.spawns = std::move(spawns), .length = length, .pause = 1.0s};
}

// The first volley zombies: ten waves played three times, 162 zombies of six kinds on the third
// background.
const LevelPlan kLevel11{
    .number = 11,
    .scenery = Scenery::Street,
    .stars = {.three = 161, .two = 158},
    .waves = repeated(
        {
            wave({once(3.0s, Volley), every(2.0s, Basic)}, 6.5s),
            wave({every(2.0s, Walker), once(3.0s, Shooter)}, 4.5s),
            wave({every(2.0s, Walker), once(3.0s, Shooter)}, 4.5s),
            wave({every(2.0s, Bomber)}, 8.5s),
            wave({every(3.0s, Volley)}, 6.5s),
            wave({every(2.0s, Runner)}, 8.5s),
            wave({every(2.5s, Shooter)}, 8.5s),
            wave({every(1.5s, Basic)}, 36.5s),
            wave({once(3.0s, Volley), once(2.0s, Shooter)}, 4.5s),
            wave({every(2.0s, Shooter)}, 10.5s),
        },
        3),
    .tickOrder = {Tick::Waves, Tick::Attack, Tick::Movement, Tick::Hit},
    .sawOrder = {Basic, Runner, Bomber, Shooter, Volley, Walker},
    .bulletOrder = {Basic, Runner, Bomber, Volley, Shooter, Walker},
    .attackOrder = {Basic, Runner, Walker, Bomber, Shooter, Volley, AttackList::ZombieBullets,
                    AttackList::VolleyBullets},
    // A released runner takes the lane z one step behind its walking lane.
    .zRules = {{.kind = Runner, .release = {{200, 9}, {400, 8}, {600, 7}}}},
    .drawOrderAgainstWalkSprite = true,
    .playsMech = true,
};

}  // namespace

Level11::Level11() : BattleLayer(kLevel11) {}
