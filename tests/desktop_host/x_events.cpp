// The X server's events that the tests give the host, as SDL passes them on.

#include <deque>
#include <mutex>

#include "host_game.hpp"

// After the rest, whose names Xlib's macros would change.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace host_test {
namespace {

// SDL copies an event's message as the event is given; each is kept all the same, for events made together
// and given at once.
SDL_Event windowSystemEvent(const XEvent& x) {
    static std::mutex mutex;
    static std::deque<SDL_SysWMmsg> kept;
    std::lock_guard lock(mutex);
    SDL_SysWMmsg& message = kept.emplace_back();
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    message.msg.x11.event = x;
    SDL_Event event{};
    event.type = SDL_SYSWMEVENT;
    event.syswm.msg = &message;
    return event;
}

}  // namespace

SDL_Event Player::xKey(bool down, unsigned int code) {
    XEvent x{};
    x.xkey.type = down ? KeyPress : KeyRelease;
    x.xkey.keycode = code;
    x.xkey.time = SDL_GetTicks();
    x.xkey.same_screen = True;
    return windowSystemEvent(x);
}

SDL_Event Player::xKeysDown(const std::vector<unsigned int>& codes) {
    XEvent x{};
    x.xkeymap.type = KeymapNotify;
    for (unsigned int code : codes)
        x.xkeymap.key_vector[code / 8] = char(x.xkeymap.key_vector[code / 8] | 1 << (code % 8));
    return windowSystemEvent(x);
}

}  // namespace host_test
