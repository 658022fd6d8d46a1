#include "levels/level10/level10.hpp"

namespace {

using enum ZombieKind;

// After the boss's own wave, four short waves sent three times, each with one shooter.
const Wave kBasicAndShooter{
    .spawns = {every(1.5s, Basic), once(1.5s, Shooter)}, .length = 3.2s, .pause = 0.5s};
const Wave kBombersAndShooter{
    .spawns = {every(2.0s, Bomber), once(2.0s, Shooter)}, .length = 6.2s, .pause = 0.5s};
const Wave kWalkersAndShooter{
    .spawns = {every(2.0s, Walker), once(3.0s, Shooter)}, .length = 6.2s, .pause = 0.5s};
const Wave kRunnersAndShooter{
    .spawns = {every(2.0s, Runner), once(3.0s, Shooter)}, .length = 6.2s, .pause = 0.5s};

// The second boss, which patrols the column at x 900 and fires bursts from three bands, then 45 zombies
// in twelve waves. The attack tick starts with the boss's first patrol step. This level draws zombies in
// front of the hero at z 10, gives them their lane z only left of x 700, and has lane z-orders of its own.
// It pays "Gunner" at its first win.
const LevelPlan kLevel10{
    .number = 10,
    .scenery = Scenery::Yard,
    .stars = {.three = 45, .two = 41},
    .waves =
        {
            {.spawns = {}, .length = 2.0s, .pause = 0.5s},  // the boss enters (BossEntry)
            kBasicAndShooter,
            kBombersAndShooter,
            kWalkersAndShooter,
            kRunnersAndShooter,  //
            kBasicAndShooter,
            kBombersAndShooter,
            kWalkersAndShooter,
            kRunnersAndShooter,  //
            kBasicAndShooter,
            kBombersAndShooter,
            kWalkersAndShooter,
            {.spawns = {every(2.0s, Runner), once(3.0s, Shooter)}, .length = 6.2s},
        },
    .tickOrder = {Tick::Waves, Tick::BossEntry, Tick::Resolver, Tick::Movement, Tick::Hit},
    .sawOrder = {Basic, Runner, Bomber, Shooter, Walker},
    .bulletOrder = {Basic, Runner, Bomber, Shooter, Walker},
    .attackOrder = {AttackList::Boss, AttackList::BossBullets, Basic, Runner, Walker, Bomber, Shooter,
                    AttackList::ZombieBullets},
    .bossTakesHitsFirst = true,
    .resolverOrder = {Basic, Runner, Walker, Bomber, Shooter},
    .zRules = {{.kind = Basic, .touchingBehind = 8, .biteBehind = 8},
               {.kind = Walker, .spawn = {{500, 6}, {400, 7}, {300, 8}}, .behindBoss = 7},
               {.kind = Bomber, .spawn = {{600, 5}, {400, 7}, {200, 8}}},
               {.kind = Shooter,
                .spawn = {{500, 6}, {400, 7}, {300, 8}},
                .keepsZWhileWalking = true,
                .behindBoss = 7}},
    .drawOrderAgainstWalkSprite = true,
    .frontOfHeroZ = 10,
    .laneZOnlyLeftOf = 700,
    .playsMech = true,
    .logsListSizesAtWin = true,
    .boss = BossKind::Second,
    .quests = {{.quest = Quest::Gunner}},
};

}  // namespace

Level10::Level10() : BattleLayer(kLevel10) {}
