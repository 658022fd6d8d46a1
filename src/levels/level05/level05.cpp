#include "levels/level05/level05.hpp"

namespace {

using enum ZombieKind;

Wave wave(Spawn spawn) {
    return {.spawns = {spawn}, .length = 6.5s, .pause = 1.0s};
}

// The first boss: it enters 2 s after the start and chases the hero, while four kinds come in twelve
// short waves (30 zombies). Basic zombies run in faster here but walk on at their usual pace.
const LevelPlan kLevel5{
    .number = 5,
    .stars = {.three = 30, .two = 27},
    .waves =
        {
            wave(every(2.0s, Basic)),
            wave(every(2.0s, BallThrower)),
            wave(every(3.0s, Runner)),
            wave(every(3.0s, Bomber)),  //
            wave(every(2.0s, Basic)),
            wave(every(2.0s, BallThrower)),
            wave(every(3.0s, Runner)),
            wave(every(3.0s, Bomber)),  //
            wave(every(2.0s, Basic)),
            wave(every(2.0s, BallThrower)),
            wave(every(3.0s, Runner)),
            {.spawns = {every(3.0s, Bomber)}, .length = 6.5s},
        },
    .defeatAtHealth = 2,
    .tickOrder = {Tick::BossChase, Tick::Waves, Tick::Movement, Tick::Attack, Tick::BossEntry, Tick::Resolver,
                  Tick::Hit},
    .zRules = {{.kind = Runner, .biteBehind = 8}},
    .walkTimes = {{.kind = Basic, .seconds = 18}},
    .fireDelays = {{.gun = Gun::Destroyer, .byUpgrade = {0.55f, 0.5f, 0.45f, 0.4f, 0.35f, 0.3f, 0.25f}}},
    .heroPartsLeadByOneStep = true,
    // A ball that missed stays in play until its flight ends, past the left edge too.
    .ballsLeaveAtLeftEdge = false,
    .boss = BossKind::First,
    .quests = {{.quest = Quest::BeardedMan},
               {.quest = Quest::Maddoctor, .withHero = Hero::Hero2, .anyHero = false}},
};

}  // namespace

Level5::Level5() : BattleLayer(kLevel5) {}
