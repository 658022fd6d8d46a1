/*
 * Turns raw finger events into menu presses and listener calls. Each batch goes through
 * dispatch(), which updates the stored touches and offers every finger to the menus first; a
 * finger claimed by a menu stays with it until it ends and never reaches the listeners. The
 * remaining fingers go to listeners from the topmost node down. Ends that a disabled listener
 * misses are stored and handed over later by deliverPendingEnds().
 */
#include "touch.hpp"

#include <algorithm>
#include <unordered_map>

#include "director.hpp"
#include "menu.hpp"

namespace eng {

Vec2 Touch::locationInView() const {
    // Flips the y axis: in a window 320 high, a location with y 100 becomes 220 in the view.
    return {location.x, Director::get().winSize().height - location.y};
}

RefPtr<TouchListener> TouchListener::create() {
    return make<TouchListener>();
}

void TouchListener::setEnabled(bool enabled) {
    enabled_ = enabled;
}

void EventDispatcher::addListener(RefPtr<TouchListener> listener, Node* owner) {
    if (listener && owner) listeners_.push_back({std::move(listener), owner});
}

void EventDispatcher::removeListenersFor(Node* owner) {
    std::erase_if(listeners_, [&](const Registration& r) { return r.owner == owner; });
}

void EventDispatcher::touchesBegan(const std::vector<std::pair<int, Vec2>>& f) {
    dispatch(Phase::Began, f);
}
void EventDispatcher::touchesMoved(const std::vector<std::pair<int, Vec2>>& f) {
    dispatch(Phase::Moved, f);
}
void EventDispatcher::touchesEnded(const std::vector<std::pair<int, Vec2>>& f) {
    dispatch(Phase::Ended, f);
}
void EventDispatcher::touchesCancelled(const std::vector<std::pair<int, Vec2>>& f) {
    dispatch(Phase::Cancelled, f);
}

// Drops the fingers in progress and what listeners remember of them; the registrations themselves
// stay.
void EventDispatcher::reset() {
    touches_.clear();
    claimed_.clear();
    for (auto& r : listeners_) {
        r.listener->seen_.clear();
        r.listener->pendingEnds_.clear();
    }
}

namespace {

// The nodes of the running scene in drawing order, each with whether it and all its parents are visible.
void collectDrawOrder(Node* node, bool visible, std::vector<std::pair<Node*, bool>>& out) {
    visible = visible && node->isVisible();
    auto& children = node->children();
    size_t i = 0;
    // Relies on children being sorted by z order. With children at -1, 0 and 2, the output is the
    // -1 child, the node itself, then 0 and 2.
    for (; i < children.size() && children[i]->zOrder() < 0; ++i)
        collectDrawOrder(children[i].get(), visible, out);
    out.push_back({node, visible});
    for (; i < children.size(); ++i) collectDrawOrder(children[i].get(), visible, out);
}

}  // namespace

bool EventDispatcher::offerToMenus(Phase phase, Touch& touch) {
    if (phase == Phase::Began) {
        Scene* scene = Director::get().runningScene();
        if (!scene) return false;
        std::vector<std::pair<Node*, bool>> order;
        collectDrawOrder(scene, true, order);
        // Walks backwards so that the menu drawn last, on top, gets the first chance. A menu
        // already tracking an item is skipped, so it follows one finger at a time.
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            auto* menu = dynamic_cast<Menu*>(it->first);
            if (!menu || !it->second || !menu->isEnabled() || !menu->isRunning() || menu->tracked_) continue;
            MenuItem* item = menu->itemAt(touch.location);
            if (!item) continue;
            menu->tracked_ = item;
            menu->trackedFinger_ = touch.id;
            // The claim holds a reference, so the menu outlives its removal from the scene while
            // the finger is down.
            claimed_[touch.id] = RefPtr<Node>(menu);
            item->selected();
            return true;
        }
        return false;
    }
    auto claim = claimed_.find(touch.id);
    if (claim == claimed_.end()) return false;
    RefPtr<Menu> menu(static_cast<Menu*>(claim->second.get()));
    // The local reference above keeps the menu alive once its claim is gone.
    if (phase != Phase::Moved) claimed_.erase(claim);
    // The finger still counts as taken even if the menu no longer tracks it, so listeners don't
    // get the rest of a touch whose start they never saw.
    if (menu->trackedFinger_ != touch.id || !menu->tracked_) return true;
    RefPtr<MenuItem> item = menu->tracked_;
    bool inside =
        menu->isRunning() && item->parent() == menu.get() && menu->itemAt(touch.location) == item.get();
    if (phase == Phase::Moved) {
        // Pressed while the finger is on it, released look while it is off.
        if (inside && !item->isSelected()) item->selected();
        if (!inside && item->isSelected()) item->unselected();
        return true;
    }
    // Tracking is cleared before activate() runs, so the item's action finds the menu ready for a
    // new press.
    menu->tracked_ = nullptr;
    menu->trackedFinger_ = -1;
    item->unselected();
    // Sliding off before lifting, or a cancelled touch, releases the item without activating it.
    if (phase == Phase::Ended && inside && menu->isEnabled()) item->activate();
    return true;
}

