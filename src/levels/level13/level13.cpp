#include "levels/level13/level13.hpp"

namespace {

using enum ZombieKind;

Wave wave(std::vector<Spawn> spawns, Seconds length) {
    return {.spawns = std::move(spawns), .length = length, .pause = 1.0s};
}

// Ten waves played three times: 207 basic, volley, shooter and bomber zombies. Waves 8, 18 and 28 ask
// for a shooter twice; the second request finds the first still pending and sends nobody, so each of
// them sends one shooter (the three-star threshold counts on that).
const LevelPlan kLevel13{
    .number = 13,
    .scenery = Scenery::Street,
    .stars = {.three = 206, .two = 203},
    .waves = repeated(
        {
            wave({every(2.0s, Volley), once(3.0s, Shooter)}, 10.5s),
            wave({every(1.5s, Basic)}, 15.5s),
            wave({every(2.0s, Bomber)}, 15.5s),
            wave({every(2.0s, Basic)}, 10.5s),
            wave({every(2.0s, Shooter)}, 10.5s),
            wave({every(2.0s, Volley)}, 10.5s),
            wave({every(2.0s, Basic)}, 10.5s),
            wave({every(1.0s, Basic)}, 15.5s),
            wave({once(3.0s, Shooter), once(5.0s, Shooter), every(2.0s, Bomber)}, 10.5s),
            wave({every(2.0s, Volley)}, 10.2s),
        },
        3),
    .tickOrder = {Tick::Waves, Tick::Attack, Tick::Movement, Tick::Hit},
    .sawOrder = {Basic, Bomber, Shooter, Volley},
    .bulletOrder = {Basic, Bomber, Volley, Shooter},
    .attackOrder = {Basic, Bomber, Shooter, Volley, AttackList::ZombieBullets, AttackList::VolleyBullets},
    .heroPartsLeadByOneStep = true,
    .drawOrderAgainstWalkSprite = true,
    .playsMech = true,
};

}  // namespace

Level13::Level13() : BattleLayer(kLevel13) {}
