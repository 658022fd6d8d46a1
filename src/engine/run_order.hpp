#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace eng {

// The order in which the entries of every node run (the scheduler's timers, the action manager's
// actions), with each node keeping a list of its own. A run walks a copy of the order, so that its
// callbacks may add and remove anything: a removed entry is only marked dead and taken from its node's
// list, and the order drops the dead ones once no run walks it (or when many are waiting).
//
// Entry has a `bool dead`.
template <class Entry>
class RunOrder {
  public:
    using List = std::vector<std::shared_ptr<Entry>>;

    void add(std::shared_ptr<Entry> entry) { order_.push_back(std::move(entry)); }
    // Removes the entry at `at` of a node's list.
    void remove(List& nodeList, typename List::iterator at) {
        (*at)->dead = true;
        ++deadCount_;
        nodeList.erase(at);
        if (!walking_ || deadCount_ > kMostWaiting) compact();
    }
    // Removes every entry of a node's list.
    void removeAll(List& nodeList) {
        for (auto& entry : nodeList) {
            entry->dead = true;
            ++deadCount_;
        }
        nodeList.clear();
        if (!walking_) compact();
    }

    // The copy a run walks, and the end of that run.
    List beginRun() {
        walking_ = true;
        return order_;
    }
    void endRun() {
        walking_ = false;
        compact();
    }

    size_t size() const { return order_.size(); }

  private:
    static constexpr size_t kMostWaiting = 64;

    void compact() {
        // Dropping an entry may release captured nodes, whose destructors come back here: they only mark.
        if (compacting_) return;
        compacting_ = true;
        while (deadCount_ > 0) {
            List dead;
            for (auto& entry : order_)
                if (entry->dead) dead.push_back(std::move(entry));
            std::erase(order_, nullptr);
            deadCount_ = 0;
            dead.clear();
        }
        compacting_ = false;
    }

    List order_;
    size_t deadCount_ = 0;
    bool walking_ = false, compacting_ = false;
};

}  // namespace eng
