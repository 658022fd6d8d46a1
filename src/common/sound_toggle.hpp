#pragma once

// The background track and the player's sound setting ("SoundOn"), shared by the three screens that carry
// a sound button (the main menu, the level map and the pause popup). The setting mutes only the music;
// effects always play.
//
// Each of those screens keeps its own SoundCheck() (run by its set-up) and OnSound() (the button's
// handler), which call the two functions below with the screen's button and its two pictures.

#include "engine/menu.hpp"

struct SoundButtonPictures {
    const char* on;
    const char* off;
};

// Plays an effect once (no loop, pitch 1, pan 0, gain 1), like every button of the game.
void playEffectOnce(const char* fileName);

// Brings the music and the button in line with "SoundOn": on, the track plays (started only if it is not
// already playing); off, the track is started and paused at once so it waits loaded. Sets the music volume
// to 0.7 and the effects volume to 0.8.
void soundCheck(eng::MenuItemImage& button, SoundButtonPictures pictures);

// The sound button: click, flip "SoundOn", flush the store at once, pause or resume the music and show
// the matching picture.
void toggleSound(eng::MenuItemImage& button, SoundButtonPictures pictures);
