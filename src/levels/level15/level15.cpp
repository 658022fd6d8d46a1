#include "levels/level15/level15.hpp"

namespace {

using enum ZombieKind;

Wave wave(std::vector<Spawn> spawns, Seconds length) {
    return {.spawns = std::move(spawns), .length = length, .pause = 0.5s};
}

// The last level: the third boss enters in wave 0 (the boss entry, 1.0 s after the start) and six waves
// played three times bring 60 zombies of five kinds. Won, it pays "Maddoctor" and "BonusLevel".
const std::vector<Wave> kZombieWaves = {
    wave({every(3.0s, Bomber)}, 6.5s),
    wave({every(2.0s, Runner)}, 6.5s),
    wave({every(1.5s, Basic), once(1.5s, Shooter)}, 3.2s),
    wave({every(2.0s, Bomber), once(2.0s, Shooter)}, 6.2s),
    wave({every(2.0s, Walker), once(3.0s, Shooter)}, 6.2s),
    wave({every(2.0s, Runner), once(3.0s, Shooter)}, 6.2s),
};

std::vector<Wave> allWaves() {
    std::vector<Wave> waves = {wave({}, 2.0s)};  // the boss's wave
    for (const Wave& w : repeated(kZombieWaves, 3)) waves.push_back(w);
    return waves;
}

const LevelPlan kLevel15{
    .number = 15,
    .scenery = Scenery::Street,
    .stars = {.three = 60, .two = 55},
    .waves = allWaves(),
    .tickOrder = {Tick::Waves, Tick::BossEntry, Tick::Resolver, Tick::Attack, Tick::BossChase, Tick::BossGun,
                  Tick::Movement, Tick::Hit},
    .sawOrder = {Basic, Runner, Bomber, Shooter, Walker},
    .bulletOrder = {Basic, Runner, Bomber, Shooter, Walker},
    .attackOrder = {AttackList::Boss, AttackList::BossBullets, Basic, Runner, Walker, Bomber, Shooter,
                    AttackList::ZombieBullets},
    .bossTakesHitsFirst = true,
    .resolverOrder = {Basic, Runner, Walker, Bomber, Shooter},
    .zRules = {{.kind = Basic, .behindBoss = 8},
               {.kind = Runner, .behindBoss = 8},
               {.kind = Walker, .behindBoss = 7},
               {.kind = Bomber, .behindBoss = 8},
               {.kind = Shooter, .behindBoss = 7}},
    .heroPartsLeadByOneStep = true,
    .drawOrderAgainstWalkSprite = true,
    .playsMech = true,
    .logsListSizesAtWin = true,
    .boss = BossKind::Third,
    // Both are asked for by the level's gate already; the win pays whichever is still open.
    .quests = {{.quest = Quest::Maddoctor}, {.quest = Quest::BonusLevel}},
};

}  // namespace

Level15::Level15() : BattleLayer(kLevel15) {}
