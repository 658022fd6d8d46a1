/*
 * Starts levels, picks targets and turns a player's wishes into touches; playToEnd alternates aim
 * with one game step until aim returns false or the time, at 60 steps a second, runs out.
 */
#include "players/battle_touches.hpp"

#include <stdexcept>
#include <string>

#include "common/scene_manager.hpp"

BattleLayer& startLevel(Harness& h, int level) {
    SceneManager::OnLevel(level);
    h.step();
    BattleLayer* battle = battleOf(h);
    if (!battle) throw std::runtime_error("Level " + std::to_string(level) + " did not start");
    return *battle;
}

const eng::Sprite* nearestEnemy(BattleLayer& battle) {
    const eng::Sprite* best = nullptr;
    auto consider = [&](const eng::Sprite* s) {
        if (s && (!best || s->position().x < best->position().x)) best = s;
    };
    for (ZombieKind kind : battle.plan().kindsSent()) {
        for (const auto& z : battle.horde().list(kind).items()) consider(z.get());
    }
    if (battle.boss()) consider(battle.boss()->body());
    return best;
}

void Joystick::hold(eng::Vec2 push) {
    if (holding_ && push_.x == push.x && push_.y == push.y) return;
    release();
    h_.touchDown(finger_, kKnob);
    h_.touchMove(finger_, {kKnob.x + push.x, kKnob.y + push.y});
    push_ = push;
    holding_ = true;
}

void Joystick::release() {
    if (!holding_) return;
    h_.touchUp(finger_, kKnob);
    holding_ = false;
}

// A zero push equals none of the four directions, so the next hold cannot return early, and
// holding_ makes release send the touch-up.
void Joystick::touchAgain() {
    holding_ = true;
    push_ = {};
}

void Trigger::pull() {
    // The count starts at 100, so the first pull taps at once; with tapEvery_ 6, five pulls then
    // pass before the sixth taps.
    if (++sinceShot_ < tapEvery_) return;
    h_.tap(kFirePoint, finger_);
    sinceShot_ = 0;
}

void BattlePlayer::playToEnd(double maxSeconds) {
    for (int i = 0; i < maxSeconds * 60 && aim(); ++i) h_.step();
    release();
}
