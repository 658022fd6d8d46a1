#pragma once

#include <SDL.h>

#include <bitset>
#include <optional>

// Tells a key that begins a press in the window from one that SDL only reports again. SDL lets go of every
// key held as the window loses the focus, and takes the X server's next word of one still held for a new
// press, with no repeat: the key's own repeat once the focus has gone (keys then go on to the window under
// the pointer where the focus is on the whole screen) or once it is back, or the first of a key held down in
// another window as the focus comes. The X server's own key events, which SDL passes on as they come, tell
// them apart: a key goes down anew only where the window heard it go up since, or the key was up as the
// window got the focus or the pointer. Where SDL passes on no X events (under Wayland, say), its own word
// stands.
class KeyPresses {
  public:
    // Asks SDL for the window system's own events; once SDL is started.
    static void listen();
    // Notes each event as it is handled, in order; true for a key down that begins a press.
    bool note(const SDL_Event& event);

  private:
    std::bitset<256> held_;  // the X server's key codes that the window last heard of as down
    unsigned int released_ = 0;
    unsigned long releasedAt_ = 0;  // the last key let go of, and the X server's time of it
    // What the X event just handled says of the key down that SDL makes of it, the event after it.
    std::optional<bool> nextIsPress_;
};
