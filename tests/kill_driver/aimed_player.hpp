#pragma once

// A player who fights on purpose: the enemy nearest the hero is the target; the hero walks to the height
// where the gun's bullets meet it and, standing, fires about ten times a second. Used by the kill driver
// (to earn coins) and by the fault tests (to win a level before playing carelessly on its victory).

#include <algorithm>
#include <cmath>

#include "battle/battle_layer.hpp"
#include "harness/harness.hpp"

class AimedPlayer {
  public:
    static constexpr eng::Vec2 kKnob{150, 126};  // the joystick's rest point
    static constexpr int kJoystickFinger = 20, kFireFinger = 21;

    explicit AimedPlayer(Harness& h) : h_(h) {}

    // The battle of the running scene, if one runs.
    static BattleLayer* battleOf(Harness& h) {
        if (!h.scene() || h.scene()->children().empty()) return nullptr;
        return dynamic_cast<BattleLayer*>(h.scene()->children().front().get());
    }

    // Touches for one step of play (the caller steps); false when no battle is being fought.
    bool aim() {
        BattleLayer* battle = battleOf(h_);
        if (!battle || battle->won() || battle->lost()) {
            release();
            return false;
        }
        const eng::Sprite* target = nearestEnemy(*battle);
        if (!target) {
            release();
            return true;
        }
        // Bullets leave about 45 units below the gun.
        const float wanted = std::clamp(target->position().y + 45, 100.0f, 640.0f);
        const float heroY = battle->hero().position().y;
        if (std::fabs(heroY - wanted) > 5) {
            hold(heroY < wanted ? 1 : -1);
        } else {
            release();
            if (target->position().x < 1000 && ++sinceShot_ >= 6) {
                h_.tap({700, 420}, kFireFinger);
                sinceShot_ = 0;
            }
        }
        return true;
    }

    void release() {
        if (direction_ == 0) return;
        h_.touchUp(kJoystickFinger, kKnob);
        direction_ = 0;
    }

  private:
    static const eng::Sprite* nearestEnemy(BattleLayer& battle) {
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

    void hold(int up) {
        if (direction_ == up) return;
        release();
        h_.touchDown(kJoystickFinger, kKnob);
        h_.touchMove(kJoystickFinger, {kKnob.x, kKnob.y + up * 30});
        direction_ = up;
    }

    Harness& h_;
    int direction_ = 0;
    int sinceShot_ = 100;
};