void EventDispatcher::dispatch(Phase phase, const std::vector<std::pair<int, Vec2>>& fingers) {
    Director& director = Director::get();
    director.beginTouch();
    float height = director.winSize().height;
    // These pointers lead into touches_, so the entries must stay there until the listeners have
    // run; ended fingers are erased only afterwards.
    std::vector<Touch*> free;
    for (auto& [id, view] : fingers) {
        // View y grows downwards: at height 320, a view y of 50 becomes 270.
        Vec2 location{view.x, height - view.y};
        Touch* touch = nullptr;
        if (phase == Phase::Began) {
            touch = &touches_[id];
            *touch = Touch{id, location, location, location};
        } else {
            auto it = touches_.find(id);
            if (it == touches_.end()) continue;  // a finger never seen going down
            touch = &it->second;
            touch->previousLocation = touch->location;
            touch->location = location;
        }
        if (!offerToMenus(phase, *touch)) free.push_back(touch);
    }

    if (!free.empty()) {
        // Listeners of nodes drawn on top first; only those in the running scene.
        std::unordered_map<Node*, size_t> rank;
        if (Scene* scene = director.runningScene()) {
            std::vector<std::pair<Node*, bool>> order;
            collectDrawOrder(scene, true, order);
            // Later in drawing order means a higher rank. The visibility flag is not consulted
            // here, so listeners of hidden nodes still receive touches.
            for (size_t i = 0; i < order.size(); ++i) rank[order[i].first] = i;
        }
        // Copies of the registrations, so handlers can add or remove listeners without disturbing
        // this loop.
        std::vector<std::pair<size_t, Registration>> targets;
        for (auto& r : listeners_)
            if (auto it = rank.find(r.owner); it != rank.end()) targets.push_back({it->second, r});
        // Highest rank first; the stable sort keeps listeners of the same node in the order they
        // were added.
        std::stable_sort(targets.begin(), targets.end(), [](auto& l, auto& r) { return l.first > r.first; });

        for (auto& target : targets) {
            const Registration& r = target.second;
            // A handler may have removed this listener (or its node) meanwhile.
            bool registered = std::any_of(listeners_.begin(), listeners_.end(), [&](const Registration& x) {
                return x.listener == r.listener && x.owner == r.owner;
            });
            if (!registered) continue;
            TouchListener& listener = *r.listener;
            RefPtr<Node> keepAlive(r.owner);
            std::vector<Touch*> mine;
            for (Touch* t : free) {
                bool seen =
                    std::find(listener.seen_.begin(), listener.seen_.end(), t->id) != listener.seen_.end();
                // A listener gets moves and ends only for fingers it saw begin while enabled; one
                // enabled halfway through a touch hears nothing of it.
                if (phase == Phase::Began) {
                    if (listener.enabled_) {
                        listener.seen_.push_back(t->id);
                        mine.push_back(t);
                    }
                } else if (seen) {
                    // The finger is forgotten at its end even if the listener is disabled. In that
                    // case the touch is stored by value, because its entry in touches_ is about to
                    // be erased.
                    if (phase != Phase::Moved) std::erase(listener.seen_, t->id);
                    if (listener.enabled_)
                        mine.push_back(t);
                    else if (phase != Phase::Moved)
                        listener.pendingEnds_.push_back(*t);
                }
            }
            if (mine.empty() || !listener.enabled_) continue;
            RefPtr<TouchListener> hold = r.listener;
            switch (phase) {
                case Phase::Began:
                    if (listener.onTouchesBegan) listener.onTouchesBegan(mine);
                    break;
                case Phase::Moved:
                    if (listener.onTouchesMoved) listener.onTouchesMoved(mine);
                    break;
                case Phase::Cancelled:
                    // A listener without a cancel handler still has to learn that the finger is gone.
                    if (listener.onTouchesCancelled) {
                        listener.onTouchesCancelled(mine);
                        break;
                    }
                    [[fallthrough]];
                case Phase::Ended:
                    if (listener.onTouchesEnded) listener.onTouchesEnded(mine);
                    break;
            }
        }
    }
    if (phase == Phase::Ended || phase == Phase::Cancelled)
        for (auto& [id, view] : fingers) touches_.erase(id);
    director.afterTouch();
}

void EventDispatcher::deliverPendingEnds() {
    std::vector<Registration> snapshot = listeners_;
    for (auto& r : snapshot) {
        TouchListener& listener = *r.listener;
        if (!listener.enabled_ || listener.pendingEnds_.empty()) continue;
        // Ends for a node that is not running stay queued for a later call.
        if (!r.owner->isRunning()) continue;
        // Taken out of the listener first, so ends queued during the handler land in a fresh list.
        // Stored cancels arrive here as ordinary ends too.
        std::vector<Touch> ends = std::move(listener.pendingEnds_);
        listener.pendingEnds_.clear();
        std::vector<Touch*> pointers;
        for (auto& t : ends) pointers.push_back(&t);
        RefPtr<Node> keepAlive(r.owner);
        RefPtr<TouchListener> hold = r.listener;
        if (listener.onTouchesEnded) listener.onTouchesEnded(pointers);
    }
}

}  // namespace eng
