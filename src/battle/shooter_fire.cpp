/*
 * Turns a shooter's walk into its five shots. On each call, shots compares the sprite's position
 * and opacity with a fixed table; a due row goes to fire, which moves the opacity on, shows the
 * muzzle flash and launches the pattern's bullets into the list that bullets() hands out. The
 * opacity is the only record of progress, so nothing is stored per shooter.
 */
#include "battle/shooter_fire.hpp"

#include <array>

#include "battle/battle_layer.hpp"
#include "engine/action.hpp"

using namespace eng;

namespace {

struct Shot {
    float atOrLeftOf;  // design x
    int opacityBefore;
    float flightSeconds;
};

// A level bullet flies 1100 design units, so it covers 550 a second in the first row and about 393
// in the last.
constexpr std::array<Shot, 5> kShots = {{
    {900, 255, 2.0f},
    {750, 254, 2.2f},
    {600, 253, 2.4f},
    {450, 252, 2.6f},
    {300, 251, 2.8f},
}};

}  // namespace

void ShooterFire::shots(Sprite* shooter) {
    const float sx = battle_.scaleX;
    auto due = [&](const Shot& shot) {
        return shooter->position().x <= shot.atOrLeftOf * sx && shooter->opacity() == shot.opacityBefore;
    };
    // Firing sets the opacity the next row waits for, so without the break a shooter already past
    // 750 would send shots 1 and 2 in one tick.
    for (int i = 0; i < 3; ++i) {
        if (due(kShots[i])) {
            fire(shooter, kShots[i].opacityBefore - 1, kShots[i].flightSeconds);
            break;
        }
    }
    // At design x 400 with opacity 253, shot 3 fires above and leaves 252, so shot 4 follows in
    // the same tick; shot 5 still waits for x 300.
    for (int i = 3; i < 5; ++i) {
        if (due(kShots[i])) fire(shooter, kShots[i].opacityBefore - 1, kShots[i].flightSeconds);
    }
}

void ShooterFire::fire(Sprite* shooter, int opacityAfter, float flightSeconds) {
    BattleLayer& b = battle_;
    const Vec2 at = shooter->position();
    const float m = b.scaleMin;
    shooter->setOpacity(opacityAfter);

    auto flash = Sprite::create("R_Bullet_Fire_2_1.png");
    shooter->addChild(flash);
    b.armoury().BulleteAnim(flash.get());
    flash->setFlippedX(true);
    flash->setPosition(-25, 65);

    for (float below : pattern_.below) {
        auto bullet = Sprite::create(pattern_.picture);
        b.addChild(bullet, 11);
        bullet->setScale(0.75f * m);
        bullet->setOpacity(0);
        bullets_.add(bullet);
        const Vec2 start{at.x - 90 * m, at.y - below * m};
        bullet->setPosition(start);
        // A level bullet flies 1100 units on from its own start; a rising one ends level with the zombie.
        const Vec2 end = pattern_.levelFlight ? Vec2{start.x - 1100 * b.scaleX, start.y}
                                              : Vec2{at.x - 1100 * b.scaleX, at.y};
        // The callback keeps raw pointers, so this ShooterFire must outlive the flight; erase does
        // nothing if the bullet is already off the list.
        SpriteList* list = &bullets_;
        Sprite* self = bullet.get();
        // A bullet that missed leaves the list with the scene when its flight ends.
        bullet->runAction(
            actions::sequence({actions::delay(0), actions::fadeIn(0), actions::moveTo(flightSeconds, end),
                               actions::call([list, self] { list->erase(self); }), actions::removeSelf()}));
    }
}
