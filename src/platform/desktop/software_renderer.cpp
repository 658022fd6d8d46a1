#include "software_renderer.hpp"

#include <utility>

struct SoftwareRenderer::Pixels : Drawable {
    explicit Pixels(SDL_Surface* surface)
        : surface(surface),
          picture{static_cast<const Uint32*>(surface->pixels), surface->pitch / 4, surface->w, surface->h} {}
    ~Pixels() override { SDL_FreeSurface(surface); }
    SDL_Surface* surface;
    quad_fill::Picture picture;
};

SoftwareRenderer::SoftwareRenderer(SDL_Window* window, std::filesystem::path assets)
    : WindowRenderer(window, std::move(assets)) {
    // The window's own pixels: otherwise SDL would put each frame through an OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

SoftwareRenderer::~SoftwareRenderer() {
    if (frame_) SDL_FreeSurface(frame_);
}

SDL_Surface* SoftwareRenderer::windowSurface() {
    return SDL_GetWindowSurface(window_);
}

void SoftwareRenderer::showWindowSurface() {
    SDL_UpdateWindowSurface(window_);
}

std::unique_ptr<WindowRenderer::Drawable> SoftwareRenderer::prepare(SDL_Surface* surface) {
    // 32 bits in the order quad_fill reads.
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        if (!(surface = converted)) return nullptr;
    }
    if (SDL_MUSTLOCK(surface)) {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return std::make_unique<Pixels>(surface);
}

void SoftwareRenderer::beginFrame() {
    updateOutputSize();
    surface_ = windowSurface();
    drawing_ = surface_ && quad_fill::targetFor(surface_, target_);
    if (surface_ && !drawing_) {
        // Pixels of another kind: the frame is drawn apart, in 32 bits, at the window's size.
        if (frame_ && (frame_->w != surface_->w || frame_->h != surface_->h)) {
            SDL_FreeSurface(frame_);
            frame_ = nullptr;
        }
        if (!frame_)
            frame_ = SDL_CreateRGBSurfaceWithFormat(0, surface_->w, surface_->h, 32, SDL_PIXELFORMAT_RGB888);
        drawing_ = frame_ && quad_fill::targetFor(frame_, target_);
    }
    // The clear waits for the first drawing: a fully opaque picture over the whole output makes it
    // needless, and under one over the whole of the game's picture only the bars need to be black.
    clearPending_ = drawing_;
}

void SoftwareRenderer::clear() {
    clearPending_ = false;
    barsCleared_ = {};
    quad_fill::clear(target_, nullptr);
}

void SoftwareRenderer::drawTriangles(unsigned image, const Vertex* vertices, int count) {
    if (!drawing_ || count <= 0) return;
    bool opaque = true;
    if (!place(vertices, count, opaque)) return;
    const quad_fill::Picture* picture = nullptr;
    if (image != 0) {
        bool opaquePicture = false;
        const Drawable* pixels = drawable(image, opaquePicture);
        if (!pixels) return;
        picture = &static_cast<const Pixels*>(pixels)->picture;
        opaque = opaque && opaquePicture;
    }
    if (clearPending_) {
        const SDL_Rect output{0, 0, int(output_.width), int(output_.height)};
        if (opaque && covers(vertices_.data(), count, output)) {
            clearPending_ = false;
        } else if (opaque && covers(vertices_.data(), count, picture_)) {
            // Nothing is ever drawn in the bars: once black, they stay so until the frame is made anew.
            clearPending_ = false;
            const bool same = barsCleared_.pixels == target_.pixels && barsCleared_.width == target_.width &&
                              barsCleared_.height == target_.height &&
                              SDL_RectEquals(&barsClearedOf_, &picture_);
            if (!same) quad_fill::clear(target_, &picture_);
            barsCleared_ = target_, barsClearedOf_ = picture_;
        } else {
            clear();
        }
    }
    // What is opaque is copied as it is; blending it would give the same pixels at a higher cost.
    const SDL_Rect clip = bars_ ? picture_ : SDL_Rect{0, 0, int(output_.width), int(output_.height)};
    if (count == 6 && quad_fill::isParallelogram(vertices_.data()))
        return quad_fill::fill(target_, clip, vertices_.data(), picture, !opaque);
    for (int i = 0; i + 3 <= count; i += 3)
        quad_fill::fillTriangle(target_, clip, vertices_.data() + i, picture, !opaque);
}

void SoftwareRenderer::endFrame() {
    prepareDecoded();
    if (clearPending_) clear();  // nothing was drawn
}

void SoftwareRenderer::convert() {
    if (!drawing_ || target_.pixels != static_cast<Uint32*>(frame_ ? frame_->pixels : nullptr)) return;
    SDL_BlitSurface(frame_, nullptr, surface_, nullptr);
}

void SoftwareRenderer::present() {
    if (!drawing_) return;
    convert();
    showWindowSurface();
}

bool SoftwareRenderer::readFrame(SDL_Surface* rgba) {
    if (!drawing_ || rgba->format->format != SDL_PIXELFORMAT_RGBA32 || rgba->w != surface_->w ||
        rgba->h != surface_->h)
        return false;
    convert();
    return SDL_ConvertPixels(surface_->w, surface_->h, surface_->format->format, surface_->pixels,
                             surface_->pitch, SDL_PIXELFORMAT_RGBA32, rgba->pixels, rgba->pitch) == 0;
}
