#include "battle/bosses/chase.hpp"

#include "engine/action.hpp"

void reAim(eng::Sprite& boss, eng::Vec2 target, float scaleX, float secondsPer1024) {
    const eng::Vec2 at = boss.position();
    // The pictures face left; running right they are mirrored.
    const bool right = at.x <= target.x;
    boss.setFlippedX(right);
    const float distance = right ? target.x - at.x : at.x - target.x;
    boss.runAction(eng::actions::moveTo(distance / (1024 * scaleX) * secondsPer1024, target));
}
