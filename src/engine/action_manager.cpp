/*
 * Files each started action as one shared entry in both its node's list and the run order that
 * run() steps through, and takes it out again through that run order.
 */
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
    // An action added during step 10 is skipped by run(10) and first advances in step 11.
    entry->startedInStep = Director::get().stepCount();
    Action* raw = entry->action.get();
    node->actions_.push_back(entry);
    order_.add(std::move(entry));
    raw->start(node);
    return raw;
}

void ActionManager::remove(Node* node, Action* action) {
    auto& actions = node->actions_;
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        if ((*it)->action.get() != action) continue;
        order_.remove(actions, it);
        return;
    }
}

void ActionManager::removeAll(Node* node) {
    order_.removeAll(node->actions_);
}

}  // namespace eng
