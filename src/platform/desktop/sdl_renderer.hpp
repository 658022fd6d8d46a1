#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/renderer.hpp"
#include "picture_decoder.hpp"
#include "quad_fill.hpp"

// Draws the game with an SDL renderer. The game sees a fixed window size in pixels (the window's drawable
// size when the game started); when the window is resized, the picture is scaled uniformly to fit and
// centred, and touches go through the same mapping in reverse, so picture and touches agree. Nothing is
// drawn outside the picture: the bars beside or above it stay black.
//
// Pictures that are fully opaque (as the decoder finds them) are drawn without blending wherever the game
// draws them at full opacity, and a frame whose first picture is such a one covering the whole window is
// not cleared first.
//
// With SDL's software renderer the pictures are kept in textures this class can read, and it draws the
// quads into the window's surface itself, as an OpenGL renderer draws them (see quad_fill.hpp): the two
// show the same picture.
//
// Pictures are decoded on worker threads: loading one reads only its size from the file, and its pixels
// are uploaded when it is first drawn (waited for then, if need be) or, once decoded, a few after each
// frame. So a step that loads a whole animation does not stall, and nothing shows later than asked.
//
// The last pictures let go of stay uploaded for a while (a few screens' worth of pixels), so that a popup
// opened again, whose pictures were all let go when it closed, shows without decoding them again.
//
// The SDL renderer may come after the window: until it is attached, pictures and text are loaded and
// kept, and nothing is drawn. So the game can build its first screen, and have its pictures decoded,
// while SDL is still setting up its drawing.
class SdlRenderer : public eng::Renderer {
  public:
    // For a window whose SDL renderer is attached later.
    SdlRenderer(SDL_Window* window, std::filesystem::path assets);
    SdlRenderer(SDL_Renderer* renderer, std::filesystem::path assets);
    ~SdlRenderer() override;
    // Draws with `renderer` (made for the window) from now on.
    void attach(SDL_Renderer* renderer);

    eng::Size windowSize() const override { return logical_; }
    std::optional<Image> loadImage(const std::string& fileName) override;
    std::optional<Image> renderText(const std::string& fontFile, float size,
                                    const std::string& text) override;
    // Text wrapped to a width in pixels.
    std::optional<Image> renderWrappedText(const std::string& fontFile, float size, const std::string& text,
                                           int width);
    void releaseImage(unsigned id) override;
    void beginFrame() override;
    void drawTriangles(unsigned image, const Vertex* vertices, int count) override;
    void endFrame() override;

    // A point of the window (in SDL's window coordinates) in game pixels, origin at the top left.
    eng::Vec2 windowToGame(float x, float y) const;
    // A point given as fractions of the window, as touch screens report it.
    eng::Vec2 normalizedToGame(float x, float y) const;
    // Follows the window's current drawable size.
    void updateOutputSize();

  private:
    // A picture: its texture once uploaded; before that, its pixels, or the decoding under way.
    struct Picture {
        SDL_Texture* texture = nullptr;
        SDL_Surface* pixels = nullptr;
        PictureDecoder::JobPtr decoding;
        std::string fileName;
        bool opaque = false;  // every pixel, as the decoder found; text never
    };

    TTF_Font* font(const std::string& fontFile, int size);
    eng::Size drawableSize() const;
    std::optional<Image> addTexture(SDL_Surface* surface);
    // A picture, decoded and uploaded now if need be; null when it has no texture to draw.
    Picture* uploaded(unsigned id);
    // Makes the picture's texture from the pixels, which it frees.
    bool upload(Picture& picture, SDL_Surface* surface);
    // Keeps a picture's texture for a while after it was let go of; destroys text at once.
    void keep(const Picture& picture);
    // Clears the whole output to black.
    void clear();
    // Whether triangles a b c, a c d (a quad, as the engine sends it) cover every pixel of `area`.
    bool covers(const SDL_Vertex* quad, int count, const SDL_Rect& area) const;
    // Draws the quad in vertices_ into the window's surface (see quad_fill.hpp).
    void fillQuad(SDL_Texture* texture, bool blend);

    SDL_Window* window_;
    SDL_Renderer* renderer_ = nullptr;
    bool software_ = false;
    std::filesystem::path assets_;
    eng::Size logical_, output_;
    float scale_ = 1;
    eng::Vec2 offset_;
    SDL_Rect picture_{};    // the part of the output the game's picture fills
    bool bars_ = false;     // whether the picture leaves bars beside or above it
    bool filling_ = false;  // this frame's quads are drawn by quad_fill into target_
    quad_fill::Target target_{};
    quad_fill::Target barsCleared_{};  // the surface whose bars beside barsClearedOf_ are black
    SDL_Rect barsClearedOf_{};
    bool clearPending_ = false;  // the frame's clear, until its first drawing shows whether it is needed
    std::vector<SDL_Vertex> vertices_;
    unsigned nextId_ = 1;
    std::unordered_map<unsigned, Picture> pictures_;
    std::vector<unsigned> decoding_;  // pictures with a decoding under way, oldest first
    std::set<std::string> reportedDamaged_;
    // Textures of pictures let go of, the latest first, up to kKeptBytes of pixels.
    struct Kept {
        std::string fileName;
        SDL_Texture* texture;
        bool opaque;
        size_t bytes;
    };
    static constexpr size_t kKeptBytes = size_t(8) << 20;
    std::list<Kept> kept_;
    size_t keptBytes_ = 0;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
    std::set<std::string> badFonts_;
    // Last member: its workers stop before anything else goes.
    std::unique_ptr<PictureDecoder> decoder_;
};
