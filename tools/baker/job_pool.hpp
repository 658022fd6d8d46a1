#pragma once

#include <functional>
#include <string>
#include <vector>

// Runs a list of independent jobs on a fixed number of threads. Jobs are taken in list order, so putting the
// slowest first keeps the threads busy to the end. A job reports failure by throwing; the pool keeps going
// and returns every failure message by job index.
class JobPool {
  public:
    explicit JobPool(unsigned threads);

    // Returns one entry per job: empty on success, the exception's message on failure.
    std::vector<std::string> run(const std::vector<std::function<void()>>& jobs);

  private:
    unsigned threads_;
};
