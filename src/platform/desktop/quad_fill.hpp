#pragma once

#include <SDL.h>

#include <vector>

// Draws the engine's quads, and triangles, into 32-bit pixels on the processor by OpenGL's rules: the
// pixels whose centres lie inside (one exactly on an edge counts on a left or a bottom edge, not on a right
// or a top one, in window coordinates with the origin at the top left), each the texel under its centre
// (nearest, clamped to the picture's edge), times the colour, blended by its alpha or copied, with the
// rounding of 8-bit colour. A centre exactly on the border between two texels (a picture drawn at its size
// half a pixel off, or at half or twice its size) shows the texel after the border; OpenGL's interpolation
// rounds such a place either way, so there its picture may show the texel before. Used where the game
// draws into the window's pixels itself (SoftwareRenderer). Coordinates far beyond the target, or not
// finite, draw what falls on it or nothing.
namespace quad_fill {

// Where the quads go: rows of `pitch` pixels, each channel 8 bits at the given shift.
struct Target {
    Uint32* pixels;
    int pitch;  // in pixels
    int width, height;
    int redShift, greenShift, blueShift;
    Uint32 opaque;  // the bits set in every pixel written (the alpha channel's, if any)
};

// A picture's pixels, 8 bits each of alpha, red, green and blue from the top (SDL_PIXELFORMAT_ARGB8888).
struct Picture {
    const Uint32* pixels;
    int pitch;  // in pixels
    int width, height;
};

// The target for a surface, when its pixels are 32 bits with three 8-bit colour channels.
bool targetFor(SDL_Surface* surface, Target& target);

// Whether six vertices (two triangles a b c, a c d, as the engine sends a quad) are a parallelogram of one
// colour, as every quad the engine draws is.
bool isParallelogram(const SDL_Vertex* quad);

// Such a quad (positions in target pixels, texture coordinates 0..1), clipped to `clip`; a picture of null
// draws plain colour. `blend`: blended by alpha, or copied.
void fill(const Target& target, const SDL_Rect& clip, const SDL_Vertex* quad, const Picture* picture,
          bool blend);

// One triangle likewise, in the colour of its first vertex.
void fillTriangle(const Target& target, const SDL_Rect& clip, const SDL_Vertex* triangle,
                  const Picture* picture, bool blend);

// Sets every pixel of the target to black, but for those of `keep` when it is given.
void clear(const Target& target, const SDL_Rect* keep);

}  // namespace quad_fill
