// The tests' game, which the host calls for through its hook.

#include "host_game.hpp"

#include <utility>

#include "engine/application.hpp"
#include "engine/director.hpp"
#include "engine/menu.hpp"
#include "engine/touch.hpp"
#include "platform/desktop/window_message_box.hpp"
#include "platform/desktop/window_renderer.hpp"

namespace host_test {

// Builds a one-button scene and writes into the shared `seen` record what its callbacks, steps and
// draws observe, so that a second thread can wait on it. `seen` must point at a record before the
// host runs, and its fields are reached under its mutex. A message goes through three stages: a
// step takes the ask and sleeps, the button's next draw passes it on, and the following step shows
// it.
Seen* seen = nullptr;
// Atomic because the player's wait loops poll it without taking the lock.
std::atomic<bool> hostReturned{false};

double now() {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

namespace {

// Takes the mutex itself, and `std::mutex` is not recursive: a caller that already holds the lock
// would deadlock.
void note(const std::string& what) {
    std::lock_guard lock(seen->mutex);
    seen->scene.push_back(what);
}

WindowMessageBox& messageBox() {
    return *dynamic_cast<WindowMessageBox*>(eng::Director::get().host());
}

// The scene's one button: how it looks, whether it acted, and how it was drawn under a message.
class Button : public eng::MenuItem {
  public:
    Button() { setContentSize(kButtonSize); }
    void selected() override {
        MenuItem::selected();
        note("pressed look");
    }
    void unselected() override {
        MenuItem::unselected();
        note("released look");
    }
    // The base method is not called, so an activation leaves a record and nothing else.
    void activate() override { note("activated"); }
    void draw(eng::Renderer&, const eng::Affine&) override {
        std::lock_guard lock(seen->mutex);
        seen->lastDrawnPressed = isSelected();
        // Handing the ask on at a draw keeps the steps left in the slow frame from showing the
        // message; it waits for the first step after this draw.
        if (seen->messageAtNextFrame) seen->messageAtNextFrame = false, seen->showMessage = true;
        if (!messageBox().isOpen()) return;
        ++seen->framesUnderMessage;
        if (isSelected()) ++seen->pressedUnderMessage;
    }
};

// A scene with the button over a field that hears every other touch, the keyboard's stand-in fingers
// included; a message shown when the player asks for one, in a game step, as the save shows its own.
class Game : public eng::Application {
  public:
    void didFinishLaunching() override {
        eng::Director& director = eng::Director::get();
        auto scene = eng::Scene::create();
        auto field = eng::make<eng::Layer>();
        scene->addChild(field);
        auto button = eng::make<Button>();
        button->setPosition(kButtonCorner);
        field->addChild(eng::Menu::create({button}), 1);

        auto listener = eng::TouchListener::create();
        auto record = [](const char* what) {
            return [what](const std::vector<eng::Touch*>& touches) {
                // One entry per touch, not per call: two fingers beginning together record "began"
                // twice.
                for (std::size_t i = 0; i < touches.size(); ++i) note(what);
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        director.eventDispatcher().addListener(listener, field.get());
        // Both points lie outside the button, which spans 412 to 612 across and 334 to 434 up,
        // even with the stick's travel of 50.
        director.setVirtualPad({.joystickCentre = {150, 150}, .travel = 50, .firePoint = {850, 150}});

        field->schedule(
            "Step",
            [](float) {
                bool slow = false;
                {
                    std::lock_guard lock(seen->mutex);
                    seen->steps.push_back(now());
                    // Taking the flag and clearing it in one go makes one ask give one message.
                    // The lock ends before the sleep, so the player's thread is not held up.
                    slow = std::exchange(seen->messageAsked, false);
                }
                if (slow) {
                    // Longer than the most steps the host runs in a frame.
                    std::this_thread::sleep_for(std::chrono::milliseconds(150));
                    std::lock_guard lock(seen->mutex);
                    seen->messageAtNextFrame = true;
                    return;
                }
                {
                    std::lock_guard lock(seen->mutex);
                    if (!seen->showMessage) return;
                    seen->showMessage = false;
                }
                // Called between the two locked blocks, since `run` locks the mutex itself.
                run(&Seen::beforeMessage);
                std::lock_guard lock(seen->mutex);
                // The count goes up before the box opens, but the lock is held to the end of the
                // step, so a player who sees the new count also finds `messageTicks` set.
                ++seen->messagesShown;
                // Includes the current step, which was added at the top.
                seen->stepsAtMessage = seen->steps.size();
                eng::Director::get().host()->showMessageBox("Saved progress", "A message over the scene.");
                seen->messageTicks = SDL_GetTicks();
            },
            0);
        director.runWithScene(scene);

        auto& renderer = *dynamic_cast<WindowRenderer*>(director.renderer());
        std::lock_guard lock(seen->mutex);
        seen->windowOrigin = renderer.windowToGame(0, 0);
        // Measured over 1000 pixels and scaled down: if they span 800 game points, one pixel is
        // 0.8.
        seen->windowPixel = (renderer.windowToGame(1000, 1000) - seen->windowOrigin) * (1.0f / 1000);
        seen->fractionOrigin = renderer.normalizedToGame(0, 0);
        seen->fractionWhole = renderer.normalizedToGame(1, 1) - seen->fractionOrigin;
    }
    void didEnterBackground() override { run(&Seen::wentAway); }
    void willEnterForeground() override { run(&Seen::cameBack); }

  private:
    // Copies the chosen hook under the lock and calls it after release, so the hook may lock the
    // record too; an empty one is skipped.
    static void run(std::function<void()> Seen::*hook) {
        std::function<void()> given;
        {
            std::lock_guard lock(seen->mutex);
            given = seen->*hook;
        }
        if (given) given();
    }
};

}  // namespace
}  // namespace host_test

// The host's hook for its game.
eng::Application* createGameApplication() {
    return new host_test::Game();
}
