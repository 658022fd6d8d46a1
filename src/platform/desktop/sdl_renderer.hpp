#pragma once

#include <SDL.h>

#include <filesystem>

#include "window_renderer.hpp"

// Draws the game with an SDL renderer: OpenGL where a graphics card runs it, or the one SDL_RENDER_DRIVER
// names (see drawing_choice.hpp).
//
// Pictures that are fully opaque (as the decoder finds them) are drawn without blending wherever the game
// draws them at full opacity, and a frame whose first picture is such a one covering the whole window is
// not cleared first.
//
// The SDL renderer may come after the window: until it is attached, pictures and text are loaded and
// kept, and nothing is drawn. So the game can build its first screen, and have its pictures decoded,
// while SDL is still setting up its drawing.
class SdlRenderer : public WindowRenderer {
  public:
    // For a window whose SDL renderer is attached later.
    SdlRenderer(SDL_Window* window, std::filesystem::path assets);
    SdlRenderer(SDL_Renderer* renderer, std::filesystem::path assets);
    // Draws with `renderer` (made for the window) from now on.
    void attach(SDL_Renderer* renderer);

    void beginFrame() override;
    void drawTriangles(unsigned image, const Vertex* vertices, int count) override;
    void endFrame() override;
    void present() override;
    bool readFrame(SDL_Surface* rgba) override;

  private:
    struct Texture;
    std::unique_ptr<Drawable> prepare(SDL_Surface* surface) override;
    bool ready() const override { return renderer_ != nullptr; }
    eng::Size outputSize() const override;
    void outputChanged() override;
    // Clears the whole output to black.
    void clear();

    SDL_Renderer* renderer_ = nullptr;
    bool clearPending_ = false;  // the frame's clear, until its first drawing shows whether it is needed
};
