#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/renderer.hpp"
#include "picture_decoder.hpp"

// What the desktop host's two ways of drawing the game into its window share: SdlRenderer draws with an
// SDL renderer (OpenGL, where a graphics card runs it), SoftwareRenderer draws into the window's pixels
// itself. The game sees a fixed window size in pixels (the window's drawable size when the game started);
// when the window is resized, the picture is scaled uniformly to fit and centred, and touches go through
// the same mapping in reverse, so picture and touches agree. Nothing is drawn outside the picture: the bars
// beside or above it stay black.
//
// Pictures are decoded on worker threads: loading one reads only its size from the file, and its pixels
// are made ready to draw when it is first drawn (waited for then, if need be) or, once decoded, a few after
// each frame. So a step that loads a whole animation does not stall, and nothing shows later than asked.
//
// The last pictures let go of stay ready for a while (a few screens' worth of pixels), so that a popup
// opened again, whose pictures were all let go when it closed, shows without decoding them again.
class WindowRenderer : public eng::Renderer {
  public:
    ~WindowRenderer() override;

    eng::Size windowSize() const override { return logical_; }
    std::optional<Image> loadImage(const std::string& fileName) override;
    std::optional<Image> renderText(const std::string& fontFile, float size,
                                    const std::string& text) override;
    // Text wrapped to a width in pixels.
    std::optional<Image> renderWrappedText(const std::string& fontFile, float size, const std::string& text,
                                           int width);
    void releaseImage(unsigned id) override;

    // Shows the frame drawn since beginFrame in the window.
    virtual void present() = 0;
    // The frame drawn since beginFrame, as the window will show it, into a surface of the output's size in
    // SDL_PIXELFORMAT_RGBA32 (for tests and benchmarks).
    virtual bool readFrame(SDL_Surface* rgba) = 0;

    // A point of the window (in SDL's window coordinates) in game pixels, origin at the top left.
    eng::Vec2 windowToGame(float x, float y) const;
    // A point given as fractions of the window, as touch screens report it.
    eng::Vec2 normalizedToGame(float x, float y) const;
    // Follows the window's current drawable size.
    void updateOutputSize();

  protected:
    WindowRenderer(SDL_Window* window, std::filesystem::path assets);

    // A picture's pixels made ready to draw, as each way of drawing keeps them.
    struct Drawable {
        virtual ~Drawable() = default;
    };
    // The decoded pixels (which it owns from then on) made ready to draw; null when that fails.
    virtual std::unique_ptr<Drawable> prepare(SDL_Surface* surface) = 0;
    // Whether pictures can be made ready to draw yet.
    virtual bool ready() const = 0;
    // The output's size in pixels.
    virtual eng::Size outputSize() const;
    // After the output's size or the picture's place in it changed.
    virtual void outputChanged() {}

    // The picture to draw, its pixels decoded and made ready now if need be; null when it has none.
    // `opaque`: whether every one of its pixels is (as the decoder found; text never).
    const Drawable* drawable(unsigned id, bool& opaque);
    // Pictures decoded meanwhile are made ready a few after each frame, oldest first, so that the frames of
    // a new animation are ready when they fall due.
    void prepareDecoded();
    // The engine's triangles in output pixels (origin top left) into vertices_, with whether they are all
    // opaque; false when nothing of them shows (fully transparent, or all beyond one edge of the picture).
    bool place(const Vertex* vertices, int count, bool& opaque);
    // Whether triangles a b c, a c d (a quad, as the engine sends it) cover every pixel of `area`.
    bool covers(const SDL_Vertex* quad, int count, const SDL_Rect& area) const;

    SDL_Window* window_;
    eng::Size logical_, output_;
    float scale_ = 1;
    eng::Vec2 offset_;
    SDL_Rect picture_{};  // the part of the output the game's picture fills
    bool bars_ = false;   // whether the picture leaves bars beside or above it
    std::vector<SDL_Vertex> vertices_;

  private:
    // A picture: ready to draw, or its pixels before that, or the decoding under way.
    struct Picture {
        std::unique_ptr<Drawable> drawable;
        SDL_Surface* pixels = nullptr;
        PictureDecoder::JobPtr decoding;
        std::string fileName;
        eng::Size size;
        bool opaque = false;
    };

    void setOutput(eng::Size output);
    TTF_Font* font(const std::string& fontFile, int size);
    std::optional<Image> addPicture(SDL_Surface* surface);
    // The picture made ready if need be; null when it has nothing to draw.
    Picture* prepared(unsigned id);
    // Makes the picture ready from the pixels, which it owns from then on.
    bool prepare(Picture& picture, SDL_Surface* surface);
    // Keeps a picture ready for a while after it was let go of; text goes at once.
    void keep(Picture& picture);

    std::filesystem::path assets_;
    unsigned nextId_ = 1;
    std::unordered_map<unsigned, Picture> pictures_;
    std::vector<unsigned> decoding_;  // pictures with a decoding under way, oldest first
    std::set<std::string> reportedDamaged_;
    // Pictures let go of, the latest first, up to kKeptBytes of pixels.
    struct Kept {
        std::string fileName;
        std::unique_ptr<Drawable> drawable;
        bool opaque;
        eng::Size size;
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
