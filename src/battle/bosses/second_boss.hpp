#pragma once

#include "battle/bosses/boss.hpp"
#include "battle/sprite_list.hpp"

// The second boss (Level 10): enters from the right 0.01 s into the level, stops at design x 900 and
// patrols that column between y 150 and 580 for the rest of its life, one patrol step (MoveZombieY) every
// 0.9 s. In three firing bands (near the top, the middle, near the bottom) the attack tick stops it for a
// burst: five bullets that leave the muzzle one a second, with its gun frames and muzzle flash, after which
// it stands for 4.9 s. It never bites; each bullet that reaches the hero costs a flat 16.66 % of health.
// The first patrol step also starts the level's attack tick.
//
// The bullets of a burst wait, invisible, at the muzzle until their turn; they are listed already, so they
// hurt a hero who walks into them, and they still fly after the boss has died. The burst's delayed steps
// run on the battle layer and hold the boss and its flash, so they outlive both safely; once the boss is
// dead they do nothing. The boss stays outside the combo and is killed and paid once: 300 coins.
class SecondBoss : public Boss {
  public:
    explicit SecondBoss(BattleLayer& battle) : Boss(battle) {}

    void startTimer(Tick slot) override;
    eng::Sprite* body() const override { return sprite_.get(); }
    void sawHit() override;
    void bulletHit(SpriteList& bullets, eng::Sprite* bullet) override;
    void attackStep() override;
    float hitPointValue() const override;
    SpriteList* bullets() override { return &bullets_; }
    void bulletReachedHero() override;
    // Its overlap with zombies decides only its own z against the hero.
    bool holdsLaneZ() const override { return false; }

    // The entry (ZombieBoss2Anim), run cycle, patrol step, gun and flash frames and the patrol's return.
    void ZombieBoss2Anim();
    void ZombieBoss2Anim_Body(eng::Sprite* boss);
    void MoveZombieY();
    void AttackBoss2(eng::Sprite* boss);
    // The muzzle flash of one bullet; after the burst's last one the flash leaves the boss.
    void Boss2BulletAnim(eng::Sprite* flash, bool last);
    void AttackB2();

    bool dead() const { return dead_; }

  private:
    bool inFiringBand(float y) const;
    void burst();
    void hit();
    void kill(bool bySaw);

    eng::RefPtr<eng::Sprite> sprite_;
    SpriteList bullets_;
    bool shotDone_ = false;  // it has fired in its current firing band
    bool dead_ = false;
    bool midBandUsed_ = true;  // the middle band has been armed on the current leg of the patrol
    bool attackTickStarted_ = false;
    float barStep_ = 0;
};
