#include "sdl_renderer.hpp"

#include <utility>

struct SdlRenderer::Texture : Drawable {
    explicit Texture(SDL_Texture* texture) : texture(texture) {}
    ~Texture() override { SDL_DestroyTexture(texture); }
    SDL_Texture* texture;
};

SdlRenderer::SdlRenderer(SDL_Window* window, std::filesystem::path assets)
    : WindowRenderer(window, std::move(assets)) {}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::filesystem::path assets)
    : SdlRenderer(SDL_RenderGetWindow(renderer), std::move(assets)) {
    attach(renderer);
}

void SdlRenderer::attach(SDL_Renderer* renderer) {
    renderer_ = renderer;
    updateOutputSize();
}

eng::Size SdlRenderer::outputSize() const {
    if (!renderer_) return WindowRenderer::outputSize();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return {float(w), float(h)};
}

void SdlRenderer::outputChanged() {
    if (renderer_) SDL_RenderSetClipRect(renderer_, bars_ ? &picture_ : nullptr);
}

std::unique_ptr<WindowRenderer::Drawable> SdlRenderer::prepare(SDL_Surface* surface) {
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    return std::make_unique<Texture>(texture);
}

void SdlRenderer::beginFrame() {
    if (!renderer_) return;
    updateOutputSize();
    // The clear waits for the first drawing: a fully opaque picture over the whole output makes it
    // needless. With bars beside the picture, it is what keeps them black.
    clearPending_ = true;
}

void SdlRenderer::clear() {
    clearPending_ = false;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);  // the whole output, bars included, whatever the clip
}

void SdlRenderer::drawTriangles(unsigned image, const Vertex* vertices, int count) {
    if (!renderer_ || count <= 0) return;
    bool opaque = true;
    if (!place(vertices, count, opaque)) return;
    SDL_Texture* texture = nullptr;
    if (image != 0) {
        bool opaquePicture = false;
        const Drawable* picture = drawable(image, opaquePicture);
        if (!picture) return;
        texture = static_cast<const Texture*>(picture)->texture;
        opaque = opaque && opaquePicture;
    }
    if (clearPending_) {
        const SDL_Rect output{0, 0, int(output_.width), int(output_.height)};
        if (opaque && covers(vertices_.data(), count, output))
            clearPending_ = false;
        else
            clear();
    }
    // What is opaque is copied as it is; blending it would give the same pixels at a higher cost.
    const SDL_BlendMode mode = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (texture)
        SDL_SetTextureBlendMode(texture, mode);
    else
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), count, nullptr, 0);
}

void SdlRenderer::endFrame() {
    prepareDecoded();
    if (renderer_ && clearPending_) clear();  // nothing was drawn
}

void SdlRenderer::present() {
    if (renderer_) SDL_RenderPresent(renderer_);
}

bool SdlRenderer::readFrame(SDL_Surface* rgba) {
    return renderer_ && rgba->format->format == SDL_PIXELFORMAT_RGBA32 &&
           SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba->pixels, rgba->pitch) == 0;
}
