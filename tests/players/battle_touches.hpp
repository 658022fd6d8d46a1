#pragma once

// What every battle player of the tests shares: the battle being fought, the enemy nearest to getting
// past, a thumb on the joystick and a finger that fires.

#include "battle/battle_layer.hpp"
#include "harness/harness.hpp"
#include "players/screen_lookup.hpp"

// The joystick knob's rest point and the open ground where a touch fires (design points).
constexpr eng::Vec2 kKnob{150, 126};
constexpr eng::Vec2 kFirePoint{700, 420};

// The battle of the running scene, if one runs.
inline BattleLayer* battleOf(Harness& h) {
    return screenOf<BattleLayer>(h);
}

// Starts a level the way the shop's play button does, with the loadout already chosen, and steps once.
// Throws when no battle runs then.
BattleLayer& startLevel(Harness& h, int level);

// The zombie or boss nearest to the left edge, or none.
const eng::Sprite* nearestEnemy(BattleLayer& battle);

// A thumb on the joystick, held in one direction at a time.
class Joystick {
  public:
    // How far the knob is pushed, one way at a time.
    static constexpr eng::Vec2 kUp{0, 30}, kDown{0, -30}, kLeft{-30, 0}, kRight{30, 0};

    Joystick(Harness& h, int finger) : h_(h), finger_(finger) {}

    // Puts the thumb on the knob and pushes it; nothing while it is already pushed that way.
    void hold(eng::Vec2 push);
    // Lifts the thumb, if it is down.
    void release();
    // The screen missed a touch (it takes none while the mech reloads), so the hero may stand with the
    // thumb down or walk on with it up: the next hold or release lifts the thumb and starts afresh.
    void touchAgain();
    bool holding() const { return holding_; }

  private:
    Harness& h_;
    int finger_;
    bool holding_ = false;
    eng::Vec2 push_{};
};

// The finger that fires: a tap on open ground once every so many steps that it is pulled.
class Trigger {
  public:
    Trigger(Harness& h, int finger, int tapEvery) : h_(h), finger_(finger), tapEvery_(tapEvery) {}

    // Counts a step on which the player wants to fire, and taps when enough have passed.
    void pull();

  private:
    Harness& h_;
    int finger_;
    int tapEvery_;
    int sinceShot_ = 100;
};

// A player of one battle: each step it looks at the battle and moves its fingers, and the game steps.
class BattlePlayer {
  public:
    virtual ~BattlePlayer() = default;
    BattlePlayer(const BattlePlayer&) = delete;
    BattlePlayer& operator=(const BattlePlayer&) = delete;

    // Touches for one step (the caller steps the game); false when no battle is being fought.
    virtual bool aim() = 0;
    // Plays until the level has ended or the game time is up, then lifts its thumb.
    void playToEnd(double maxSeconds);
    void release() { stick_.release(); }

  protected:
    // Fingers of their own, clear of those a test or a driver taps buttons with.
    static constexpr int kJoystickFinger = 20, kFireFinger = 21;

    BattlePlayer(Harness& h, int tapEvery)
        : h_(h), stick_(h, kJoystickFinger), trigger_(h, kFireFinger, tapEvery) {}

    Harness& h_;
    Joystick stick_;
    Trigger trigger_;
};
