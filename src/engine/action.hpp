#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "geometry.hpp"
#include "ref.hpp"

namespace eng {

class Node;
class Animation;

// A timed change of a node, stepped once per game step while its node is in the running scene and the game
// loop is not paused. Zero-length actions finish at once. A move lands exactly on its target, and a
// horizontal move keeps y bit-exact.
class Action : public Ref {
  public:
    ~Action() override = default;
    virtual void start(Node* target);
    // Advances by dt seconds; returns true once finished.
    virtual bool step(float dt) = 0;
    virtual float duration() const { return 0; }
    Node* target() const { return target_; }
    void setTag(int t) { tag_ = t; }
    int tag() const { return tag_; }

  protected:
    Node* target_ = nullptr;
    int tag_ = -1;
};

// Factories of every action the game uses.
namespace actions {
RefPtr<Action> moveTo(float seconds, Vec2 to);
RefPtr<Action> moveBy(float seconds, Vec2 by);
RefPtr<Action> scaleTo(float seconds, float scale);
RefPtr<Action> scaleTo(float seconds, float sx, float sy);
RefPtr<Action> rotateTo(float seconds, float degrees);
RefPtr<Action> fadeTo(float seconds, int opacity);
RefPtr<Action> fadeIn(float seconds);
RefPtr<Action> fadeOut(float seconds);
RefPtr<Action> delay(float seconds);
RefPtr<Action> sequence(std::vector<RefPtr<Action>> steps);
RefPtr<Action> spawn(std::vector<RefPtr<Action>> together);
RefPtr<Action> repeat(RefPtr<Action> action, int times);
RefPtr<Action> repeatForever(RefPtr<Action> action);
RefPtr<Action> call(std::function<void()> fn);
RefPtr<Action> removeSelf();
RefPtr<Action> show();
RefPtr<Action> hide();
// Plays a frame animation on a Sprite target.
RefPtr<Action> animate(RefPtr<Animation> animation);
// Changes a ProgressBar target's percentage.
RefPtr<Action> progressTo(float seconds, float percent);
}  // namespace actions

}  // namespace eng
