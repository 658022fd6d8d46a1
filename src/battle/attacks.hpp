#pragma once

#include "battle/level_plan.hpp"
#include "battle/sprite_list.hpp"
#include "battle/zombie_kinds.hpp"
#include "engine/sprite.hpp"

class BattleLayer;

// The attack tick's rules for what zombies do to the hero: draw order against the hero, bites and their
// release, throws and balls, shots and bullets, blasts, and escapes at the left edge.
class Attacks {
  public:
    explicit Attacks(BattleLayer& battle) : battle_(battle) {}

    // One pass of the attack tick (the plan gives their order).
    void pass(const AttackPass& pass);

  private:
    void kindPass(ZombieKind kind);
    void drawOrder(eng::Sprite* zombie, ZombieKind kind);
    void bite(eng::Sprite* zombie, ZombieKind kind);
    void release(eng::Sprite* zombie, ZombieKind kind);
    void throwRule(eng::Sprite* thrower);
    bool blast(eng::Sprite* bomber);
    void escape(eng::Sprite* zombie, ZombieKind kind);
    void ballPass();
    // The shooters', the volley zombies' or the boss's bullets: draw order against the hero walk sprite
    // (the level's rule for the kind), the hit on the ball hit box, which `charge` prices, and the drop
    // of a bullet that has flown past the left edge.
    template <class Charge>
    void bulletPass(SpriteList& bullets, const EnemyBulletZ& z, Charge&& charge);

    int laneZ(eng::Sprite* zombie, ZombieKind kind, bool released) const;
    int touchingBehind(ZombieKind kind) const;

    BattleLayer& battle_;
};
