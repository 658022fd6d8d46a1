#pragma once

#include "battle/level_plan.hpp"

class BattleLayer;

// The wave machine: starts the wave that waveIndex names (its spawners and its end timer), ends it and
// starts the next after the plan's pause, and after the last wave sets Comp_Index for the win test.
class WaveMachine {
  public:
    explicit WaveMachine(BattleLayer& battle) : battle_(battle) {}

    void CreateZombie();
    void StopZombie();
    void StopZombie1();

    int waveIndex = 0;

    // The timer key of a kind's spawner on the battle layer.
    static const char* spawnerKey(ZombieKind kind);

  private:
    void unscheduleSpawners();

    BattleLayer& battle_;
};
