#pragma once

#include "battle/hero_control.hpp"

// The mech hero (hero 7, bought with coins, played from Level 8 on): one body that carries two guns as its
// children, the twin guns. It has no idle, saw or killed sprite: the body shows its first walk frame while
// it stands and plays a fifteen-frame walk while the joystick is held. The twin guns fire on every tap,
// with no fire delay and no ammo gate, two bullets a tap whose heights swap with the facing, and reload in a
// fixed second with every touch off. A won or lost level adds its kills to "MechCount", which pays the
// "Mech" quest at 600; a defeat also takes the purchase away.
class MechHero : public HeroControl {
  public:
    explicit MechHero(BattleLayer& battle) : HeroControl(battle) {}

    void buildHero() override;
    void LoadAnimation() override;
    void fallOver() override;

    bool fireOwnGuns() override;
    bool reloadOwnGuns() override;
    void onVictory() override;
    void onDefeat() override;

    eng::Sprite* rightGun() const { return rightGun_.get(); }

  protected:
    void setFlipped(bool flipped) override;
    // The mech's movement tick (checkStatus1): the ordinary tick, moving only the body and the hit boxes.
    void placeParts(eng::Vec2 body, eng::Vec2 step) override;
    void restPose() override;

  private:
    // The level's kills go to "MechCount" (logged where the plan says so); at 600 the "Mech" quest pays.
    void countKills(bool logCount);

    eng::RefPtr<eng::Sprite> rightGun_;
};
