#include "key_presses.hpp"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <utility>

void KeyPresses::listen() {
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool KeyPresses::note(const SDL_Event& event) {
    // SDL passes an X event on just before the events it makes of it.
    const std::optional<bool> told = std::exchange(nextIsPress_, std::nullopt);
    if (event.type != SDL_SYSWMEVENT)
        return event.type == SDL_KEYDOWN && !event.key.repeat && told.value_or(true);
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (!message || message->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& x = message->msg.x11.event;
    switch (x.type) {
        case KeyPress: {
            const unsigned int code = x.xkey.keycode % held_.size();
            // An X server without XKB's detectable repeat repeats a key as a release and a press at one time.
            const bool repeated = code == released_ && x.xkey.time == releasedAt_;
            nextIsPress_ = !held_[code] && !repeated;
            held_.set(code);
            break;
        }
        case KeyRelease:
            released_ = x.xkey.keycode % held_.size();
            releasedAt_ = x.xkey.time;
            held_.reset(released_);
            break;
        case KeymapNotify:
            // Just after the window gets the focus or the pointer: every key down then, wherever it went down
            // (no key has a code below 8).
            for (std::size_t code = 8; code < held_.size(); ++code)
                held_[code] = (x.xkeymap.key_vector[code / 8] >> (code % 8)) & 1;
            break;
        default:
            break;
    }
    return false;
}
