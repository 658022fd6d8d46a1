#include "sdl_renderer.hpp"

#include <SDL_image.h>

#include <cmath>
#include <vector>

#include "engine/platform_services.hpp"

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::filesystem::path assets)
    : renderer_(renderer), assets_(std::move(assets)) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    logical_ = output_ = {float(w), float(h)};
}

SdlRenderer::~SdlRenderer() {
    for (auto& [id, texture] : textures_) SDL_DestroyTexture(texture);
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

void SdlRenderer::updateOutputSize() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    output_ = {float(w), float(h)};
    scale_ = std::min(output_.width / logical_.width, output_.height / logical_.height);
    offset_ = {(output_.width - logical_.width * scale_) / 2,
               (output_.height - logical_.height * scale_) / 2};
}

eng::Vec2 SdlRenderer::windowToGame(float x, float y) const {
    // Window coordinates are in points; the drawable may have more pixels (HiDPI).
    SDL_Window* window = SDL_RenderGetWindow(renderer_);
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    return normalizedToGame(x / float(std::max(ww, 1)), y / float(std::max(wh, 1)));
}

eng::Vec2 SdlRenderer::normalizedToGame(float x, float y) const {
    float px = x * output_.width, py = y * output_.height;
    return {(px - offset_.x) / scale_, (py - offset_.y) / scale_};
}

std::optional<eng::Renderer::Image> SdlRenderer::addTexture(SDL_Surface* surface) {
    if (!surface) return std::nullopt;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer_, surface);
    eng::Size size{float(surface->w), float(surface->h)};
    SDL_FreeSurface(surface);
    if (!texture) return std::nullopt;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    unsigned id = nextId_++;
    textures_[id] = texture;
    return Image{id, size};
}

std::optional<eng::Renderer::Image> SdlRenderer::loadImage(const std::string& fileName) {
    return addTexture(IMG_Load((assets_ / fileName).string().c_str()));
}

TTF_Font* SdlRenderer::font(const std::string& fontFile, int size) {
    auto key = std::make_pair(fontFile, size);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    if (badFonts_.count(fontFile)) return nullptr;
    TTF_Font* font = TTF_OpenFont((assets_ / fontFile).string().c_str(), size);
    if (!font) {
        badFonts_.insert(fontFile);
        return nullptr;
    }
    fonts_[key] = font;
    return font;
}

std::optional<eng::Renderer::Image> SdlRenderer::renderText(const std::string& fontFile, float size,
                                                            const std::string& text) {
    TTF_Font* f = font(fontFile, std::max(1, int(std::lround(size))));
    if (!f || text.empty()) return std::nullopt;
    return addTexture(TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255}));
}

std::optional<eng::Renderer::Image> SdlRenderer::renderWrappedText(const std::string& fontFile, float size,
                                                                   const std::string& text, int width) {
    TTF_Font* f = font(fontFile, std::max(1, int(std::lround(size))));
    if (!f || text.empty()) return std::nullopt;
    return addTexture(TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                     Uint32(std::max(1, width))));
}

void SdlRenderer::releaseImage(unsigned id) {
    if (auto it = textures_.find(id); it != textures_.end()) {
        SDL_DestroyTexture(it->second);
        textures_.erase(it);
    }
}

void SdlRenderer::beginFrame() {
    updateOutputSize();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::drawTriangles(unsigned image, const Vertex* vertices, int count) {
    SDL_Texture* texture = nullptr;
    if (image != 0) {
        auto it = textures_.find(image);
        if (it == textures_.end()) return;
        texture = it->second;
    }
    // Game pixels have their origin at the bottom left; SDL's at the top left.
    std::vector<SDL_Vertex> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vertex& v = vertices[i];
        out[size_t(i)] = {
            {offset_.x + v.position.x * scale_, offset_.y + (logical_.height - v.position.y) * scale_},
            {v.color.r, v.color.g, v.color.b, v.color.a},
            {v.uv.x, v.uv.y}};
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, texture, out.data(), count, nullptr, 0);
}
