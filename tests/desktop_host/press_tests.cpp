// The desktop host's input around the tests' game: a press held when a message is shown over the scene, or
// when the window loses the focus or is minimised, is taken from the scene without acting, and only presses
// that begin once the message is closed or the window is back reach it; no step runs under the message, and
// no frame under it draws the button pressed. The pad's keys are taken by their place on the keyboard,
// whatever the layout.

#include <cmath>

#include "engine/director.hpp"
#include "engine/touch.hpp"
#include "host_game.hpp"
#include "platform/desktop/keyboard_pad.hpp"

namespace host_test {
namespace {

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
    // A key held on as the focus goes and comes: SDL reports it again once the focus is back, as if pressed
    // anew, before the player lets go of it.
    bool heldOn = false;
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

// A key as SDL gives it: its place on the keyboard, by which the host takes the pad's keys, and the key that
// the layout makes of it.
SDL_Event keyEvent(Uint32 type, SDL_Scancode place, SDL_Keycode key, bool repeat = false) {
    SDL_Event event = Player::keyEvent(type, key, repeat);
    event.key.keysym.scancode = place;
    return event;
}
// The key a press case holds: the right arrow or Space.
SDL_Event keyEvent(const PressCase& c, Uint32 type, bool repeat = false) {
    return c.input == Input::ArrowKey ? keyEvent(type, SDL_SCANCODE_RIGHT, SDLK_RIGHT, repeat)
                                      : keyEvent(type, SDL_SCANCODE_SPACE, SDLK_SPACE, repeat);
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
            Player::push(keyEvent(c, down ? SDL_KEYDOWN : SDL_KEYUP));
            break;
    }
}
// The window goes to the background over the press held, and comes back. A key held as the focus goes is
// let go of by SDL just before it tells of the loss, in the same moment; the player's own letting go of it
// meanwhile reaches another program.
void goAway(const PressCase& c) {
    if (c.over == Over::Minimised) return Player::push(Player::windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    std::vector<SDL_Event> events;
    if (c.input == Input::ArrowKey || c.input == Input::SpaceKey) events.push_back(keyEvent(c, SDL_KEYUP));
    events.push_back(Player::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Player::pushTogether(events);
}
void comeBack(const PressCase& c) {
    if (c.over == Over::Minimised) Player::push(Player::windowEvent(SDL_WINDOWEVENT_RESTORED));
    if (!c.heldOn) return Player::push(Player::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    // The X server tells that the key is down as the focus comes, and goes on repeating it (its code here);
    // the player then lets go of it in the window.
    const unsigned int code = c.input == Input::ArrowKey ? 114 : 65;
    Player::pushTogether({Player::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), Player::xKeysDown({code})});
    Player::pushTogether({Player::xKey(true, code), keyEvent(c, SDL_KEYDOWN)});
    Player::pushTogether({Player::xKey(true, code), keyEvent(c, SDL_KEYDOWN, true)});
    Player::pushTogether({Player::xKey(false, code), keyEvent(c, SDL_KEYUP)});
}

// The press held on: the pointer off the button and back, the key's own repeat.
void holdOn(const PressCase& c) {
    const eng::Vec2 at = c.onButton ? kButtonMiddle : kField;
    for (eng::Vec2 to : {at + eng::Vec2{150, -100}, at}) {
        if (c.input == Input::Mouse) Player::mouse(SDL_MOUSEMOTION, to);
        if (c.input == Input::Finger) Player::finger(SDL_FINGERMOTION, 5, to);
    }
    if (c.input == Input::ArrowKey || c.input == Input::SpaceKey)
        Player::push(keyEvent(c, SDL_KEYDOWN, true));
}

struct PressCutOffTest : DesktopHostTest, ::testing::WithParamInterface<PressCase> {};

TEST_P(PressCutOffTest, IsTakenFromTheSceneWithoutActingAndOnlyANewPressCounts) {
    const PressCase& c = GetParam();
    const bool message = c.over == Over::Message;
    Player player;
    std::vector<std::string> beforeTheNewPress;
    bool drawnPressedBeforeTheNewPress = true;
    std::size_t stepsAtMessage = 0, stepsAtClose = 0;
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
            Player::push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP, SDLK_UP));
        }
        const bool keyGoneWithTheFocus =
            c.over == Over::FocusLost && (c.input == Input::ArrowKey || c.input == Input::SpaceKey);
        if (c.letGoMeanwhile && !keyGoneWithTheFocus) press(c, false);
        // Under a message, what the host made of all that is read once it has handled it; a window coming
        // back comes after it in SDL's queue all the same.
        if (message && !player.handledUnderMessage()) return;
        if (message) {
            {
                std::lock_guard lock(seen->mutex);
                stepsAtMessage = seen->stepsAtMessage;
                stepsAtClose = seen->steps.size();
            }
            Player::closeMessage();
        } else {
            comeBack(c);
        }
        if (!player.waitSteps(3)) return;
        if (message) Player::push(keyEvent(SDL_KEYUP, SDL_SCANCODE_UP, SDLK_UP));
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
    if (message) {
        EXPECT_EQ(stepsAtClose, stepsAtMessage) << "steps ran under the message";
        EXPECT_GT(recorded.framesUnderMessage, 0);
    }
    if (c.onButton) {
        EXPECT_FALSE(drawnPressedBeforeTheNewPress) << "the button drawn pressed before the new press";
        EXPECT_EQ(recorded.pressedUnderMessage, 0)
            << "frames under the message, of " << recorded.framesUnderMessage << ", drew the button pressed";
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
    {"ArrowKeyHeldOnAsTheFocusGoesAndComes", Input::ArrowKey, false, true, Over::FocusLost, true},
    {"SpaceKeyHeldOnAsTheFocusGoesAndComes", Input::SpaceKey, false, true, Over::FocusLost, true},
    {"MouseOnTheButtonLetGoWhileMinimised", Input::Mouse, true, true, Over::Minimised},
    {"MouseOnTheButtonLetGoOnceRestored", Input::Mouse, true, false, Over::Minimised},
    {"FingerOnTheFieldLetGoWhileMinimised", Input::Finger, false, true, Over::Minimised},
};
INSTANTIATE_TEST_SUITE_P(Presses, PressCutOffTest, ::testing::ValuesIn(kPressCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The pad's keys by their place on the keyboard ------------------------------------------------------

// The four keys under the left hand push the stick whatever letters the layout gives them, as the arrows do:
// SDL tells each key's place on the keyboard and the key that the layout makes of it. On a French keyboard
// the keys in the places of W and A give Z and Q, and push the stick up and left; its W and A, in the places
// of Z and Q, push nothing.
struct PlaceCase {
    const char* name;
    SDL_Scancode place;
    SDL_Keycode key;
    const char* way;  // the way the stick is pushed, or none
};
const PlaceCase kPlaceCases[] = {
    {"QwertyW", SDL_SCANCODE_W, SDLK_w, "up"},
    {"QwertyA", SDL_SCANCODE_A, SDLK_a, "left"},
    {"QwertyS", SDL_SCANCODE_S, SDLK_s, "down"},
    {"QwertyD", SDL_SCANCODE_D, SDLK_d, "right"},
    {"AzertyZInThePlaceOfW", SDL_SCANCODE_W, SDLK_z, "up"},
    {"AzertyQInThePlaceOfA", SDL_SCANCODE_A, SDLK_q, "left"},
    {"AzertyWInThePlaceOfZ", SDL_SCANCODE_Z, SDLK_w, nullptr},
    {"AzertyAInThePlaceOfQ", SDL_SCANCODE_Q, SDLK_a, nullptr},
    {"UpArrow", SDL_SCANCODE_UP, SDLK_UP, "up"},
    {"LeftArrow", SDL_SCANCODE_LEFT, SDLK_LEFT, "left"},
    {"DownArrow", SDL_SCANCODE_DOWN, SDLK_DOWN, "down"},
    {"RightArrow", SDL_SCANCODE_RIGHT, SDLK_RIGHT, "right"},
};
void PrintTo(const PlaceCase& c, std::ostream* out) {
    *out << c.name;
}

// What the stand-in fingers do, as a listener of the test's own on the running scene hears it (under the
// lock): "stick pushed up", "fire lifted" and the like. Added on the host's thread.
void listenToTheStandInFingers(std::vector<std::string>& log) {
    auto finger = [](const eng::Touch* touch) {
        return std::string(touch->id == KeyboardPad::kJoystickFinger ? "stick"
                           : touch->id == KeyboardPad::kFireFinger   ? "fire"
                                                                     : "another finger");
    };
    auto record = [&log, finger](const char* what) {
        return [&log, finger, what](const std::vector<eng::Touch*>& touches) {
            std::lock_guard lock(seen->mutex);
            for (const eng::Touch* touch : touches) log.push_back(finger(touch) + " " + what);
        };
    };
    auto listener = eng::TouchListener::create();
    listener->onTouchesBegan = record("pressed");
    listener->onTouchesMoved = [&log, finger](const std::vector<eng::Touch*>& touches) {
        std::lock_guard lock(seen->mutex);
        for (const eng::Touch* touch : touches) {
            const eng::Vec2 by = touch->location - touch->startLocation;  // the origin at the bottom left
            const char* way =
                std::abs(by.x) > std::abs(by.y) ? (by.x < 0 ? "left" : "right") : (by.y > 0 ? "up" : "down");
            log.push_back(finger(touch) + " pushed " + way);
        }
    };
    listener->onTouchesEnded = record("lifted");
    listener->onTouchesCancelled = record("cancelled");
    eng::Director& director = eng::Director::get();
    director.eventDispatcher().addListener(listener, director.runningScene());
}

struct PadKeyPlaceTest : DesktopHostTest, ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PadKeyPlaceTest, PushesTheStickByTheKeysPlaceOnTheKeyboard) {
    const PlaceCase& c = GetParam();
    std::vector<std::string> log;
    bool listening = false;
    // The game comes back from being minimised on the host's thread, where the listener can be added.
    recorded.cameBack = [&] {
        listenToTheStandInFingers(log);
        std::lock_guard lock(seen->mutex);
        listening = true;
    };
    Player player;
    const int code = runHost(player, [&] {
        if (!player.waitSteps(3)) return;
        Player::push(Player::windowEvent(SDL_WINDOWEVENT_MINIMIZED));
        Player::push(Player::windowEvent(SDL_WINDOWEVENT_RESTORED));
        if (!player.waitFor("the listener", [&](Seen&) { return listening; })) return;
        Player::push(keyEvent(SDL_KEYDOWN, c.place, c.key));
        Player::push(keyEvent(SDL_KEYUP, c.place, c.key));
        // Space after it: once the shot is over, the key before it has done all it does.
        Player::push(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE));
        Player::push(keyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE, SDLK_SPACE));
        player.waitFor("the shot", [&](Seen&) { return !log.empty() && log.back() == "fire lifted"; });
        Player::quit();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(player.failures, std::vector<std::string>{});
    std::vector<std::string> expected;
    if (c.way) expected = {"stick pressed", std::string("stick pushed ") + c.way, "stick lifted"};
    expected.insert(expected.end(), {"fire pressed", "fire lifted"});
    EXPECT_EQ(log, expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, PadKeyPlaceTest, ::testing::ValuesIn(kPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace host_test
