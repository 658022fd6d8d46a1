#pragma once

#include <map>

#include "battle/sprite_list.hpp"
#include "battle/zombie_kinds.hpp"

class BattleLayer;

// The zombies: one list per kind of the live ones (alive and not escaped), the spawner of each kind, the
// walk cycles, bites, throws, blasts and deaths that play on them, and the balls in flight.
//
// A zombie is one sprite with no record of its own: its node tag holds the hits it still survives (-1
// once dead or escaped) and its opacity the attack tick's state marker (255 walking, 253 biting or
// throwing, 252 thrown and walking on).
class Horde {
  public:
    static constexpr int kWalking = 255;
    static constexpr int kBiting = 253;  // also a thrower that is throwing
    static constexpr int kThrown = 252;

    explicit Horde(BattleLayer& battle) : battle_(battle) {}

    SpriteList& list(ZombieKind kind) { return lists_[kind]; }
    bool allEmpty() const;
    // Every zombie sent so far (for tests and logs).
    int sent() const { return sent_; }

    // Sends one zombie of the kind on a random lane of its kind.
    void spawn(ZombieKind kind);
    // Walk cycle (ZombieAnim_Body and its kin), repeated forever.
    void walkCycle(eng::Sprite* zombie, ZombieKind kind);
    // Walks a zombie on from where it stands to x -200 at its kind's usual speed, then removes it.
    void walkOn(eng::Sprite* zombie, ZombieKind kind);

    // The bite animation; re-arms the battle's attackReady after the kind's time.
    void Zombie_Attack(eng::Sprite* zombie, ZombieKind kind);
    // A thrower's throw: the animation, and the ball in flight.
    void AttackBallAnim(eng::Sprite* thrower);
    void throwBall(eng::Sprite* thrower);
    // 1.1 s after a throw: every thrower at or left of x 800 that is throwing walks on.
    void AttackBall();
    SpriteList& balls() { return balls_; }
    // The bomber's explosion on its own sprite.
    void BlastAnim(eng::Sprite* bomber);

    // A death animation of the kind (`variant` picks among its deaths), then the sprite fades and goes.
    void playDeath(eng::Sprite* zombie, ZombieKind kind, int variant);
    // Number of death animations of a kind.
    int deathCount(ZombieKind kind) const;

  private:
    BattleLayer& battle_;
    std::map<ZombieKind, SpriteList> lists_;
    SpriteList balls_;
    int sent_ = 0;
};
