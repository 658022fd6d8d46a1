#include "levels/level08/level08.hpp"

namespace {

using enum ZombieKind;

Wave basic(Seconds length) {
    return {.spawns = {every(2.0s, Basic)}, .length = length, .pause = 1.0s};
}
Wave walkers(Seconds length) {
    return {.spawns = {every(2.0s, Walker)}, .length = length, .pause = 1.0s};
}
Wave bombers(Seconds length) {
    return {.spawns = {every(2.5s, Bomber)}, .length = length, .pause = 1.0s};
}

// The first level of the mech hero: long waves of one kind each, 110 basic zombies, 36 walkers and 29
// bombers (175). Here an escaping basic zombie costs one bite, and a lost mech logs its kill count.
const LevelPlan kLevel8{
    .number = 8,
    .scenery = Scenery::Yard,
    .stars = {.three = 174, .two = 170},
    .waves =
        {
            basic(50.5s),
            walkers(24.5s),
            basic(40.5s),
            bombers(30.5s),
            basic(20.5s),
            walkers(14.5s),  //
            basic(50.5s),
            walkers(24.5s),
            basic(40.5s),
            bombers(30.5s),
            basic(20.5s),
            walkers(10.5s),
            {.spawns = {every(2.5s, Bomber)}, .length = 13.0s},
        },
    .tickOrder = {Tick::Waves, Tick::Attack, Tick::Movement, Tick::Hit},
    .sawOrder = {Basic, Bomber, Walker},
    .bulletOrder = {Basic, Bomber, Walker},
    .attackOrder = {Basic, Walker, Bomber},
    .basicEscapeCostsOneBite = true,
    .drawOrderAgainstWalkSprite = true,
    .playsMech = true,
    .logsMechCountAtDefeat = true,
};

}  // namespace

Level8::Level8() : BattleLayer(kLevel8) {}
