#include "scheduler.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

Scheduler& Scheduler::get() {
    // Never destroyed, so nodes that die late in the process still find it.
    static auto* scheduler = new Scheduler;
    return *scheduler;
}

int Scheduler::stepsFor(float seconds) {
    return std::max(1L, std::lround(double(seconds) * 60.0));
}

void Scheduler::schedule(Node* node, std::string_view key, Node::TimerFn fn, float seconds, bool repeat) {
    for (auto& timer : node->timers_) {
        if (timer->key != key) continue;
        // Already scheduled: only a repeating timer's interval changes; its counted steps stay, and a
        // pending one-shot keeps its end.
        if (timer->repeat && repeat) timer->interval = stepsFor(seconds);
        return;
    }
    auto timer = std::make_shared<Timer>();
    timer->node = node;
    timer->key = std::string(key);
    timer->fn = std::move(fn);
    timer->interval = stepsFor(seconds);
    timer->repeat = repeat;
    node->timers_.push_back(timer);
    order_.add(std::move(timer));
}

void Scheduler::unschedule(Node* node, std::string_view key) {
    auto& timers = node->timers_;
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if ((*it)->key != key) continue;
        order_.remove(timers, it);
        return;
    }
}

void Scheduler::unscheduleAll(Node* node) {
    order_.removeAll(node->timers_);
}

bool Scheduler::isScheduled(const Node* node, std::string_view key) const {
    return std::any_of(node->timers_.begin(), node->timers_.end(),
                       [&](const auto& timer) { return timer->key == key; });
}

}  // namespace eng
