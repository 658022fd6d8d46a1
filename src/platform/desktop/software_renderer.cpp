#include "software_renderer.hpp"

#include <algorithm>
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

namespace {

// 32-bit pixels (8 bits of red, green and blue from bit 16 down) into 16-bit ones of `format`, each channel
// cut to its bits as OpenGL writes a 16-bit pixel; a loop the compiler turns into vector instructions,
// several times quicker than SDL's own conversion.
void convertTo16Bits(const Uint32* from, int fromPitch, Uint16* to, int toPitch, int width, int height,
                     const SDL_PixelFormat& format) {
    // Each channel's top bits, shifted from where they are (red at 16, green at 8, blue at 0) to where the
    // format keeps them.
    auto right = [](int from, int loss, int shift) { return std::max(0, from + loss - shift); };
    auto left = [](int from, int loss, int shift) { return std::max(0, shift - from - loss); };
    const int rr = right(16, format.Rloss, format.Rshift), rl = left(16, format.Rloss, format.Rshift);
    const int gr = right(8, format.Gloss, format.Gshift), gl = left(8, format.Gloss, format.Gshift);
    const int br = right(0, format.Bloss, format.Bshift), bl = left(0, format.Bloss, format.Bshift);
    const Uint32 rm = format.Rmask, gm = format.Gmask, bm = format.Bmask, opaque = format.Amask;
    for (int y = 0; y < height; ++y) {
        const Uint32* in = from + size_t(y) * size_t(fromPitch);
        Uint16* out = to + size_t(y) * size_t(toPitch);
        for (int x = 0; x < width; ++x) {
            const Uint32 p = in[x];
            out[x] = Uint16((((p >> rr) << rl) & rm) | (((p >> gr) << gl) & gm) | (((p >> br) << bl) & bm) |
                            opaque);
        }
    }
}

}  // namespace

void SoftwareRenderer::convert() {
    if (!drawing_ || target_.pixels != static_cast<Uint32*>(frame_ ? frame_->pixels : nullptr)) return;
    const SDL_PixelFormat& format = *surface_->format;
    if (format.BytesPerPixel != 2 || SDL_MUSTLOCK(surface_) || surface_->w != frame_->w ||
        surface_->h != frame_->h)
        return void(SDL_BlitSurface(frame_, nullptr, surface_, nullptr));
    convertTo16Bits(static_cast<const Uint32*>(frame_->pixels), frame_->pitch / 4,
                    static_cast<Uint16*>(surface_->pixels), surface_->pitch / 2, frame_->w, frame_->h,
                    format);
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
