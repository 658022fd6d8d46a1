#pragma once

#include "battle/bosses/chase.hpp"

// The first boss (Level 5): enters once, runs at the hero, is re-aimed every 1.7 s (CreateZombie, the
// chase), bites on the hero hit box while the chase waits, and dies after its hit points. It pays 100 and
// shows "100_ipad.png"; a saw kill leaves a blood pool, a bullet kill none.
class FirstBoss : public ChasingBoss {
  public:
    explicit FirstBoss(BattleLayer& battle);

    void startTimer(Tick slot) override;
    float hitPointValue() const override;

    // The entry (ZombieAnim) and the chase (CreateZombie).
    void ZombieAnim();
    void CreateZombie() { chase(); }
};
