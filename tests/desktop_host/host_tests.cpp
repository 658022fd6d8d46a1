// The desktop host itself, its loop and its input, around a small game of the tests' own, on SDL's dummy
// video and audio drivers. A player on a second thread gives the window's events as a person at the window
// would (mouse, touch screen, keys), while the host runs; the game records what reaches its scene, when each
// of its steps runs and how its button is drawn. A message shown over the scene, and the window losing the
// focus or being minimised, takes every press held then from the scene without acting, and lets through
// only presses that begin once the message is closed or the window is back; a message holds the game, and
// its first step after the message has no time made up; at quit, an open message is read before the window
// goes.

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

#include "engine/application.hpp"
#include "engine/director.hpp"
#include "engine/menu.hpp"
#include "engine/touch.hpp"
#include "platform/desktop/desktop_host.hpp"
#include "platform/desktop/window_message_box.hpp"
#include "platform/desktop/window_renderer.hpp"

namespace {

// The game's layout, in game pixels with the origin at the bottom left.
constexpr eng::Vec2 kButtonCorner{412, 334}, kButtonMiddle{512, 384}, kField{150, 600};
constexpr eng::Size kButtonSize{200, 100};

// What the game saw: written on the host's thread, read on the player's.
struct Seen {
    std::mutex mutex;
    std::vector<std::string> scene;   // what reached the scene, in order
    std::vector<double> steps;        // when each game step ran, seconds on SDL's counter
    int framesUnderMessage = 0;       // frames drawn with a message open
    bool buttonDrawnPressed = false;  // how the last of them drew the button
    bool lastDrawnPressed = false;    // how the last frame of all drew the button
    bool showMessage = false;         // asked by the player: the next step shows a message
    int messagesShown = 0;
    std::size_t stepsAtMessage = 0;  // steps run when the last message was shown
    // The host's own mapping of window points to game points (origin top left), sampled at the start: the
    // game point at the window's origin, and how far one window pixel goes. The same for points given as
    // fractions of the window.
    eng::Vec2 windowOrigin, windowPixel, fractionOrigin, fractionWhole;
};
Seen* seen = nullptr;

void note(const std::string& what) {
    std::lock_guard lock(seen->mutex);
    seen->scene.push_back(what);
}

double now() {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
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
    void activate() override { note("activated"); }
    void draw(eng::Renderer&, const eng::Affine&) override {
        std::lock_guard lock(seen->mutex);
        seen->lastDrawnPressed = isSelected();
        if (!messageBox().isOpen()) return;
        ++seen->framesUnderMessage;
        seen->buttonDrawnPressed = isSelected();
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
                for (std::size_t i = 0; i < touches.size(); ++i) note(what);
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        listener->onTouchesCancelled = record("cancelled");
        director.eventDispatcher().addListener(listener, field.get());
        director.setVirtualPad({.joystickCentre = {150, 150}, .travel = 50, .firePoint = {850, 150}});

        field->schedule(
            "Step",
            [](float) {
                std::lock_guard lock(seen->mutex);
                seen->steps.push_back(now());
                if (!seen->showMessage) return;
                seen->showMessage = false;
                ++seen->messagesShown;
                seen->stepsAtMessage = seen->steps.size();
                eng::Director::get().host()->showMessageBox("Saved progress", "A message over the scene.");
            },
            0);
        director.runWithScene(scene);

        auto& renderer = *dynamic_cast<WindowRenderer*>(director.renderer());
        std::lock_guard lock(seen->mutex);
        seen->windowOrigin = renderer.windowToGame(0, 0);
        seen->windowPixel = (renderer.windowToGame(1000, 1000) - seen->windowOrigin) * (1.0f / 1000);
        seen->fractionOrigin = renderer.normalizedToGame(0, 0);
        seen->fractionWhole = renderer.normalizedToGame(1, 1) - seen->fractionOrigin;
    }
    void didEnterBackground() override {}
    void willEnterForeground() override {}
};

}  // namespace

// The host's hook for its game.
eng::Application* createGameApplication() {
    return new Game();
}

