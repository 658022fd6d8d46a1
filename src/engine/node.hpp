#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geometry.hpp"
#include "ref.hpp"

namespace eng {

class Action;
class Renderer;
struct Timer;
struct ActionEntry;

// A node of the scene graph: a transform, a z-ordered list of children it owns, running actions and timers.
//
// Children inherit position, scale, rotation and visibility, but not opacity or flip. Equal z draws in the
// order added; negative z draws behind the parent. Positive angles turn clockwise. A hidden or fully
// transparent node keeps its box, actions and timers and costs no drawing.
//
// Timers: one per node and key. A repeating timer first runs one interval (counted in whole 1/60 s steps,
// at least one) after the step in which it was scheduled, then every interval; a one-shot runs once and is
// removed before its callback runs, so the callback may schedule it again. Scheduling a key that is already
// scheduled changes only its interval (a pending one-shot keeps its end). A node's timers run in the order
// they were scheduled. Timers and actions of a node that is not in the running scene wait; those set up
// before the scene runs count from when it runs.
class Node : public Ref {
  public:
    using TimerFn = std::function<void(float dt)>;

    static RefPtr<Node> create();
    Node();
    ~Node() override;

    // Hierarchy. addChild keeps the child alive until it is removed or this node dies.
    void addChild(RefPtr<Node> child, int z = 0, int tag = kNoTag);
    // Detaches from the parent, stopping this node's (and its subtree's) actions and timers first.
    void removeFromParent();
    void removeChild(Node* child);
    void removeAllChildren();
    Node* parent() const { return parent_; }
    // The children in drawing order (z, then the order they were added).
    const std::vector<RefPtr<Node>>& children() const {
        const_cast<Node*>(this)->sortChildren();
        return children_;
    }
    // The scene this node is in while that scene runs; null otherwise.
    bool isRunning() const { return running_; }

    // Transform, in the parent's coordinates.
    Vec2 position() const { return position_; }
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    float scale() const { return scaleX_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float rotation() const { return rotation_; }
    void setRotation(float degreesClockwise) { rotation_ = degreesClockwise; }
    // Anchor as a fraction of the content size. Nodes default to (0, 0), sprites and labels to (0.5, 0.5).
    Vec2 anchorPoint() const { return anchor_; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size s) { contentSize_ = s; }
    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    int opacity() const { return opacity_; }
    virtual void setOpacity(int o) { opacity_ = o; }
    int zOrder() const { return z_; }
    void setZOrder(int z);
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

    // The content rectangle after this node's own transform, in the parent's coordinates.
    Rect boundingBox() const;
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;

    // Actions run side by side in the order started; starting one never stops another.
    Action* runAction(RefPtr<Action> action);
    void stopAllActions();
    int numberOfRunningActions() const;

    // Timers (see the class comment).
    void schedule(std::string_view key, TimerFn fn, float interval);
    void scheduleOnce(std::string_view key, TimerFn fn, float delay);
    void unschedule(std::string_view key);
    void unscheduleAllTimers();
    bool isScheduled(std::string_view key) const;

    // Called as the node joins or leaves a running scene.
    virtual void onEnter();
    virtual void onExit();

    // Draws this node (not its children) with the given world transform and inherited visibility.
    virtual void draw(Renderer& renderer, const Affine& world);

    static constexpr int kNoTag = -1;

  private:
    friend class Director;
    friend class Scheduler;
    friend class ActionManager;
    void visit(Renderer& renderer, const Affine& parentWorld);
    void sortChildren();
    // Stops the actions and timers of this node and of every node below it.
    void cleanupSubtree();

    std::vector<std::shared_ptr<Timer>> timers_;
    std::vector<std::shared_ptr<ActionEntry>> actions_;

    Node* parent_ = nullptr;
    std::vector<RefPtr<Node>> children_;
    bool childrenDirty_ = false;
    unsigned arrival_ = 0;
    Vec2 position_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    Vec2 anchor_;
    Size contentSize_;
    bool visible_ = true;
    bool running_ = false;
    int opacity_ = 255;
    int z_ = 0;
    int tag_ = kNoTag;
};

}  // namespace eng
