#pragma once

#include "engine/geometry.hpp"
#include "harness/harness.hpp"

// The player's hands and clock: every touch and every game step of the campaign goes through here. New
// fingers go down at a human rate, at most six a second (one every ten steps of 1/60 s), and the game
// time played is counted.
class Hands {
  public:
    static constexpr int kStepsBetweenPresses = 10;

    explicit Hands(Harness& h) : h_(h) {}

    Harness& harness() const { return h_; }
    // Game steps forward.
    void step(int steps = 1);
    void seconds(double s) { step(int(s * 60 + 0.5)); }
    long long stepsPlayed() const { return steps_; }
    double secondsPlayed() const { return double(steps_) / 60.0; }

    // True when a finger may go down now.
    bool canPress() const { return sincePress_ >= kStepsBetweenPresses; }
    // Waits, stepping the game, until a finger may go down.
    void waitToPress();
    // A finger down, moved, up (design points). down() waits for its turn.
    void down(int finger, eng::Vec2 at);
    void move(int finger, eng::Vec2 to);
    void up(int finger, eng::Vec2 at);
    // A tap: down and up at one point, then a step so the screen answers.
    void tap(eng::Vec2 at, int finger = 0);
    int presses() const { return presses_; }

  private:
    Harness& h_;
    long long steps_ = 0;
    int sincePress_ = kStepsBetweenPresses;
    int presses_ = 0;
};
