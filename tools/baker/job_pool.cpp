/*
 * Worker threads draw job indices from one atomic counter and store each failure in that job's own
 * slot, so no lock is needed.
 */
#include "job_pool.hpp"

#include <atomic>
#include <exception>
#include <string>
#include <thread>

JobPool::JobPool(unsigned threads) : threads_(threads == 0 ? 1 : threads) {}

std::vector<std::string> JobPool::run(const std::vector<std::function<void()>>& jobs) {
    std::vector<std::string> failures(jobs.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            try {
                jobs[i]();
            } catch (const std::exception& e) {
                failures[i] = e.what();
                // An empty entry means success, so an empty message needs replacing.
                if (failures[i].empty()) failures[i] = "failed";
            } catch (...) {
                failures[i] = "failed with an unknown error";
            }
        }
    };
    std::vector<std::thread> threads;
    unsigned count = std::min<size_t>(threads_, jobs.size());
    // Starts at 1 because the calling thread also works.
    for (unsigned t = 1; t < count; ++t) threads.emplace_back(worker);
    worker();
    for (std::thread& thread : threads) thread.join();
    return failures;
}
