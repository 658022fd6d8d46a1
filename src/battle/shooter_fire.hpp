#pragma once

#include "battle/sprite_list.hpp"
#include "engine/sprite.hpp"

class BattleLayer;

// The shooter zombie's fire: five single shots at fixed points of its walk, and the zombie bullet list
// that carries them to the hero. The shots do not aim; the attack tick tests the bullets against the ball
// hit box.
//
// A shooter's opacity counts its shots: 255 before the first, then 254 down to 250 after the fifth (too
// small a change to see). So a shooter at 253 has fired twice; it is not biting.
class ShooterFire {
  public:
    explicit ShooterFire(BattleLayer& battle) : battle_(battle) {}

    // The attack tick's shot step for one shooter: shots 1 to 3 form one chain (at most one of them per
    // tick), then shots 4 and 5 are tested each on its own.
    void shots(eng::Sprite* shooter);

    SpriteList& bullets() { return bullets_; }

  private:
    // Fires one shot: the marker, a muzzle flash on the shooter and a bullet flying left.
    void fire(eng::Sprite* shooter, int opacityAfter, float flightSeconds);

    BattleLayer& battle_;
    SpriteList bullets_;
};
