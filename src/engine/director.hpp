#pragma once

#include <cstdint>
#include <functional>

#include "layer.hpp"
#include "renderer.hpp"
#include "texture_cache.hpp"
#include "touch.hpp"

namespace eng {

// Runs the game: one scene at a time, in fixed steps of 1/60 s.
//
// tick() is called by the host with the real time that passed; it runs as many whole steps as that time
// holds (at most kMaxStepsPerTick, so a long stall is not made up) and draws once. A host that must stop in
// the middle of a frame's steps (a message opened in one) runs them with runSteps() and draws itself. Each
// step runs the running scene's timers, then its actions, unless the game loop is paused; a pause or resume
// asked for during a step takes effect after that step. Touches and drawing go on while paused. Once a scene
// replacement is asked for, nothing of the old scene runs again; the new scene starts at the next step.
// stopAnimation() (the app went to the background) stops steps and drawing until startAnimation(); that
// time is not made up.
class Director {
  public:
    static Director& get();

    static constexpr double kStep = 1.0 / 60.0;
    static constexpr int kMaxStepsPerTick = 5;

    // The host hands over its renderer, sound device and services before anything is shown.
    void setPlatform(Renderer* renderer, SoundDevice* sound, HostServices* host);
    Renderer* renderer() const { return renderer_; }
    SoundDevice* soundDevice() const { return sound_; }
    HostServices* host() const { return host_; }

    Size winSize() const;
    void runWithScene(RefPtr<Scene> scene);
    void replaceScene(RefPtr<Scene> scene);
    Scene* runningScene() const { return running_.get(); }

    void pause();
    void resume();
    bool isPaused() const { return paused_; }
    void stopAnimation();
    void startAnimation();
    bool isAnimating() const { return animating_; }

    // Host side.
    void tick(double realSeconds);
    // The steps of tick() without the drawing; `stop` is asked before each step, and once it holds no further
    // step runs in this frame. dropStepTime(): the time no step ran for yet is not made up (a held game).
    void runSteps(double realSeconds, const std::function<bool()>& stop = {});
    void dropStepTime() { accumulator_ = 0; }
    void step();  // exactly one game step (tests drive the game with it)
    void drawFrame();
    uint64_t stepCount() const { return steps_; }
    // Tears the running scene down (quit, or between tests).
    void end();

    // Where the keyboard's stand-in touches land while a battle runs (window pixels, origin bottom left):
    // the arrows or the four keys under the left hand hold a finger on the joystick, pushed `travel` pixels
    // that way; Space holds a finger on the fire point. Screens without a pad (menus) get no keyboard
    // touches.
    struct VirtualPad {
        Vec2 joystickCentre;
        float travel = 0;
        Vec2 firePoint;
    };
    void setVirtualPad(const VirtualPad& pad) {
        pad_ = pad;
        hasPad_ = true;
    }
    void clearVirtualPad() { hasPad_ = false; }
    const VirtualPad* virtualPad() const { return hasPad_ ? &pad_ : nullptr; }

    TextureCache& textureCache() { return textures_; }
    EventDispatcher& eventDispatcher() { return dispatcher_; }

    // A touch event's bounds (the dispatcher calls them). A scene switch asked for during the event waits for
    // its end, which also hands over pending touch ends and commits the save.
    void beginTouch() { ++touchDepth_; }
    void afterTouch();

  private:
    Director() = default;
    void swapScene();
    void applyPendingPause();

    Renderer* renderer_ = nullptr;
    SoundDevice* sound_ = nullptr;
    HostServices* host_ = nullptr;
    RefPtr<Scene> running_, next_;
    bool paused_ = false, pendingPause_ = false, pendingResume_ = false;
    bool inStep_ = false;
    int touchDepth_ = 0;
    bool animating_ = true;
    double accumulator_ = 0;
    uint64_t steps_ = 0;
    VirtualPad pad_;
    bool hasPad_ = false;
    TextureCache textures_;
    EventDispatcher dispatcher_;
};

}  // namespace eng
