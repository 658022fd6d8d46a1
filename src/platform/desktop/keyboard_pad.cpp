#include "keyboard_pad.hpp"

#include <cmath>

#include "engine/director.hpp"

namespace {
// The dispatcher takes window points with the origin at the top left; the pad is given bottom left.
std::vector<std::pair<int, eng::Vec2>> at(int finger, eng::Vec2 p) {
    // In a window 720 high, a y of 100 from the top becomes 620.
    return {{finger, {p.x, eng::Director::get().winSize().height - p.y}}};
}
}  // namespace

void KeyboardPad::key(Key key, bool down) {
    switch (key) {
        case Key::Left:
            left_ = down;
            break;
        case Key::Right:
            right_ = down;
            break;
        case Key::Up:
            up_ = down;
            break;
        case Key::Down:
            down_ = down;
            break;
        case Key::Fire:
            fire_ = down;
            break;
    }
}

void KeyboardPad::press(int finger, eng::Vec2 p) {
    eng::Director::get().eventDispatcher().touchesBegan(at(finger, p));
}
void KeyboardPad::move(int finger, eng::Vec2 p) {
    eng::Director::get().eventDispatcher().touchesMoved(at(finger, p));
}
void KeyboardPad::lift(int finger, eng::Vec2 p) {
    eng::Director::get().eventDispatcher().touchesEnded(at(finger, p));
}

void KeyboardPad::cancelFinger(int finger, eng::Vec2 p) {
    eng::Director::get().eventDispatcher().touchesCancelled(at(finger, p));
}

void KeyboardPad::pressJoystick(eng::Vec2 centre, eng::Vec2 target) {
    press(kJoystickFinger, centre);
    move(kJoystickFinger, target);
    joystickDown_ = true;
    joystickAt_ = target;
}

void KeyboardPad::update() {
    const eng::Director::VirtualPad* pad = eng::Director::get().virtualPad();
    if (!pad) return releaseAll();

    // Opposite keys cancel out, so left and right alone lift the finger. Dividing by the length
    // keeps diagonals within the travel: right and up give about 0.707 each way.
    float dx = float(right_) - float(left_), dy = float(up_) - float(down_);
    if (dx != 0 || dy != 0) {
        float length = std::hypot(dx, dy);
        eng::Vec2 target = pad->joystickCentre + eng::Vec2{dx / length, dy / length} * pad->travel;
        if (!joystickDown_)
            pressJoystick(pad->joystickCentre, target);
        else if (!(target == joystickAt_)) {
            move(kJoystickFinger, target);
            joystickAt_ = target;
        }
    } else if (joystickDown_) {
        lift(kJoystickFinger, joystickAt_);
        joystickDown_ = false;
        // fireDown_ stays true, so if the fire key is up by now too, the block below lifts this
        // new press at once.
        if (fireDown_) {
            lift(kFireFinger, fireAt_);
            press(kFireFinger, fireAt_);
        }
    }

    if (fire_ && !fireDown_) {
        fireAt_ = pad->firePoint;
        press(kFireFinger, fireAt_);
        fireDown_ = true;
    } else if (!fire_ && fireDown_) {
        lift(kFireFinger, fireAt_);
        fireDown_ = false;
        if (joystickDown_) {
            lift(kJoystickFinger, joystickAt_);
            pressJoystick(pad->joystickCentre, joystickAt_);
        }
    }
}

// The key flags are kept, so keys still held press again at the first update() that finds a pad.
void KeyboardPad::releaseAll() {
    if (joystickDown_) lift(kJoystickFinger, joystickAt_);
    if (fireDown_) lift(kFireFinger, fireAt_);
    joystickDown_ = fireDown_ = false;
}

void KeyboardPad::cancel() {
    // Cleared first of all, or the next update() would press the fingers again.
    left_ = right_ = up_ = down_ = fire_ = false;
    if (joystickDown_) cancelFinger(kJoystickFinger, joystickAt_);
    if (fireDown_) cancelFinger(kFireFinger, fireAt_);
    joystickDown_ = fireDown_ = false;
}
