// Opening screens and popups, and battle frames, with real pictures: the game draws through the desktop
// host's renderer, as the host chooses it, into a hidden 1024 x 768 window (run it under Xvfb), so
// a step that needs a new picture reads its size and has it decoded, and the frame that first shows it
// waits for its pixels and uploads them. Reported per screen or popup: the time from the touch (or the
// switch) to the end of the first frame that shows it, cold (the first time) and warm (the median and the
// slowest of the eight times after; popups empty the texture cache, so they always start cold); per
// level: the set-up and the slowest frame (step and drawing) of its first 20 s, picture loading included.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

#include "battle/battle_layer.hpp"
#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "players/screen_lookup.hpp"
#include "real_game.hpp"
#include "shell/choose_bunch3.hpp"
#include "shell/main_menu3.hpp"
#include "step_timer.hpp"

namespace {

// Time from `open` to the end of the frame that shows its result.
double timeOpening(RealGame& game, const std::function<void()>& open) {
    auto start = std::chrono::steady_clock::now();
    open();
    game.frame();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct Opening {
    const char* name;
    std::function<void(RealGame&)> before;  // untimed: where the opening starts from
    std::function<void(RealGame&)> open;
};

const std::vector<Opening>& openings() {
    static const std::vector<Opening> all = {
        {"main menu", [](RealGame&) { SceneManager::goLevelSelect(); },
         [](RealGame&) { SceneManager::OnMainMenu(); }},
        {"level map", [](RealGame&) { SceneManager::OnMainMenu(); },
         [](RealGame&) { SceneManager::goLevelSelect(); }},
        {"shop popup", [](RealGame&) { SceneManager::goLevelSelect(); },
         [](RealGame& g) {
             g.tap({600, 690});
         }},
        {"quest popup", [](RealGame&) { SceneManager::goLevelSelect(); },
         [](RealGame& g) {
             g.tap({760, 690});
         }},
        {"library popup", [](RealGame&) { SceneManager::goLevelSelect(); },
         [](RealGame& g) {
             g.tap({920, 690});
         }},
        {"reset popup", [](RealGame&) { SceneManager::OnMainMenu(); },
         [](RealGame& g) {
             g.tap({105, 250});
         }},
        {"level 1", [](RealGame&) { SceneManager::goLevelSelect(); },
         [](RealGame&) { SceneManager::OnLevel(1); }},
        {"level 14", [](RealGame&) { SceneManager::goLevelSelect(); },
         [](RealGame&) { SceneManager::OnLevel(14); }},
        {"pause popup",
         [](RealGame& g) {
             L1_Alert = false;
             SceneManager::OnLevel(2);
             for (int i = 0; i < 90; ++i) g.frame();
         },
         [](RealGame& g) {
             if (eng::MenuItem* pause = buttonShowing(g.screen(), "BT_Pouse.png")) g.tap(pause);
         }},
    };
    return all;
}

void OpenScreen(benchmark::State& state) {
    const Opening& o = openings()[size_t(state.range(0))];
    RealGame game;
    state.SetLabel(std::string(o.name) + " (" + game.rendererName + ")");
    StepTimer warm;
    double cold = -1;
    for (auto _ : state) {
        o.before(game);
        for (int i = 0; i < 30; ++i) game.frame();
        double ms = timeOpening(game, [&] { o.open(game); });
        if (cold < 0)
            cold = ms;
        else
            warm.add(ms);
        state.SetIterationTime(ms / 1000);
        for (int i = 0; i < 30; ++i) game.frame();
    }
    state.counters["cold_ms"] = cold;
    state.counters["warm_p50_ms"] = warm.percentile(50);
    state.counters["warm_max_ms"] = warm.max();
}
BENCHMARK(OpenScreen)->DenseRange(0, 8)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first 20 s of a level, fought by the aimed player: every frame, picture loading included.
void BattleFrames(benchmark::State& state) {
    const int level = int(state.range(0));
    for (auto _ : state) {
        RealGame game;
        eng::Store::get().setInt(key::GunPower[6], 6);
        HeroIndex = Hero::Hero2;
        GunIndex = Gun::Destroyer;
        L1_Alert = false;
        eng::Store::get().setInt(key::LevelNumber, level);
        StepTimer frames, steps;
        const double setup = timeOpening(game, [&] { SceneManager::OnLevel(level); });
        // Nobody fires: the horde walks in, bites and throws; new pictures come with each new kind.
        for (int i = 0; i < 20 * 60; ++i) {
            double stepMs = 0;
            frames.add(game.frame(&stepMs));
            steps.add(stepMs);
        }
        state.SetIterationTime(frames.mean() / 1000);
        state.counters["setup_ms"] = setup;
        state.counters["frame_p50_ms"] = frames.percentile(50);
        state.counters["frame_p99_ms"] = frames.percentile(99);
        state.counters["frame_max_ms"] = frames.max();
        state.counters["step_p99_ms"] = steps.percentile(99);
        state.counters["step_max_ms"] = steps.max();
    }
}
BENCHMARK(BattleFrames)
    ->Arg(1)
    ->Arg(5)
    ->Arg(10)
    ->Arg(14)
    ->Arg(15)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
