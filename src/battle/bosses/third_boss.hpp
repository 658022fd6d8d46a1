#pragma once

#include "battle/bosses/chase.hpp"
#include "battle/sprite_list.hpp"

// The third boss (Level 15): enters 1.0 s into the level and chases the hero like the first boss (every
// 1.5 s), bites on the hero hit box (re-armed after 1.4 s), and every 12 s, when no attack is under way,
// stands still for a four-shot burst to the side it faces. The burst holds attackReady, so nothing bites
// meanwhile; its re-arm resumes the chase at once and then every 1.7 s. Its bullets cost a flat 16.66 %
// and cancel no bite. It stays outside the combo and is killed and paid once: 500 coins, "500_ipad.png".
class ThirdBoss : public ChasingBoss {
  public:
    explicit ThirdBoss(BattleLayer& battle);

    void startTimer(Tick slot) override;
    float hitPointValue() const override;
    SpriteList* bullets() override { return &bullets_; }
    void bulletReachedHero() override;
    void onAttackReady() override;

    // The entry, the chase, the burst with its gun frames and muzzle flash, and the death.
    void CreateBoss3();
    void CheckMoveBoss() { chase(); }
    void CheckGunAttack();
    void BossAtteckGun();
    void Boss2BulletAnim(const eng::RefPtr<eng::Sprite>& flash);

    bool chaseSuspended() const { return chaseSuspended_; }

  private:
    void fireBullet(eng::Vec2 from, float direction, float after);

    SpriteList bullets_;
    bool chaseSuspended_ = false;
};
