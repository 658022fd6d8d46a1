// Every screen of the game drawn through the desktop host's renderer, saved as PNG files: the same steps,
// touches and random draws on each run, so that two runs with different SDL renderers (SDL_RENDER_DRIVER)
// can be compared picture by picture. The game starts in a 1024 x 768 window, which is then given the
// size asked for, as a player resizing it would. Used by bench/compare_renderers.sh; asserts nothing.
// Usage: frame_shots OUTPUT_FOLDER [WIDTHxHEIGHT]

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "battle/battle_layer.hpp"
#include "common/game_state.hpp"
#include "common/persisted_keys.hpp"
#include "common/scene_manager.hpp"
#include "players/screen_lookup.hpp"
#include "popups/ring_alert.hpp"
#include "real_game.hpp"

namespace {

constexpr eng::Vec2 kFirePoint{700, 420};  // open ground in a battle

class Shots {
  public:
    Shots(std::filesystem::path folder, int width, int height)
        : folder_(std::move(folder)), width_(width), height_(height) {
        game_.resize(width_, height_);
    }

    // `seconds` of game steps (firing every tenth of a second when asked), then one saved frame.
    void after(double seconds, const std::string& name) {
        for (int i = 0, steps = int(seconds * 60); i < steps; ++i) {
            if (firing && i % 6 == 0) game_.tap(kFirePoint);
            game_.frame();
        }
        const std::filesystem::path file = folder_ / (name + ".png");
        if (!game_.frameSavedAs(file)) std::fprintf(stderr, "could not save %s\n", file.c_str());
    }
    void tap(eng::Vec2 at) { game_.tap(at); }
    void tap(const eng::Node* node) { game_.tap(node); }
    void resize(int width, int height) { game_.resize(width, height); }
    void restoreSize() { game_.resize(width_, height_); }
    eng::Node* screen() const { return game_.screen(); }
    // A level played with the destroyer and hero 2, or the hero given, the welcome popup left out.
    void level(int level, Hero hero = Hero::Hero2) {
        eng::Store::get().setInt(key::GunPower[6], 6);
        HeroIndex = hero;
        GunIndex = Gun::Destroyer;
        L1_Alert = false;
        eng::Store::get().setInt(key::LevelNumber, level);
        SceneManager::OnLevel(level);
    }

    bool firing = false;

  private:
    RealGame game_;
    std::filesystem::path folder_;
    int width_, height_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    int width = 1024, height = 768;
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) return 2;
    std::filesystem::create_directories(argv[1]);
    Shots s(argv[1], width, height);

    s.after(3, "main_menu");
    s.tap({105, 250});  // the progress reset
    s.after(0.15, "reset_fading_in");
    s.after(1.5, "reset");
    SceneManager::OnMainMenu();
    SceneManager::goLevelSelect();
    s.after(2, "level_map");
    for (auto [name, at] : {std::pair{"shop", eng::Vec2{600, 690}}, std::pair{"quests", eng::Vec2{760, 690}},
                            std::pair{"library", eng::Vec2{920, 690}}}) {
        s.tap(at);
        s.after(0.15, std::string(name) + "_fading_in");
        s.after(1.5, name);
        SceneManager::goLevelSelect();
        s.after(0.5, std::string(name) + "_closed");
    }

    // Level 1 as a player first meets it: the welcome popup, then the fan turning and zombies shot down.
    L1_Alert = true;
    SceneManager::OnLevel(1);
    s.after(1, "level1_welcome");
    s.tap({675, 241});
    s.firing = true;
    for (int t = 2; t <= 20; t += 2) s.after(2, "level1_" + std::to_string(t) + "s");
    // A win: the victory popup with its stars and their burst of particles.
    s.firing = false;
    score = 3, ZombieCount = 25, COMBO = 1, Comp_Index = LevelEnd::Playing, AlertIndex = Popup::Victory;
    s.screen()->addChild(RingAlert::create(), RingAlert::kZOrder);
    for (double t : {0.2, 0.5, 0.5, 0.5, 0.5, 1.0}) s.after(t, "victory_" + std::to_string(int(t * 10)));

    // The pause popup fading in over Level 2.
    s.level(2);
    s.after(1.5, "level2");
    if (eng::MenuItem* pause = buttonShowing(s.screen(), "BT_Pouse.png")) s.tap(pause);
    s.after(0.1, "pause_fading_in");
    s.after(1, "pause");

    // The bosses, shot at; the mech standing, then fallen; a fallen hero in Level 1.
    for (int level : {5, 10, 15}) {
        s.level(level);
        s.firing = true;
        for (int t = 10; t <= 30; t += 10)
            s.after(10, "level" + std::to_string(level) + "_" + std::to_string(t) + "s");
        s.firing = false;
    }
    s.level(8, Hero::Mech);
    for (int t = 10; t <= 60; t += 10) s.after(10, "level8_mech_" + std::to_string(t) + "s");
    s.level(1, Hero::Hero1);
    for (int t = 15; t <= 60; t += 15) s.after(15, "level1_unarmed_" + std::to_string(t) + "s");

    // Level 12 in a window of other shapes: bars beside and above the picture.
    s.level(12);
    s.after(5, "level12");
    s.resize(1000, 480);
    s.after(0.5, "level12_1000x480");
    s.resize(700, 900);
    s.after(0.5, "level12_700x900");
    s.restoreSize();
    return 0;
}
