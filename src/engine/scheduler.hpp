#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "node.hpp"
#include "run_order.hpp"

namespace eng {

// One scheduled function of a node. Intervals are whole game steps, so that 2.0 s is always 120 steps.
struct Timer {
    Node* node = nullptr;
    std::string key;
    Node::TimerFn fn;
    int interval = 1;  // steps
    int elapsed = 0;   // steps counted since it was set or last ran
    bool repeat = true;
    bool dead = false;
};

// The timers of every node, in the order they were first scheduled. The director runs the due ones once
// per step; a timer only counts steps while its node is in the running scene.
class Scheduler {
  public:
    static Scheduler& get();

    // Whole steps for a duration: at least one, rounded to the nearest.
    static int stepsFor(float seconds);

    void schedule(Node* node, std::string_view key, Node::TimerFn fn, float seconds, bool repeat);
    void unschedule(Node* node, std::string_view key);
    void unscheduleAll(Node* node);
    bool isScheduled(const Node* node, std::string_view key) const;

    // Runs the timers due in this step. `stop` is asked before each timer; once it says yes, nothing more
    // runs.
    template <class Stop>
    void run(Stop&& stop);

    size_t size() const { return order_.size(); }

  private:
    RunOrder<Timer> order_;
};

template <class Stop>
void Scheduler::run(Stop&& stop) {
    // Callbacks may schedule, unschedule and remove anything, so walk a copy; timers set during this
    // walk are not in it and start counting in the next step.
    for (auto& timer : order_.beginRun()) {
        if (timer->dead) continue;
        if (stop()) break;
        Node* node = timer->node;
        if (!node->isRunning()) continue;
        if (++timer->elapsed < timer->interval) continue;
        timer->elapsed = 0;
        RefPtr<Node> keepAlive(node);
        float dt = float(timer->interval) / 60.0f;
        if (!timer->repeat) {
            // A one-shot is gone before its callback runs, so the callback may set it again.
            unschedule(node, timer->key);
        }
        timer->fn(dt);
    }
    order_.endRun();
}

}  // namespace eng
