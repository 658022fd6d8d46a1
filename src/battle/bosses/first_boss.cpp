/*
 * Gives the chasing boss its pictures, times and reward, and connects its chase and entry to the
 * slots of the plan's tick order. Everything after the entry is left to the base class.
 */
#include "battle/bosses/first_boss.hpp"

#include "battle/battle_layer.hpp"

using namespace eng;

namespace {

// With both timers started together, the first chase step at 1.7 s precedes the entry and finds no
// sprite.
constexpr float kChaseEvery = 1.7f;
constexpr float kEntryAfter = 2.0f;
constexpr int kApproachSeconds = 18;

const ChasingBoss::Moves kMoves{
    .run = {"Boss_1_Run_", 1, 17, ".png", 0.1f},
    .bite = {"Boss_1_Attack_", 1, 14, ".png", 0.1f},
    .rearmAfter = 1.4f,
    .chaseKey = "BossChase",
    .chaseEvery = kChaseEvery,
    .death = {"Boss_1_Death_", 1, 13, ".png", 0.09f},
    .reward = 100,
    .rewardPicture = "100_ipad.png",
    // Shot dead, it books this level's coins before the balance; sawn, the balance first.
    .bulletKillBooksLevelCoinsFirst = true,
};

}  // namespace

FirstBoss::FirstBoss(BattleLayer& battle) : ChasingBoss(battle, kMoves) {}

float FirstBoss::hitPointValue() const {
    return Zom_B1_Tag;
}

void FirstBoss::startTimer(Tick slot) {
    if (slot == Tick::BossChase) {
        scheduleChase(kChaseEvery);
    } else if (slot == Tick::BossEntry) {
        battle_.scheduleOnce(
            "BossEntry", [this](float) { ZombieAnim(); }, kEntryAfter);
    }
}

void FirstBoss::ZombieAnim() {
    enter("Boss_1_Run_1.png", 1.0f, static_cast<int>(Zom_B1_Tag), kApproachSeconds);
}
