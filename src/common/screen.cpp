/*
 * Prepares a screen's touch input and scaling, then reduces each touch event to one point for the
 * derived class. The listener's callbacks go to the virtual touchesBegan, touchesMoved and
 * touchesEnded, whose defaults convert the first finger and call the matching onTouch hook. The
 * position helpers are of no use before init(), because the scales are still 0.
 */
#include "common/screen.hpp"

#include "engine/director.hpp"
#include "engine/platform_services.hpp"

Screen::Screen() : winSize(eng::Director::get().winSize()) {}

bool Screen::init() {
    if (!eng::Layer::init()) return false;

    touchListener = eng::TouchListener::create();
    touchListener->onTouchesBegan = [this](const std::vector<eng::Touch*>& touches) {
        touchesBegan(touches);
    };
    touchListener->onTouchesMoved = [this](const std::vector<eng::Touch*>& touches) {
        touchesMoved(touches);
    };
    touchListener->onTouchesEnded = [this](const std::vector<eng::Touch*>& touches) {
        touchesEnded(touches);
    };
    eng::Director::get().eventDispatcher().addListener(touchListener, this);

    // Set before build(), which can then place things by them. A 1280 x 720 window gives scaleX
    // 1.25, scaleY 0.9375, scaleAvg 1.09375 and scaleMin 0.9375.
    scaleX = winSize.width / kDesignWidth;
    scaleY = winSize.height / kDesignHeight;
    scaleAvg = (scaleX + scaleY) / 2;
    scaleMin = scaleX < scaleY ? scaleX : scaleY;

    return build();
}

void Screen::TouchEnable(bool enabled) {
    // The listener is null until init() has made it.
    if (touchListener) touchListener->setEnabled(enabled);
}

eng::Vec2 Screen::GetPosition(float x, float y) const {
    return {x * scaleX, y * scaleY};
}

eng::Vec2 Screen::GetPositionMin(float x, float y) const {
    return {x * scaleMin + positionMinOffset(), y * scaleMin};
}

eng::Vec2 Screen::pointOf(const eng::Touch& touch) const {
    return convertToNodeSpace(touch.location);
}

void Screen::touchesBegan(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    const eng::Touch& first = *touches.front();
    eng::log("X=%f ,Y=%f", first.location.x, first.location.y);
    // Stored before the hook runs, so onTouchBegan can already read it.
    touchPoint = pointOf(first);
    onTouchBegan(touchPoint);
}

void Screen::touchesMoved(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    onTouchMoved(pointOf(*touches.front()));
}

void Screen::touchesEnded(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    onTouchEnded(pointOf(*touches.front()));
}
