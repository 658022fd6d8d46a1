#pragma once

#include <array>

#include "battle/sprite_list.hpp"
#include "common/game_state.hpp"

class BattleLayer;

// The hero's weapon: hit points of every kind under it (CheckGunPower), the fire delay and the reload
// (their ends are ChangeBulletIndex and ChangeReloadIndex), the shot with its ammo, fire frames, bullets
// and muzzle flash, and the three bullet lists the hit tick tests.
class Armoury {
  public:
    explicit Armoury(BattleLayer& battle) : battle_(battle) {}

    void CheckGunPower();
    void ChangeBulletIndex();
    void ChangeReloadIndex();

    // The fire half of TouchOnSprite, after the touch has been marked as a fire touch.
    void fire();
    // The attack tick's reload step, when the clip is empty.
    void reloadIfEmpty();

    bool isSaw() const { return GunIndex == Gun::Saw; }

    // Main, second and third bullet lists.
    std::array<SpriteList, 3> bullets;

    // A hero bullet: made, listed and sent on its flight; and the muzzle flash of a shot.
    void addBullet(int list, eng::Vec2 start, float direction);
    void BulleteAnim(eng::Sprite* flash);

  private:
    void shoot();
    void fly(int list, eng::Sprite* bullet, float direction);
    float fireDelayFor(int upgrade) const;

    BattleLayer& battle_;
};
