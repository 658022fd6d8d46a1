#pragma once

// The headless harness: plays the game the way a player does, without a window or a sound card.
//
//   Harness h;                          // fresh save folder, 1024 x 768, seeded random, game launched
//   h.tap({512, 384});                  // a finger down and up at a design point (1024 x 768 space)
//   h.seconds(2.0);                     // 120 game steps
//   EXPECT_TRUE(h.played("sound 2513 (sBtnClick_mc).mp3"));
//   EXPECT_FALSE(h.visibleSprites("Ring_BG.png").empty());
//   EXPECT_EQ(h.store().getInt("CoinValue"), 100);
//   h.restart();                        // quit and launch again on the same save folder
//
// Options: Harness h({.window = {1280, 720}, .seed = 7});  Harness h({.startGame = false}); h.run(scene);
// Design points map to the window by (x * width / 1024, y * height / 768), origin at the bottom left, as
// the screens place their nodes. Touches go through the engine's dispatcher, so menus claim them first.
// Steps run exactly as the desktop host runs them (timers, actions, the save at the end of each step).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/application.hpp"
#include "engine/director.hpp"
#include "engine/sprite.hpp"
#include "headless_renderer.hpp"
#include "recording_sound.hpp"
#include "save/save_clock.hpp"
#include "save/store.hpp"

// A clock for the save that moves only when told: with Options::movedSaveClock, 1/60 s at each game step, so
// that the save's looks, its journal's emptying and its retries come after exactly as many steps as they
// would at 60 steps a second, however fast or slow the machine runs.
class MovedClock : public eng::SaveClock {
  public:
    Clock::time_point now() const override { return Clock::time_point(Clock::duration(ticks_.load())); }
    bool real() const override { return false; }
    void advance(Clock::duration by) { ticks_ += by.count(); }

  private:
    // Well past the clock's start, as a steady clock is when a game starts.
    std::atomic<Clock::rep> ticks_{
        std::chrono::duration_cast<Clock::duration>(std::chrono::hours(1)).count()};
};

// Message boxes the game showed, in order.
class RecordingHost : public eng::HostServices {
  public:
    struct Message {
        std::string title, text;
    };
    void showMessageBox(const std::string& title, const std::string& text) override {
        messages.push_back({title, text});
    }
    void withdrawMessageBox(const std::string& title, const std::string& text) override {
        withdrawn.push_back({title, text});
    }
    std::vector<Message> messages;
    std::vector<Message> withdrawn;  // taken back, in order, whether still open or not
};

class Harness {
  public:
    struct Options {
        eng::Size window{1024, 768};
        uint32_t seed = 1;
        bool startGame = true;  // launch the game; false to run a scene of the test's own with run()
        std::filesystem::path saveFolder = {};  // empty: a fresh temporary folder, removed afterwards
        // Each step and touch waits for the save's thread to have done what it was handed, so that the
        // files show it at once; false to play on as the real game does, never waiting for the disk.
        bool waitForSave = true;
        // The save's clock moves with the game's steps (MovedClock) rather than with real time.
        bool movedSaveClock = true;
    };

    Harness() : Harness(Options{}) {}
    explicit Harness(Options options);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // Runs a scene of the test's own (replacing whatever runs).
    void run(eng::RefPtr<eng::Scene> scene);
    eng::Scene* scene() const { return eng::Director::get().runningScene(); }

    // Time: whole game steps of 1/60 s.
    void step(int steps = 1);
    void waitForSave(bool wait) { options_.waitForSave = wait; }
    // The save's clock, with Options::movedSaveClock: moved by each step, and by the test where it wants.
    MovedClock& saveClock() { return *saveClock_; }
    void seconds(double s);
    // The host's turns that run no game step (in the background, or while a message holds the game), for
    // `s` seconds: each moves the save's clock by `turn` and commits, as the host's turns do.
    void heldFor(double s, std::chrono::milliseconds turn);
    // Draws one frame; renderer().drawCalls() then tells what was drawn.
    void draw();

    // Touches at design points; `finger` tells fingers apart.
    void touchDown(int finger, eng::Vec2 design);
    void touchMove(int finger, eng::Vec2 design);
    void touchUp(int finger, eng::Vec2 design);
    void tap(eng::Vec2 design, int finger = 0);
    // A design point in window pixels (origin bottom left), and back.
    eng::Vec2 toWindow(eng::Vec2 design) const;
    eng::Vec2 toDesign(eng::Vec2 window) const;

    // The scene graph: sprites showing a picture, anywhere in the running scene.
    eng::Sprite* findSprite(const std::string& pictureName) const;
    std::vector<eng::Sprite*> sprites(const std::string& pictureName) const;
    // Only those that would be seen: visible with all their parents, and not fully transparent.
    std::vector<eng::Sprite*> visibleSprites(const std::string& pictureName) const;
    // The window rectangle of a node's box (for tapping it).
    eng::Rect worldBox(const eng::Node* node) const;
    // The design point at the centre of a node's box.
    eng::Vec2 designCentre(const eng::Node* node) const;

    // Sound.
    bool played(const std::string& soundName) const { return sound_.timesPlayed(soundName) > 0; }
    int timesPlayed(const std::string& soundName) const { return sound_.timesPlayed(soundName); }
    RecordingSound& sound() { return sound_; }

    // Saving and the rest of the host.
    eng::Store& store() const { return eng::Store::get(); }
    const std::filesystem::path& saveFolder() const { return folder_; }
    const std::vector<RecordingHost::Message>& messages() const { return host_.messages; }
    const std::vector<RecordingHost::Message>& withdrawn() const { return host_.withdrawn; }
    HeadlessRenderer& renderer() { return renderer_; }
    // Every picture, font and sound the game asked for that is not among the assets, since the start.
    std::set<std::string> missingAssets() const;
    eng::Application* application() const { return app_.get(); }

    // Quits (save flushed, scene torn down, game state of the process back to its start) and launches
    // again on the same save folder.
    void restart();
    // The two moments of the host's life cycle, as the desktop host reports them.
    void enterBackground();
    void enterForeground();

  private:
    void launch();
    void quit();
    void afterCommit();

    Options options_;
    std::filesystem::path folder_;
    bool ownFolder_ = false;
    HeadlessRenderer renderer_;
    RecordingSound sound_;
    RecordingHost host_;
    std::unique_ptr<eng::Application> app_;
    std::shared_ptr<MovedClock> saveClock_;
};
