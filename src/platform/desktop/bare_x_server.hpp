#pragma once

#include <SDL.h>

// True when the window is on an X server with no window manager running, as EWMH tells it: a window manager
// names, in the root window's _NET_SUPPORTING_WM_CHECK, a window of its own whose property names itself.
// There nothing gives the focus to a window shown again, and the X server drops every key meanwhile. False
// elsewhere (under Wayland, or with a window manager, which decides about the focus).
bool onBareXServer(SDL_Window* window);
