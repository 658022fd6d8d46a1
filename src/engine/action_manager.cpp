#include "action_manager.hpp"

#include "director.hpp"

namespace eng {

ActionManager& ActionManager::get() {
    // Never destroyed, so nodes that die late in the process still find it.
    static auto* manager = new ActionManager;
    return *manager;
}

Action* ActionManager::add(Node* node, RefPtr<Action> action) {
    auto entry = std::make_shared<ActionEntry>();
    entry->action = std::move(action);
    entry->node = node;
    entry->startedInStep = Director::get().stepCount();
    Action* raw = entry->action.get();
    node->actions_.push_back(entry);
    order_.push_back(std::move(entry));
    raw->start(node);
    return raw;
}

void ActionManager::remove(Node* node, Action* action) {
    auto& actions = node->actions_;
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        if ((*it)->action.get() != action) continue;
        (*it)->dead = true;
        ++deadCount_;
        actions.erase(it);
        if (!running_ || deadCount_ > 64) compact();
        return;
    }
}

void ActionManager::removeAll(Node* node) {
    for (auto& entry : node->actions_) {
        entry->dead = true;
        ++deadCount_;
    }
    node->actions_.clear();
    if (!running_) compact();
}

void ActionManager::compact() {
    // Dropping an entry may release captured nodes, whose destructors come back here: they only mark.
    if (compacting_) return;
    compacting_ = true;
    while (deadCount_ > 0) {
        std::vector<std::shared_ptr<ActionEntry>> dead;
        for (auto& entry : order_)
            if (entry->dead) dead.push_back(std::move(entry));
        std::erase(order_, nullptr);
        deadCount_ = 0;
        dead.clear();
    }
    compacting_ = false;
}

}  // namespace eng
