#pragma once

// Times game steps one by one and sums them up as percentiles, for the benchmarks' counters.

#include <algorithm>
#include <chrono>
#include <vector>

#include "harness/harness.hpp"

class StepTimer {
  public:
    // Runs one step and records how long it took, in microseconds.
    double step(Harness& h) {
        auto start = std::chrono::steady_clock::now();
        h.step();
        double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        samples_.push_back(us);
        return us;
    }
    void add(double us) { samples_.push_back(us); }

    size_t count() const { return samples_.size(); }
    double percentile(double p) const {
        if (samples_.empty()) return 0;
        std::vector<double> sorted = samples_;
        size_t at = std::min(sorted.size() - 1, size_t(p / 100.0 * double(sorted.size())));
        std::nth_element(sorted.begin(), sorted.begin() + long(at), sorted.end());
        return sorted[at];
    }
    double max() const { return samples_.empty() ? 0 : *std::max_element(samples_.begin(), samples_.end()); }
    double mean() const {
        double sum = 0;
        for (double s : samples_) sum += s;
        return samples_.empty() ? 0 : sum / double(samples_.size());
    }

  private:
    std::vector<double> samples_;
};
