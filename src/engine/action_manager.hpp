#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "action.hpp"
#include "node.hpp"
#include "run_order.hpp"

namespace eng {

// One running action and the node it runs on.
struct ActionEntry {
    RefPtr<Action> action;
    Node* node = nullptr;
    uint64_t startedInStep = 0;  // first stepped in the step after this one
    bool dead = false;
};

// The running actions of every node, in the order they were started. The director steps them once per
// game step, after the timers; an action only advances while its node is in the running scene.
class ActionManager {
  public:
    static ActionManager& get();

    Action* add(Node* node, RefPtr<Action> action);
    void remove(Node* node, Action* action);
    void removeAll(Node* node);

    template <class Stop>
    void run(uint64_t step, Stop&& stop);

  private:
    RunOrder<ActionEntry> order_;
};

template <class Stop>
void ActionManager::run(uint64_t step, Stop&& stop) {
    for (auto& entry : order_.beginRun()) {
        if (entry->dead || entry->startedInStep >= step) continue;
        if (stop()) break;
        Node* node = entry->node;
        if (!node->isRunning()) continue;
        RefPtr<Node> keepAlive(node);
        RefPtr<Action> action = entry->action;
        if (action->step(float(1.0 / 60.0)) && !entry->dead) remove(node, action.get());
    }
    order_.endRun();
}

}  // namespace eng
