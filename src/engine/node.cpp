/*
 * Implements the scene tree: child lists, transforms, entering and leaving a running scene, and
 * the drawing walk. A parent owns its children through RefPtr while a child points back with a
 * plain pointer, so the code that detaches a child also clears its parent_. Adding a child or
 * changing z only marks the list dirty, and sorting waits until the order is next needed. Loops
 * that call onEnter, onExit or cleanupSubtree walk their own list, since such callbacks may change
 * children_.
 */
#include "node.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "action_manager.hpp"
#include "director.hpp"
#include "scheduler.hpp"

namespace eng {

namespace {
unsigned nextArrival = 0;
}

RefPtr<Node> Node::create() {
    return make<Node>();
}

Node::Node() = default;

Node::~Node() {
    Scheduler::get().unscheduleAll(this);
    ActionManager::get().removeAll(this);
    Director::get().eventDispatcher().removeListenersFor(this);
    // A child that is also held elsewhere outlives this node, so its parent_ must not keep
    // pointing here.
    for (auto& child : children_) child->parent_ = nullptr;
}

// A null child, or one that still has a parent, is ignored, so moving a node means removing it
// first. If this node isn't running, the child waits for this node's own onEnter.
void Node::addChild(RefPtr<Node> child, int z, int tag) {
    if (!child || child->parent_) return;
    child->parent_ = this;
    child->z_ = z;
    if (tag != kNoTag) child->tag_ = tag;
    child->arrival_ = ++nextArrival;
    Node* added = child.get();
    children_.push_back(std::move(child));
    childrenDirty_ = true;
    if (running_) added->onEnter();
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeChild(Node* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return;
    // The list may hold the last reference and onExit may drop it; this one keeps the child valid
    // until the end.
    RefPtr<Node> keepAlive = *it;
    if (child->running_) child->onExit();
    child->cleanupSubtree();
    child->parent_ = nullptr;
    // The exit may have changed the list, so look again.
    std::erase_if(children_, [&](const auto& c) { return c.get() == child; });
}

void Node::removeAllChildren() {
    std::vector<RefPtr<Node>> old;
    // Emptying children_ first lets an onExit add or remove children without disturbing this loop.
    old.swap(children_);
    for (auto& child : old) {
        if (child->running_) child->onExit();
        child->cleanupSubtree();
        child->parent_ = nullptr;
    }
}

void Node::cleanupSubtree() {
    stopAllActions();
    unscheduleAllTimers();
    std::vector<RefPtr<Node>> children = children_;
    for (auto& child : children) child->cleanupSubtree();
}

void Node::setZOrder(int z) {
    if (z == z_) return;
    z_ = z;
    // The new number places the node after siblings already at that z, as if it had just been
    // added there.
    arrival_ = ++nextArrival;
    if (parent_) parent_->childrenDirty_ = true;
}

void Node::sortChildren() {
    if (!childrenDirty_) return;
    std::sort(children_.begin(), children_.end(), [](const auto& l, const auto& r) {
        // std::sort isn't stable, so arrival_ has to settle equal z.
        return l->z_ != r->z_ ? l->z_ < r->z_ : l->arrival_ < r->arrival_;
    });
    childrenDirty_ = false;
}

Affine Node::nodeToParentTransform() const {
    // Scale, then turn clockwise, then move; the anchor point of the content sits at the position.
    double radians = double(rotation_) * std::numbers::pi / 180.0;
    float cosine = float(std::cos(radians)), sine = float(std::sin(radians));
    if (rotation_ == 0) cosine = 1, sine = 0;
    Affine t;
    t.a = scaleX_ * cosine;
    t.b = -scaleX_ * sine;
    t.c = scaleY_ * sine;
    t.d = scaleY_ * cosine;
    float ax = anchor_.x * contentSize_.width, ay = anchor_.y * contentSize_.height;
    // Places the anchor, not the corner, at the position: a 100 by 50 node anchored at (0.5, 0.5)
    // and placed at (200, 100), unturned and unscaled, gets the offset (150, 75).
    t.tx = position_.x - (t.a * ax + t.c * ay);
    t.ty = position_.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Each ancestor multiplies from the left, so a point passes through this node's transform
    // first and the root's last.
    for (Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return nodeToWorldTransform().inverse().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return nodeToWorldTransform().apply(nodePoint);
}

Rect Node::boundingBox() const {
    Affine t = nodeToParentTransform();
    Vec2 corners[4] = {t.apply({0, 0}), t.apply({contentSize_.width, 0}), t.apply({0, contentSize_.height}),
                       t.apply({contentSize_.width, contentSize_.height})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    // After a turn or a negative scale any corner can be the outermost. A 100 by 50 box turned by
    // 90 degrees gives 50 by 100.
    for (auto& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

Action* Node::runAction(RefPtr<Action> action) {
    if (!action) return nullptr;
    return ActionManager::get().add(this, std::move(action));
}

void Node::stopAllActions() {
    ActionManager::get().removeAll(this);
}

int Node::numberOfRunningActions() const {
    return int(actions_.size());
}

void Node::schedule(std::string_view key, TimerFn fn, float interval) {
    Scheduler::get().schedule(this, key, std::move(fn), interval, true);
}

void Node::scheduleOnce(std::string_view key, TimerFn fn, float delay) {
    Scheduler::get().schedule(this, key, std::move(fn), delay, false);
}

void Node::unschedule(std::string_view key) {
    Scheduler::get().unschedule(this, key);
}

void Node::unscheduleAllTimers() {
    Scheduler::get().unscheduleAll(this);
}

bool Node::isScheduled(std::string_view key) const {
    return Scheduler::get().isScheduled(this, key);
}

void Node::onEnter() {
    running_ = true;
    std::vector<RefPtr<Node>> children = children_;
    // An earlier sibling's onEnter may have removed a child or already made it run; the copy still
    // lists it, so both are checked.
    for (auto& child : children)
        if (child->parent_ == this && !child->running_) child->onEnter();
}

void Node::onExit() {
    running_ = false;
    std::vector<RefPtr<Node>> children = children_;
    for (auto& child : children)
        if (child->running_) child->onExit();
}

void Node::draw(Renderer&, const Affine&) {}

void Node::visit(Renderer& renderer, const Affine& parentWorld) {
    if (!visible_) return;
    sortChildren();
    Affine world = parentWorld * nodeToParentTransform();
    size_t i = 0;
    // The list is sorted, so this stops at the first z of 0 or more: with z of -1, 0 and 2, one
    // child is drawn behind this node and two in front.
    for (; i < children_.size() && children_[i]->z_ < 0; ++i) children_[i]->visit(renderer, world);
    if (opacity_ > 0) draw(renderer, world);
    for (; i < children_.size(); ++i) children_[i]->visit(renderer, world);
}

}  // namespace eng
