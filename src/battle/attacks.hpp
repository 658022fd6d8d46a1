#pragma once

#include "battle/zombie_kinds.hpp"
#include "engine/sprite.hpp"

class BattleLayer;

// The attack tick's rules for what zombies do to the hero: draw order against the hero, bites and their
// release, throws and balls, blasts, and escapes at the left edge.
class Attacks {
  public:
    explicit Attacks(BattleLayer& battle) : battle_(battle) {}

    // The pass of one kind (a thrower's balls follow its throwers).
    void pass(ZombieKind kind);

  private:
    void drawOrder(eng::Sprite* zombie, ZombieKind kind);
    void bite(eng::Sprite* zombie, ZombieKind kind);
    void release(eng::Sprite* zombie, ZombieKind kind);
    void throwRule(eng::Sprite* thrower);
    bool blast(eng::Sprite* bomber);
    void escape(eng::Sprite* zombie, ZombieKind kind);
    void ballPass();

    int laneZ(eng::Sprite* zombie, ZombieKind kind, bool released) const;
    int touchingBehind(ZombieKind kind) const;

    BattleLayer& battle_;
};
