#pragma once

#include "battle/zombie_kinds.hpp"
#include "engine/sprite.hpp"

class BattleLayer;
class SpriteList;

// How a hit lands: the saw, or a bullet of one of the three bullet lists.
enum class HitSource { Saw, MainBullet, SecondBullet, ThirdBullet };

// The hit tick's passes: the saw or the bullets against every zombie list in the plan's order (and the
// boss last), each hit lowering a node tag, each hit on the last hit point a kill with its blood, death,
// reward picture, coins and combo.
class Hits {
  public:
    explicit Hits(BattleLayer& battle) : battle_(battle) {}

    void sawPass();
    void bulletPass();

    // The blood splash of a hit or kill (ZombieBloodAnim plays it).
    void bloodSplash(eng::Vec2 at, bool flipped = false);
    // The blood pool under a dead zombie, fading in.
    void bloodPool(eng::Vec2 at, const char* picture);
    // The reward picture that rises above a kill.
    void rewardPicture(eng::Vec2 at, const char* picture);

  private:
    void hit(eng::Sprite* zombie, SpriteList* bullets, eng::Sprite* bullet);
    void kill(eng::Sprite* zombie, ZombieKind kind, HitSource source, SpriteList* bullets,
              eng::Sprite* bullet);

    BattleLayer& battle_;
};
