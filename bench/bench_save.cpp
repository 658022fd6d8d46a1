// The save's cost to a game step in play: steps paced at 60 a second for eight seconds, a coin earned every
// fifth step in bursts of two seconds with two idle seconds between (when the save empties its journal into
// its file), so that the looks once a second and the journal's emptying fall among the steps. Run with the
// save free, with another program holding its write lock all the while, and with a reader holding it open;
// and for thirty seconds of a change in every step, in which the journal grows large and is emptied in play.
// Reported: the median, 99th percentile and slowest step, in microseconds.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

#include "engine/layer.hpp"
#include "harness/other_programs.hpp"
#include "save/store.hpp"
#include "step_timer.hpp"

namespace {

void StepsWithSaves(benchmark::State& state) {
    for (auto _ : state) {
        Harness h({.startGame = false});
        h.run(eng::Scene::create());
        const std::filesystem::path file = h.saveFolder() / "progress.db";
        h.store().setInt("CoinValue", 0);
        h.step();
        std::unique_ptr<WriteLock> holder;
        sqlite3* reader = nullptr;
        sqlite3_stmt* reading = nullptr;
        if (state.range(0) == 1) holder = std::make_unique<WriteLock>(file);
        if (state.range(0) == 2) {
            sqlite3_open(file.c_str(), &reader);
            sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_prepare_v2(reader, "SELECT count(*) FROM entries", -1, &reading, nullptr);
            sqlite3_step(reading);  // a read transaction kept open
        }
        StepTimer steps;
        double slowest = 0;
        int slowestStep = 0;
        auto next = std::chrono::steady_clock::now();
        const bool everyStep = state.range(0) == 3;
        for (int i = 0; i < (everyStep ? 30 : 8) * 60; ++i) {
            const bool burst = (i / 120) % 2 == 0;
            if (everyStep || (burst && i % 5 == 0)) h.store().setInt("CoinValue", i);
            if (const double us = steps.step(h); us > slowest) slowest = us, slowestStep = i;
            next += std::chrono::microseconds(16667);
            std::this_thread::sleep_until(next);
        }
        sqlite3_finalize(reading);
        sqlite3_close(reader);
        holder.reset();
        state.counters["p50_us"] = steps.percentile(50);
        state.counters["p99_us"] = steps.percentile(99);
        state.counters["max_us"] = steps.max();
        state.counters["slowest_step"] = slowestStep;
    }
}
// 0: the save free; 1: held by another program's write lock; 2: a reader holds it open; 3: a change in every
// step.
BENCHMARK(StepsWithSaves)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