namespace {

std::atomic<bool> hostReturned{false};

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
    bool waitSteps(std::size_t more) {
        std::size_t from = steps();
        return waitFor("game steps", [&](Seen& s) { return s.steps.size() >= from + more; });
    }
    std::size_t steps() {
        std::lock_guard lock(seen->mutex);
        return seen->steps.size();
    }
    // Shows a message at the game's next step, and waits for it.
    bool showMessage() {
        int shown = 0;
        {
            std::lock_guard lock(seen->mutex);
            seen->showMessage = true;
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
    static void closeMessage() {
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

// ---- A press that a message or the window's going came over ---------------------------------------------

enum class Input { Mouse, Finger, ArrowKey, SpaceKey };
// What comes over the press held: a message, or the window losing the focus (as to another program) or being
// minimised, until it is closed or the window is back.
enum class Over { Message, FocusLost, Minimised };

struct PressCase {
    const char* name;
    Input input;
    bool onButton;        // the pointer on the button, else on the field
    bool letGoMeanwhile;  // else only once the message is closed or the window is back
    Over over = Over::Message;
};

// What reaches the scene of one whole press, and of one that a message or the window's going came over.
std::vector<std::string> wholePress(const PressCase& c) {
    if (c.onButton) return {"pressed look", "released look", "activated"};
    if (c.input == Input::ArrowKey) return {"began", "moved", "ended"};  // the stick pushed
    return {"began", "ended"};
}
std::vector<std::string> pressCutOff(const PressCase& c) {
    std::vector<std::string> log = wholePress(c);
    if (c.onButton)
        log.pop_back();  // no activation
    else
        log.back() = "cancelled";
    return log;
}

// The press given (`down`) or let go.
void press(const PressCase& c, bool down) {
    const eng::Vec2 at = c.onButton ? kButtonMiddle : kField;
    switch (c.input) {
        case Input::Mouse:
            Player::mouse(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, at);
            break;
        case Input::Finger:
            Player::finger(down ? SDL_FINGERDOWN : SDL_FINGERUP, 5, at);
            break;
        case Input::ArrowKey:
        case Input::SpaceKey:
            Player::key(down ? SDL_KEYDOWN : SDL_KEYUP, c.input == Input::ArrowKey ? SDLK_RIGHT : SDLK_SPACE);
            break;
    }
}
// The window goes to the background over the press held, and comes back. A key held as the focus goes is
// let go of by SDL just before it tells of the loss, in the same moment; the player's own letting go of it
// meanwhile reaches another program.
void goAway(const PressCase& c) {
    if (c.over == Over::Minimised) return Player::push(Player::windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    std::vector<SDL_Event> events;
    if (c.input == Input::ArrowKey || c.input == Input::SpaceKey)
        events.push_back(Player::keyEvent(SDL_KEYUP, c.input == Input::ArrowKey ? SDLK_RIGHT : SDLK_SPACE));
    events.push_back(Player::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Player::pushTogether(events);
}
void comeBack(const PressCase& c) {
    if (c.over == Over::Minimised) Player::push(Player::windowEvent(SDL_WINDOWEVENT_RESTORED));
    Player::push(Player::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
}

// The press held on: the pointer off the button and back, the key's own repeat.
void holdOn(const PressCase& c) {
    const eng::Vec2 at = c.onButton ? kButtonMiddle : kField;
    for (eng::Vec2 to : {at + eng::Vec2{150, -100}, at}) {
        if (c.input == Input::Mouse) Player::mouse(SDL_MOUSEMOTION, to);
        if (c.input == Input::Finger) Player::finger(SDL_FINGERMOTION, 5, to);
    }
    if (c.input == Input::ArrowKey) Player::key(SDL_KEYDOWN, SDLK_RIGHT, true);
    if (c.input == Input::SpaceKey) Player::key(SDL_KEYDOWN, SDLK_SPACE, true);
}

struct PressCutOffTest : DesktopHostTest, ::testing::WithParamInterface<PressCase> {};

TEST_P(PressCutOffTest, IsTakenFromTheSceneWithoutActingAndOnlyANewPressCounts) {
    const PressCase& c = GetParam();
    const bool message = c.over == Over::Message;
    Player player;
    std::vector<std::string> beforeTheNewPress;
    bool drawnPressedBeforeTheNewPress = true;
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3)) return;
        // The window has the focus, as a window manager gives it; only a window that had it can lose it.
        if (c.over == Over::FocusLost) Player::push(Player::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        press(c, true);
        std::vector<std::string> held = pressCutOff(c);
        held.pop_back();
        if (!player.waitFor("the press", [&](Seen& s) { return s.scene == held; })) return;
        if (message) {
            if (!player.showMessage()) return;
        } else {
            goAway(c);
            // The press taken from the scene, or whatever else reaches it then.
            const std::size_t taken = pressCutOff(c).size();
            if (!player.waitFor(
                    "the press taken", [&](Seen& s) { return s.scene.size() >= taken; }, 3))
                return;
        }

        holdOn(c);
        if (message) {
            // A new finger and a new key under the message: the finger goes to the message box (away from
            // its OK button, in the middle), the key to nothing, and neither reaches the scene then or later.
            Player::finger(SDL_FINGERDOWN, 9, kField);
            Player::finger(SDL_FINGERMOTION, 9, kField + eng::Vec2{20, 20});
            Player::finger(SDL_FINGERUP, 9, kField + eng::Vec2{20, 20});
            Player::key(SDL_KEYDOWN, SDLK_UP);
        }
        const bool keyGoneWithTheFocus =
            c.over == Over::FocusLost && (c.input == Input::ArrowKey || c.input == Input::SpaceKey);
        if (c.letGoMeanwhile && !keyGoneWithTheFocus) press(c, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (message)
            Player::closeMessage();
        else
            comeBack(c);
        if (!player.waitSteps(3)) return;
        if (message) Player::key(SDL_KEYUP, SDLK_UP);
        if (!c.letGoMeanwhile) {
            holdOn(c);
            press(c, false);
        }
        if (!player.waitSteps(3)) return;
        {
            std::lock_guard lock(seen->mutex);
            beforeTheNewPress = seen->scene;
            drawnPressedBeforeTheNewPress = seen->lastDrawnPressed;
        }

        // A press that begins once the message is closed, or the window is back, is the player's.
        press(c, true);
        player.waitSteps(2);
        press(c, false);
        std::size_t all = pressCutOff(c).size() + wholePress(c).size();
        player.waitFor(
            "the new press", [&](Seen& s) { return s.scene.size() >= all; }, 3);
        player.waitSteps(3);
        Player::quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    EXPECT_EQ(beforeTheNewPress, pressCutOff(c))
        << "up to the press after the message or the window's return";
    std::vector<std::string> expected = pressCutOff(c);
    for (auto& what : wholePress(c)) expected.push_back(what);
    EXPECT_EQ(recorded.scene, expected);
    if (c.onButton) {
        EXPECT_FALSE(drawnPressedBeforeTheNewPress) << "the button drawn pressed before the new press";
        if (message) {
            EXPECT_GT(recorded.framesUnderMessage, 0);
            EXPECT_FALSE(recorded.buttonDrawnPressed) << "the button drawn pressed under the message";
        }
    }
}

const PressCase kPressCases[] = {
    {"MouseOnTheButtonLetGoUnderTheMessage", Input::Mouse, true, true},
    {"MouseOnTheButtonLetGoAfterIt", Input::Mouse, true, false},
    {"MouseOnTheFieldLetGoUnderTheMessage", Input::Mouse, false, true},
    {"MouseOnTheFieldLetGoAfterIt", Input::Mouse, false, false},
    {"FingerOnTheButtonLetGoUnderTheMessage", Input::Finger, true, true},
    {"FingerOnTheButtonLetGoAfterIt", Input::Finger, true, false},
    {"FingerOnTheFieldLetGoUnderTheMessage", Input::Finger, false, true},
    {"FingerOnTheFieldLetGoAfterIt", Input::Finger, false, false},
    {"ArrowKeyLetGoUnderTheMessage", Input::ArrowKey, false, true},
    {"ArrowKeyLetGoAfterIt", Input::ArrowKey, false, false},
    {"SpaceKeyLetGoUnderTheMessage", Input::SpaceKey, false, true},
    {"SpaceKeyLetGoAfterIt", Input::SpaceKey, false, false},
    // The window's going: a key held as the focus goes is let go of with it.
    {"MouseOnTheButtonLetGoWhileTheFocusIsAway", Input::Mouse, true, true, Over::FocusLost},
    {"MouseOnTheButtonLetGoOnceTheFocusIsBack", Input::Mouse, true, false, Over::FocusLost},
    {"MouseOnTheFieldLetGoOnceTheFocusIsBack", Input::Mouse, false, false, Over::FocusLost},
    {"FingerOnTheButtonLetGoWhileTheFocusIsAway", Input::Finger, true, true, Over::FocusLost},
    {"ArrowKeyHeldAsTheFocusGoes", Input::ArrowKey, false, true, Over::FocusLost},
    {"SpaceKeyHeldAsTheFocusGoes", Input::SpaceKey, false, true, Over::FocusLost},
    {"MouseOnTheButtonLetGoWhileMinimised", Input::Mouse, true, true, Over::Minimised},
    {"MouseOnTheButtonLetGoOnceRestored", Input::Mouse, true, false, Over::Minimised},
    {"FingerOnTheFieldLetGoWhileMinimised", Input::Finger, false, true, Over::Minimised},
};
INSTANTIATE_TEST_SUITE_P(Presses, PressCutOffTest, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Time under a message -------------------------------------------------------------------------------

// A message held for a while, three times over. No step runs while it is open, and once it is closed the
// game goes on where it stood: the steps after the close never run ahead of the real time since, which the
// time held, made up, would do at once (five steps in the first turn, as many as one turn may run). The
// close comes late in one of the host's waits for events, each of which is time that no step ran.
TEST_F(DesktopHostTest, AMessageHoldsTheGameAndNoTimeIsMadeUpOnceItIsClosed) {
    struct Hold {
        std::size_t stepsAtMessage = 0, stepsAtClose = 0;
        double closed = 0;  // when Enter was given, seconds on SDL's counter
    };
    std::vector<Hold> holds;
    Player player;
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3)) return;
        for (int i = 0; i < 3; ++i) {
            if (!player.showMessage()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // A key that does nothing wakes the host, which draws the message again and waits anew; Enter
            // comes 70 ms into that wait.
            int frames = 0;
            {
                std::lock_guard lock(seen->mutex);
                frames = seen->framesUnderMessage;
            }
            Player::key(SDL_KEYDOWN, SDLK_x);
            if (!player.waitFor("a frame", [&](Seen& s) { return s.framesUnderMessage > frames; })) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(70));
            Hold hold;
            {
                std::lock_guard lock(seen->mutex);
                hold.stepsAtMessage = seen->stepsAtMessage;
                hold.stepsAtClose = seen->steps.size();
                hold.closed = now();
            }
            Player::key(SDL_KEYDOWN, SDLK_RETURN);
            holds.push_back(hold);
            if (!player.waitSteps(12)) return;
            Player::key(SDL_KEYUP, SDLK_x);
            Player::key(SDL_KEYUP, SDLK_RETURN);
        }
        Player::quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    ASSERT_EQ(holds.size(), 3u);
    for (const Hold& hold : holds) {
        SCOPED_TRACE("the message shown at step " + std::to_string(hold.stepsAtMessage));
        EXPECT_EQ(hold.stepsAtClose, hold.stepsAtMessage) << "steps ran under the message";
        ASSERT_GE(recorded.steps.size(), hold.stepsAtClose + 12);
        for (std::size_t n = 1; n <= 12; ++n) {
            // The n-th step after the close: at most one step of time still owed from before the message,
            // and one more for the step in hand.
            const double since = recorded.steps[hold.stepsAtClose + n - 1] - hold.closed;
            EXPECT_LE(double(n), since / eng::Director::kStep + 2)
                << "step " << n << " after the close ran " << since * 1000 << " ms after it";
        }
    }
}

// ---- Quit under a message -------------------------------------------------------------------------------

// A quit asked for while a message is open: the window stays, with the message, until it is closed.
TEST_F(DesktopHostTest, AtQuitAnOpenMessageIsReadBeforeTheWindowGoes) {
    Player player;
    bool stayedForTheMessage = false, endedOnceClosed = false;
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3) || !player.showMessage()) return;
        Player::quit();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        stayedForTheMessage = !hostReturned;
        Player::key(SDL_KEYDOWN, SDLK_RETURN);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!hostReturned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        endedOnceClosed = hostReturned;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    EXPECT_TRUE(stayedForTheMessage) << "the game ended at the quit, the message unread";
    EXPECT_TRUE(endedOnceClosed) << "the game did not end once the message was closed";
}

}  // namespace
