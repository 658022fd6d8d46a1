#pragma once

#include <SDL.h>

// Lets go of the mouse buttons that SDL holds down for the window, where no release of them will come: an X
// window unmapped (minimised, or hidden where no window manager runs) loses the pointer grab that a press
// gave it, and a button let go meanwhile is told to no window of the game's. SDL would go on holding the
// button, and take its next press for one it holds already and drop it: the first click once the window is
// shown again would do nothing. The release comes as an ordinary button event, before any the window gets
// after it. Nothing elsewhere (under Wayland, say), nor where no button is held.
void letGoOfHeldButtons(SDL_Window* window);
