// What the desktop host's tests share: a small game of the tests' own, which records what reaches its scene,
// when each of its steps runs and how its button is drawn, and a player on a second thread that gives the
// window's events as a person at the window would (mouse, touch screen, keys) while the host runs, on SDL's
// dummy video and audio drivers.

#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/geometry.hpp"
#include "platform/desktop/desktop_host.hpp"

namespace host_test {

// The game's layout, in game pixels with the origin at the bottom left.
constexpr eng::Vec2 kButtonCorner{412, 334}, kButtonMiddle{512, 384}, kField{150, 600};
constexpr eng::Size kButtonSize{200, 100};

// What the game saw: written on the host's thread, read on the player's.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> scene;  // what reached the scene, in order
    std::vector<double> steps;       // when each game step ran, seconds on SDL's counter
    int framesUnderMessage = 0;      // frames drawn with a message open
    int pressedUnderMessage = 0;     // of them, those that drew the button pressed
    bool lastDrawnPressed = false;   // how the last frame of all drew the button
    // Asked by the player: a message. The step that takes the ask up is slow, so that the next frame runs
    // the most steps a frame runs; the message is shown in the first of them, and any other step of that
    // frame would run under it.
    bool messageAsked = false;
    bool messageAtNextFrame = false, showMessage = false;  // the ask on its way
    int messagesShown = 0;
    std::size_t stepsAtMessage = 0;  // steps run when the last message was shown
    Uint32 messageTicks = 0;         // SDL's ticks just after it was shown
    // The host's own mapping of window points to game points (origin top left), sampled at the start: the
    // game point at the window's origin, and how far one window pixel goes. The same for points given as
    // fractions of the window.
    eng::Vec2 windowOrigin, windowPixel, fractionOrigin, fractionWhole;
    // Given by a test: what the game does as it goes to the background and as it comes back, and in the
    // step that shows a message, just before it; on the host's thread and without the lock.
    std::function<void()> wentAway, cameBack, beforeMessage;
};
extern Seen* seen;
// Set once the host's run has returned.
extern std::atomic<bool> hostReturned;

// Seconds on SDL's counter.
double now();

// The player: events given to the window, and waits for what the game saw.
struct Player {
    std::vector<std::string> failures;  // what was waited for in vain

    // Waits up to `seconds` for `done` (called under the lock); notes a failure when it does not come.
    bool waitFor(const char* what, const std::function<bool(Seen&)>& done, double seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline && !hostReturned) {
            {
                std::lock_guard lock(seen->mutex);
                if (done(*seen)) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        failures.push_back(what);
        return false;
    }
    // Waits until the host has handled every event given so far, under a message: SDL's queue is empty, and
    // the host drew the message again since, which it does once it has handled what it took (one more event,
    // a move with no button down, asks for that frame).
    bool handledUnderMessage() {
        auto queueEmpty = [](Seen&) {
            return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0;
        };
        if (!waitFor("the events taken", queueEmpty)) return false;
        int frames = 0;
        {
            std::lock_guard lock(seen->mutex);
            frames = seen->framesUnderMessage;
        }
        SDL_Event nudge{};
        nudge.type = SDL_MOUSEMOTION;
        push(nudge);
        return waitFor("a frame after the events", [&](Seen& s) { return s.framesUnderMessage > frames; });
    }
    // Waits up to 10 s for the host's run to return; whether it did.
    static bool hostEnds() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!hostReturned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return hostReturned;
    }
    bool waitSteps(std::size_t more) {
        std::size_t from = steps();
        return waitFor("game steps", [&](Seen& s) { return s.steps.size() >= from + more; });
    }
    std::size_t steps() {
        std::lock_guard lock(seen->mutex);
        return seen->steps.size();
    }
    // Shows a message in the first step of a frame of several, and waits for it.
    bool showMessage() {
        int shown = 0;
        {
            std::lock_guard lock(seen->mutex);
            seen->messageAsked = true;
            shown = seen->messagesShown;
        }
        return waitFor("the message", [&](Seen& s) { return s.messagesShown > shown; });
    }

