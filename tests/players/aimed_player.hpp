#pragma once

// A player who fights on purpose: the enemy nearest to getting past is the target; the hero walks to the
// height where the gun's bullets meet it and, standing, fires about ten times a second. Used by the level
// tests, by the kill driver (to earn coins) and by the battle benchmark.

#include "players/battle_touches.hpp"

class AimedPlayer : public BattlePlayer {
  public:
    explicit AimedPlayer(Harness& h) : BattlePlayer(h, 6) {}

    bool aim() override;
};
