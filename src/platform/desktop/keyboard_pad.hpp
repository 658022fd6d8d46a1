#pragma once

#include "engine/geometry.hpp"

// The keyboard standing in for the two fingers a battle needs, while the running screen has set a virtual
// pad: the arrows, or the four keys under the left hand (W A S D on QWERTY), hold a finger on the joystick
// pushed that way, Space holds a finger on the fire point.
// They go through the same touch path as real fingers. The battle ends its touches without telling fingers
// apart, so when one stand-in finger lifts while the other's key is still held, the other is pressed again:
// the hero keeps walking while a direction key is held although shots end touches, and the saw keeps cutting
// while Space is held although direction keys come and go. Nothing stays pressed once its key is up.
class KeyboardPad {
  public:
    enum class Key { Left, Right, Up, Down, Fire };

    static constexpr int kJoystickFinger = 1 << 20;
    static constexpr int kFireFinger = (1 << 20) + 1;

    // One of the pad's keys went down or up.
    void key(Key key, bool down);
    // Brings the stand-in fingers in line with the keys held and the pad (call after each event and frame).
    void update();
    // Lifts both stand-in fingers (the pad is gone).
    void releaseAll();
    // Takes both stand-in fingers from the game without acting, as a touch cancelled, and forgets the keys
    // held: a message came over them, or the focus went. A key counts again once it is pressed anew.
    void cancel();

  private:
    void press(int finger, eng::Vec2 at);
    void move(int finger, eng::Vec2 to);
    void lift(int finger, eng::Vec2 at);
    void cancelFinger(int finger, eng::Vec2 at);
    void pressJoystick(eng::Vec2 centre, eng::Vec2 target);

    bool left_ = false, right_ = false, up_ = false, down_ = false, fire_ = false;
    bool joystickDown_ = false, fireDown_ = false;
    eng::Vec2 joystickAt_, fireAt_;
};