    static void push(SDL_Event event) {
        SDL_PushEvent(&event);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Events that come at once, as SDL gives those of one moment: the host takes none before the others are
    // there.
    static void pushTogether(std::vector<SDL_Event> events) {
        for (auto& event : events) event.common.timestamp = SDL_GetTicks();
        SDL_PeepEvents(events.data(), int(events.size()), SDL_ADDEVENT, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The window point of a game point (origin bottom left).
    static eng::Vec2 windowPoint(eng::Vec2 game) {
        std::lock_guard lock(seen->mutex);
        eng::Vec2 top{game.x, 768 - game.y};
        return {(top.x - seen->windowOrigin.x) / seen->windowPixel.x,
                (top.y - seen->windowOrigin.y) / seen->windowPixel.y};
    }
    static void mouse(Uint32 type, eng::Vec2 game) {
        eng::Vec2 at = windowPoint(game);
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.state = SDL_BUTTON_LMASK;
            event.motion.x = int(at.x), event.motion.y = int(at.y);
        } else {
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            event.button.x = int(at.x), event.button.y = int(at.y);
        }
        push(event);
    }
    static void finger(Uint32 type, SDL_FingerID id, eng::Vec2 game) {
        eng::Vec2 at;
        {
            std::lock_guard lock(seen->mutex);
            at = {(game.x - seen->fractionOrigin.x) / seen->fractionWhole.x,
                  (768 - game.y - seen->fractionOrigin.y) / seen->fractionWhole.y};
        }
        SDL_Event event{};
        event.type = type;
        event.tfinger.touchId = 1;
        event.tfinger.fingerId = id;
        event.tfinger.x = at.x, event.tfinger.y = at.y;
        push(event);
    }
    static SDL_Event keyEvent(Uint32 type, SDL_Keycode key, bool repeat = false) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.sym = key;
        return event;
    }
    static void key(Uint32 type, SDL_Keycode key, bool repeat = false) { push(keyEvent(type, key, repeat)); }
    static SDL_Event windowEvent(SDL_WindowEventID what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = Uint8(what);
        return event;
    }
    // The X server's own events, as SDL passes them on just before the events it makes of them: a key (by its
    // X code) gone down or up, and the keys down as the window gets the focus.
    static SDL_Event xKey(bool down, unsigned int code);
    static SDL_Event xKeysDown(const std::vector<unsigned int>& codes);
    // Returns once the clock is past the moment the last message opened: a press given now answers it.
    static void pastTheMessage() {
        for (;;) {
            {
                std::lock_guard lock(seen->mutex);
                if (Sint32(SDL_GetTicks() - seen->messageTicks) > 0) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Enter pressed once the clock is past the moment the last message opened: an answer to it.
    static void closeMessage() {
        pastTheMessage();
        key(SDL_KEYDOWN, SDLK_RETURN);
        key(SDL_KEYUP, SDLK_RETURN);
    }
    static void quit() {
        SDL_Event event{};
        event.type = SDL_QUIT;
        push(event);
    }
};

struct DesktopHostTest : ::testing::Test {
    std::filesystem::path folder;
    Seen recorded;

    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("quenderfall-host-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        seen = &recorded;
        hostReturned = false;
    }
    void TearDown() override {
        seen = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Runs the host with `play` on the player's thread; the player then quits the game, closing whatever
    // message is open. The host's exit code.
    int runHost(Player& player, const std::function<void()>& play) {
        DesktopHost host;
        std::thread thread([&] {
            play();
            for (int tries = 0; tries < 100 && !hostReturned; ++tries) {
                Player::closeMessage();
                Player::quit();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        const int code = host.run();
        hostReturned = true;
        thread.join();
        return code;
    }
};

}  // namespace host_test
