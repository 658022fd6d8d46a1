#include "mouse_buttons.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

void letGoOfHeldButtons(SDL_Window* window) {
    const Uint32 held = SDL_GetMouseState(nullptr, nullptr);
    if (!held) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    // SDL's buttons and the X server's: the wheel takes X's 4 to 7, so its side buttons are 8 and 9.
    const struct {
        int sdl;
        unsigned int x;
    } buttons[] = {{SDL_BUTTON_LEFT, Button1},
                   {SDL_BUTTON_MIDDLE, Button2},
                   {SDL_BUTTON_RIGHT, Button3},
                   {SDL_BUTTON_X1, 8},
                   {SDL_BUTTON_X2, 9}};
    for (const auto& button : buttons) {
        if (!(held & SDL_BUTTON(button.sdl))) continue;
        // Put at the head of the events that SDL reads from the display, as if the X server had sent it.
        XEvent release{};
        release.xbutton.type = ButtonRelease;
        release.xbutton.display = display;
        release.xbutton.window = info.info.x11.window;
        release.xbutton.root = DefaultRootWindow(display);
        release.xbutton.time = CurrentTime;
        release.xbutton.button = button.x;
        release.xbutton.same_screen = True;
        XPutBackEvent(display, &release);
    }
}
