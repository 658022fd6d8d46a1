#include "bare_x_server.hpp"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A window named in a property may be gone (a window manager that ended leaves the root window's behind):
// the error that asking about it brings is no reason to end the game, as Xlib's own handler would.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

// The window named by `window`'s `check` property, or None.
Window namedWindow(Display* display, Window window, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining,
                           &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1)
        named = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return named;
}

}  // namespace

bool onBareXServer(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    // Errors of requests sent before go to the handler they were sent under.
    XSync(display, False);
    const auto previous = XSetErrorHandler(ignoreError);
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window manager = namedWindow(display, DefaultRootWindow(display), check);
    const bool managed = manager != None && namedWindow(display, manager, check) == manager;
    XSync(display, False);
    XSetErrorHandler(previous);
    return !managed;
}
