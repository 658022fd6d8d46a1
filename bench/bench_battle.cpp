// One game step of Level 14, without drawing, over the whole level: an aimed player fights (or nobody
// does) while the benchmark keeps the hero alive, so the level runs from its first wave to its last.
// Reported: the 99th percentile and the slowest step of the busiest ten seconds (the most enemies on the
// field), and the mean step at the level's start and at its end for the same crowd.

#include <benchmark/benchmark.h>

#include <map>

#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "players/aimed_player.hpp"
#include "players/screen_lookup.hpp"
#include "step_timer.hpp"

namespace {

int crowdOf(BattleLayer& battle) {
    int crowd = battle.boss() && battle.boss()->body() ? 1 : 0;
    for (ZombieKind kind : battle.plan().kindsSent()) crowd += int(battle.horde().list(kind).size());
    return crowd;
}

void Level14Steps(benchmark::State& state) {
    for (auto _ : state) {
        Harness h;
        h.store().setInt(key::Coins, 50000);
        h.store().setBool(key::GunPurchase[6], true);
        h.store().setInt(key::GunPower[6], 6);
        HeroIndex = Hero::Hero2;
        GunIndex = Gun::Destroyer;
        h.store().setInt(key::LevelNumber, 14);
        SceneManager::OnLevel(14);
        h.step();
        BattleLayer* battle = battleOf(h);
        if (!battle) {
            state.SkipWithError("Level 14 is not built");
            return;
        }
        AimedPlayer player(h);
        const bool fights = state.range(0) != 0;
        struct Sample {
            int crowd;
            double us;
        };
        std::vector<Sample> samples;
        for (int i = 0; i < 15 * 60 * 60 && !battle->won(); ++i) {
            battle->hud().setHealth(100);  // the benchmark's only help: the hero never falls
            if (fights) player.aim();
            StepTimer one;
            double us = one.step(h);
            samples.push_back({crowdOf(*battle), us});
        }
        if (samples.size() < 1200) {
            state.SkipWithError("the level ended at once");
            return;
        }

        // The busiest ten seconds.
        const size_t window = 600;
        size_t best = 0;
        long bestCrowd = -1, crowd = 0;
        for (size_t i = 0; i < samples.size(); ++i) {
            crowd += samples[i].crowd;
            if (i >= window) crowd -= samples[i - window].crowd;
            if (i + 1 >= window && crowd > bestCrowd) bestCrowd = crowd, best = i + 1 - window;
        }
        StepTimer busiest, all;
        for (size_t i = 0; i < samples.size(); ++i) {
            all.add(samples[i].us);
            if (i >= best && i < best + window) busiest.add(samples[i].us);
        }

        // The same crowd at the start (first third) and the end (last third): mean step per crowd size,
        // weighted by how often the size occurs in both.
        std::map<int, StepTimer> early, late;
        const size_t third = samples.size() / 3;
        for (size_t i = 0; i < third; ++i) early[samples[i].crowd].add(samples[i].us);
        for (size_t i = samples.size() - third; i < samples.size(); ++i)
            late[samples[i].crowd].add(samples[i].us);
        double startSum = 0, endSum = 0, weight = 0;
        for (auto& [size, timer] : early) {
            auto it = late.find(size);
            if (it == late.end() || size == 0) continue;
            double w = double(std::min(timer.count(), it->second.count()));
            startSum += w * timer.mean();
            endSum += w * it->second.mean();
            weight += w;
        }

        state.counters["steps"] = double(samples.size());
        state.counters["won"] = battle->won();
        state.counters["busiest_crowd"] = double(bestCrowd) / double(window);
        state.counters["busiest_p50_us"] = busiest.percentile(50);
        state.counters["busiest_p99_us"] = busiest.percentile(99);
        state.counters["busiest_max_us"] = busiest.max();
        state.counters["all_p99_us"] = all.percentile(99);
        state.counters["all_max_us"] = all.max();
        size_t slowest = 0;
        for (size_t i = 0; i < samples.size(); ++i)
            if (samples[i].us > samples[slowest].us) slowest = i;
        state.counters["slowest_step"] = double(slowest);
        state.counters["start_mean_us"] = weight ? startSum / weight : 0;
        state.counters["end_mean_us"] = weight ? endSum / weight : 0;
    }
}
// 1: the aimed player fights; 0: nobody fires, so the crowd grows as large as the level makes it.
BENCHMARK(Level14Steps)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
