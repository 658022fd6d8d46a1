/*
 * Counts the steps and presses it passes to the harness, and holds a new finger back until ten
 * steps after the last press.
 */
#include "campaign/hands.hpp"

void Hands::step(int steps) {
    for (int i = 0; i < steps; ++i) {
        h_.step();
        ++steps_;
        ++sincePress_;
    }
}

void Hands::waitToPress() {
    while (!canPress()) step();
}

void Hands::down(int finger, eng::Vec2 at) {
    waitToPress();
    h_.touchDown(finger, at);
    // Moves and lifts leave this alone, so they never wait.
    sincePress_ = 0;
    ++presses_;
}

void Hands::move(int finger, eng::Vec2 to) {
    h_.touchMove(finger, to);
}

void Hands::up(int finger, eng::Vec2 at) {
    h_.touchUp(finger, at);
}

void Hands::tap(eng::Vec2 at, int finger) {
    down(finger, at);
    up(finger, at);
    step();
}
