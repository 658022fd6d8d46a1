#pragma once

#include <SDL.h>

#include <filesystem>

#include "quad_fill.hpp"
#include "window_renderer.hpp"

// Draws the game into the window's pixels itself, on the processor, where OpenGL would run on the processor
// too (see drawing_choice.hpp): no SDL renderer is made. Every quad and triangle is drawn by OpenGL's rules
// (see quad_fill.hpp, also for where the two pictures can still differ). Pictures are kept as 32-bit pixels
// of this class's own.
//
// Where the window's surface has 32-bit pixels with 8-bit channels, the frame is drawn straight into it;
// otherwise (as on a 16-bit screen) it is drawn into a 32-bit frame of its own, which is converted into
// the window's surface once, when it is presented. (OpenGL blends in the window's own pixels, so on a
// 16-bit screen a blended pixel of its picture may be a step of a channel off this one's.) The bars beside
// the picture are cleared once for each frame surface and stay black, as nothing is drawn there; a frame
// whose first drawing is an opaque picture over the whole of the game's picture is not cleared first.
class SoftwareRenderer : public WindowRenderer {
  public:
    SoftwareRenderer(SDL_Window* window, std::filesystem::path assets);
    ~SoftwareRenderer() override;

    void beginFrame() override;
    void drawTriangles(unsigned image, const Vertex* vertices, int count) override;
    void endFrame() override;
    void present() override;
    bool readFrame(SDL_Surface* rgba) override;

  protected:
    // The window's surface, which SDL makes anew when the window's size changes, and showing it.
    virtual SDL_Surface* windowSurface();
    virtual void showWindowSurface();

  private:
    struct Pixels;
    std::unique_ptr<Drawable> prepare(SDL_Surface* surface) override;
    bool ready() const override { return true; }
    // Clears the whole frame to black.
    void clear();
    // The frame drawn into the window's surface, where it was drawn apart.
    void convert();

    SDL_Surface* surface_ = nullptr;   // the window's, for this frame
    SDL_Surface* frame_ = nullptr;     // the frame drawn apart from it, when its pixels are of another kind
    quad_fill::Target target_{};       // where this frame is drawn
    bool drawing_ = false;             // the frame under way, or the last one, has somewhere to go
    quad_fill::Target barsCleared_{};  // the frame whose bars beside barsClearedOf_ are black
    SDL_Rect barsClearedOf_{};
    bool clearPending_ = false;  // the frame's clear, until its first drawing shows whether it is needed
};
