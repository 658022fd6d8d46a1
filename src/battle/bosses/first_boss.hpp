#pragma once

#include "battle/bosses/boss.hpp"

// The first boss (Level 5): enters once, runs at the hero, is re-aimed every 1.7 s (CreateZombie, the
// chase), bites on the hero hit box while the chase waits, and dies after its hit points. It pays 100 and
// shows "100_ipad.png"; a saw kill leaves a blood pool, a bullet kill none.
class FirstBoss : public Boss {
  public:
    explicit FirstBoss(BattleLayer& battle) : Boss(battle) {}

    void startTimer(Tick slot) override;
    eng::Sprite* body() const override { return sprite_.get(); }
    void sawHit() override;
    void bulletHit(SpriteList& bullets, eng::Sprite* bullet) override;
    void attackStep() override;
    float hitPointValue() const override;

    // The entry (ZombieAnim), the chase (CreateZombie), the run cycle, bite and death.
    void ZombieAnim();
    void CreateZombie();
    void ZombieAnim_Body();
    void Zombie_Attack();
    void ZombieDeath_anim1();

  private:
    void hit(bool bySaw);
    void kill(bool bySaw);
    int zAgainstHero(float heroY) const;

    eng::RefPtr<eng::Sprite> sprite_;
    float barStep_ = 0;
};
