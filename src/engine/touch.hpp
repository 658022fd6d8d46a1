#pragma once

#include <functional>
#include <map>
#include <vector>

#include "geometry.hpp"
#include "node.hpp"
#include "ref.hpp"

namespace eng {

class Menu;

// One finger. Locations are in window pixels with the origin at the bottom left (drawing coordinates);
// locationInView() gives the same point with the origin at the top left, as the window reports it.
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;
    Vec2 locationInView() const;
};

// Receives every touch that no menu claimed, all fingers of an event at once. A disabled listener receives
// nothing; a finger that lifts while it is disabled has its end delivered when it is enabled again, so
// nothing keeps walking by itself. A touch that began while it was off stays unseen.
class TouchListener : public Ref {
  public:
    using Handler = std::function<void(const std::vector<Touch*>& touches)>;
    static RefPtr<TouchListener> create();

    Handler onTouchesBegan, onTouchesMoved, onTouchesEnded, onTouchesCancelled;
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

  private:
    friend class EventDispatcher;
    bool enabled_ = true;
    std::vector<int> seen_;           // fingers whose begin this listener received
    std::vector<Touch> pendingEnds_;  // ends that arrived while disabled
};

// Routes window touches: first to the menus of the running scene (topmost first), then to every enabled
// listener, those of nodes drawn on top first. Listeners die with the node they were registered for.
class EventDispatcher {
  public:
    void addListener(RefPtr<TouchListener> listener, Node* owner);
    void removeListenersFor(Node* owner);

    // Called by the host, in window pixels with the origin at the top left.
    void touchesBegan(const std::vector<std::pair<int, Vec2>>& fingers);
    void touchesMoved(const std::vector<std::pair<int, Vec2>>& fingers);
    void touchesEnded(const std::vector<std::pair<int, Vec2>>& fingers);
    void touchesCancelled(const std::vector<std::pair<int, Vec2>>& fingers);

    // Hands listeners switched on again the ends of fingers that lifted while they were off. The director
    // calls it after each step and each touch event.
    void deliverPendingEnds();
    // Forgets every finger (between tests, or when the host loses its window).
    void reset();

  private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    void dispatch(Phase phase, const std::vector<std::pair<int, Vec2>>& fingers);
    bool offerToMenus(Phase phase, Touch& touch);
    struct Registration {
        RefPtr<TouchListener> listener;
        Node* owner;
    };
    std::vector<Registration> listeners_;
    std::map<int, Touch> touches_;
    std::map<int, RefPtr<Node>> claimed_;  // fingers a menu has taken, with that menu
};

}  // namespace eng
