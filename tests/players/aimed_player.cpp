/*
 * Each step the thumb first closes the height gap, and the trigger is pulled only within 5 units
 * of the wanted height.
 */
#include "players/aimed_player.hpp"

#include <algorithm>
#include <cmath>

bool AimedPlayer::aim() {
    BattleLayer* battle = battleOf(h_);
    if (!battle || battle->won() || battle->lost()) {
        release();
        return false;
    }
    const eng::Sprite* target = nearestEnemy(*battle);
    // An empty field still returns true, so playToEnd keeps stepping until another enemy comes.
    if (!target) {
        release();
        return true;
    }
    // The destroyer's main bullet leaves 45 units below the gun.
    const float wanted = std::clamp(target->position().y + 45, 100.0f, 640.0f);
    const float heroY = battle->hero().position().y;
    if (std::fabs(heroY - wanted) > 5) {
        stick_.hold(heroY < wanted ? Joystick::kUp : Joystick::kDown);
    } else {
        release();
        if (target->position().x < 1000) trigger_.pull();
    }
    return true;
}
