#pragma once

// The base of every screen: the main menu, the level map, the popup layer and the levels.
//
// A screen is laid out in a 1024 x 768 landscape design space and maps design points to window points
// with its own scale factors, taken once from the window size when it is built: a full-window background
// goes to GetPosition(512, 384) scaled by scaleX and scaleY; sprites and buttons are scaled by scaleMin and
// placed with GetPosition (positions stretch, pictures keep their aspect), a few with GetPositionMin.
//
// Building a screen: derive, put the screen's own set-up in build(), and make it with
// createScreen<MyScreen>(), which constructs it, runs init() (the engine layer's set-up, the touch
// listener, the scale factors, then build()) and yields nothing when that fails. The screen's touch
// listener gets all fingers of an event; by default only the first touch of each event counts, and it
// arrives at onTouchBegan / onTouchMoved / onTouchEnded in the screen's own coordinates (touch-began also
// logs it and stores it in touchPoint). Screens that need every finger override touchesBegan and friends.

#include <vector>

#include "engine/layer.hpp"
#include "engine/touch.hpp"

class Screen : public eng::Layer {
  public:
    static constexpr float kDesignWidth = 1024;
    static constexpr float kDesignHeight = 768;

    // The engine layer's set-up, the touch listener, the scale factors, then build().
    bool init() override;

    // Switches the screen's touch listener on or off. The screen's menus are separate: openers of popups
    // switch both.
    void TouchEnable(bool enabled);

    // Design point to window point: (x * scaleX, y * scaleY).
    eng::Vec2 GetPosition(float x, float y) const;
    // Design point to window point: (x * scaleMin + offset, y * scaleMin); the offset is the
    // positionMinOffset() hook (0 except in the popup layer, which centres its 4:3 panel).
    eng::Vec2 GetPositionMin(float x, float y) const;

    eng::Size winSize;  // the window size when the screen was constructed
    float scaleX = 0, scaleY = 0, scaleMin = 0, scaleAvg = 0;
    eng::Vec2 touchPoint;  // where the last touch-down landed, in the screen's coordinates

  protected:
    Screen();

    // The screen's own set-up; false fails the creation.
    virtual bool build() = 0;

    // Horizontal offset added by GetPositionMin.
    virtual float positionMinOffset() const { return 0; }

    // All fingers of one event. The defaults take the first touch only.
    virtual void touchesBegan(const std::vector<eng::Touch*>& touches);
    virtual void touchesMoved(const std::vector<eng::Touch*>& touches);
    virtual void touchesEnded(const std::vector<eng::Touch*>& touches);

    // The first touch of an event, in the screen's coordinates.
    virtual void onTouchBegan(eng::Vec2 point) {}
    virtual void onTouchMoved(eng::Vec2 point) {}
    virtual void onTouchEnded(eng::Vec2 point) {}

    // A touch's location in the screen's coordinates.
    eng::Vec2 pointOf(const eng::Touch& touch) const;

    eng::RefPtr<eng::TouchListener> touchListener;
};

// Constructs a screen, runs its set-up and hands it back, or nothing when the set-up failed.
template <class T>
eng::RefPtr<T> createScreen() {
    eng::RefPtr<T> screen(new T());
    if (!screen->init()) return nullptr;
    return screen;
}
