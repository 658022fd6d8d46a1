#pragma once

#include <SDL.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "drawing_choice.hpp"
#include "engine/application.hpp"
#include "frame_pacer.hpp"
#include "key_presses.hpp"
#include "keyboard_pad.hpp"
#include "sdl_sound.hpp"
#include "window_message_box.hpp"
#include "window_renderer.hpp"

// The desktop program around the game: a window, drawing, sound, input and the life cycle. The mouse is one
// finger, a touch screen gives real fingers, and the keyboard stands in for the battle's two fingers.
// Losing focus or being minimised is the background moment, getting it back the foreground, and so is a
// mouse button, a finger or a key pressed in the window, where no focus comes with it (a click gives none on
// an X server with no window manager); a window that never had focus simply runs. Shown again on such an X
// server, the window takes the focus itself, as nothing else would and every key would be dropped. In the
// background no game step runs, yet the window shows its last picture whenever it is shown or uncovered. Nor
// does one run while a message box is open, from the step that opens it on, the rest of that frame's
// included: the message shows over the scene as it stands until it is closed, and the game then goes on
// where it stood; only Enter pressed while it is open closes it. A press held when a message comes, or when
// the window goes to the background or the game quits, is taken from the scene without acting: the player did
// not finish it in the window. Only presses that begin once the message is closed, or the window is back,
// reach the scene again, the first click once the window is shown again among them. A key held on across the
// focus's going or coming, which SDL reports again as if pressed anew, begins none.
class DesktopHost {
  public:
    // Sets everything up; on failure prints one line and returns a non-zero exit code from run().
    DesktopHost();
    ~DesktopHost();
    int run();

  private:
    bool start();
    // Handles the events that came, waiting up to `waitMs` for the first when none has; false when none came.
    bool handleEvents(int waitMs);
    void handle(const SDL_Event& event);
    void windowEvent(const SDL_WindowEvent& event);
    void enterBackground();
    void enterForeground();
    // Sends one finger to the message box, or else to the game (points in game pixels, origin top left).
    void finger(int id, eng::Vec2 point, Uint32 type, Uint32 ticks);
    // Every finger and stand-in key the scene holds is taken from it without acting, as a touch cancelled (a
    // button pressed is drawn released, and does nothing). Their later moves and lifts reach nothing, and a
    // key held counts again only once it is pressed anew.
    void cancelHeld();
    // The same, where the window goes to the background or the game quits; the fingers are forgotten, as
    // their lifts may never come.
    void cancelAllFingers();
    // The same while a message is open: only a press that begins after it is closed reaches the scene.
    void cancelUnderMessage();
    // Asks for the refresh rate of the display that holds the window, by which the frame pacer judges whether
    // vsync waits (0 when unknown); again whenever the window moves, changes size or goes to another display.
    void updateRefreshRate();
    // At quit, while a message is open (one that says what cannot be saved, say): the message stays up until
    // it is closed, or until what was unsaved is saved and the message no longer holds.
    void showBeforeClosing();
    // The scene as it stands and the message box, drawn and shown without a game step.
    void drawWithoutStep();

    int exitCode_ = 0;
    std::filesystem::path assets_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;  // none when the game draws into the window's pixels itself
    std::unique_ptr<DrawingChoice> drawing_;
    std::unique_ptr<FramePacer> pacer_;
    int refreshRate_ = 0;  // the display's, frames a second; 0 when unknown
    std::unique_ptr<WindowRenderer> renderer_;
    std::unique_ptr<SdlSound> sound_;
    std::unique_ptr<WindowMessageBox> messageBox_;
    std::unique_ptr<eng::Application> app_;
    KeyboardPad pad_;
    KeyPresses keyPresses_;
    bool running_ = true, background_ = false, hadFocus_ = false;
    bool redraw_ = false;                  // the window needs its picture again
    std::map<SDL_FingerID, int> fingers_;  // touch-screen fingers by SDL id, numbered from 1
    std::map<int, eng::Vec2> down_;        // every finger the game holds, where it is
    std::set<int> cancelled_;              // fingers a message took from the game, until they lift
    int nextFinger_ = 1;
    int boxFinger_ = -1;  // the finger pressing on the message box
};
