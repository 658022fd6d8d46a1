#pragma once

#include <vector>

#include "battle/sprite_list.hpp"
#include "engine/sprite.hpp"

class BattleLayer;

// What one shot sends: its bullets' picture, each bullet's start below the zombie (design units times
// scaleMin; one bullet per entry, made in this order), and whether they fly level (else they rise to the
// zombie's own height over their flight).
struct ShotPattern {
    const char* picture = "Bullet.png";
    std::vector<float> below = {40};
    bool levelFlight = false;
};

// The fire of a shooting kind: five shots at fixed points of its walk, and the bullet list that carries
// them to the hero. The shooter fires single bullets; the volley zombie fires the same five shots as
// volleys of three level bullets into its own list. The shots do not aim; the attack tick tests the
// bullets against the ball hit box.
//
// A shooter's opacity counts its shots: 255 before the first, then 254 down to 250 after the fifth (too
// small a change to see). So a shooter at 253 has fired twice; it is not biting.
class ShooterFire {
  public:
    explicit ShooterFire(BattleLayer& battle, ShotPattern pattern = {})
        : battle_(battle), pattern_(std::move(pattern)) {}

    // The attack tick's shot step for one shooter: shots 1 to 3 form one chain (at most one of them per
    // tick), then shots 4 and 5 are tested each on its own.
    void shots(eng::Sprite* shooter);

    SpriteList& bullets() { return bullets_; }

  private:
    // Fires one shot: the marker, a muzzle flash on the shooter and a bullet flying left.
    void fire(eng::Sprite* shooter, int opacityAfter, float flightSeconds);

    BattleLayer& battle_;
    ShotPattern pattern_;
    SpriteList bullets_;
};
