#pragma once

#include "battle/level_plan.hpp"
#include "engine/sprite.hpp"

class BattleLayer;
class SpriteList;

// A boss behind the one small interface the battle talks to. The battle holds at most one, made by
// makeBoss from the plan; the boss builds its own timers and sprite, takes the hits that the hit tick
// finds on it, and does its own step of the attack tick. Bosses stay outside the combo and pay once.
class Boss {
  public:
    explicit Boss(BattleLayer& battle) : battle_(battle) {}
    virtual ~Boss() = default;
    Boss(const Boss&) = delete;
    Boss& operator=(const Boss&) = delete;

    // Schedules the boss's timer for this slot of the plan's tick order (BossChase, BossEntry, BossGun).
    virtual void startTimer(Tick slot) {}
    // The boss list: the live boss's sprite, or null before its entry and after its death.
    virtual eng::Sprite* body() const = 0;
    // The hit tick found the saw, or a bullet of `bullets`, on the live boss.
    virtual void sawHit() = 0;
    virtual void bulletHit(SpriteList& bullets, eng::Sprite* bullet) = 0;
    // The boss's own step of the attack tick (draw order, bite or burst, release).
    virtual void attackStep() = 0;
    // The boss's hit-point value under the current weapon (Zom_B1_Tag .. Zom_B3_Tag).
    virtual float hitPointValue() const = 0;

    // The boss's bullets in flight, which the attack tick tests against the hero (null: it fires none),
    // and what one of them costs the hero when it arrives.
    virtual SpriteList* bullets() { return nullptr; }
    virtual void bulletReachedHero() {}
    // AttackTrue has re-armed the level's attacks (a boss whose own attack holds its chase resumes it).
    virtual void onAttackReady() {}

    // The draw-order resolver (Check_Z_Order): zombies overlapping the boss in front of it or behind it,
    // their lane z once they are clear of it and of the hero.
    void resolveDrawOrder();
    bool bossOverlap = false;
    // While the resolver's last zombie overlaps the boss, walking zombies keep their z in the attack tick.
    virtual bool holdsLaneZ() const { return bossOverlap; }

  protected:
    BattleLayer& battle_;
};

std::unique_ptr<Boss> makeBoss(BossKind kind, BattleLayer& battle);
