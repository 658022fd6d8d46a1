#include "sdl_renderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "engine/platform_services.hpp"

SdlRenderer::SdlRenderer(SDL_Window* window, std::filesystem::path assets)
    : window_(window), assets_(std::move(assets)) {
    logical_ = output_ = drawableSize();
    // Half the cores, so that a popup's pictures are decoded within a frame or two while the drawing
    // threads of a software rasteriser still have room.
    decoder_ =
        std::make_unique<PictureDecoder>(int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u)));
}

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::filesystem::path assets)
    : SdlRenderer(SDL_RenderGetWindow(renderer), std::move(assets)) {
    attach(renderer);
}

SdlRenderer::~SdlRenderer() {
    for (auto& [id, picture] : pictures_) {
        if (picture.texture) SDL_DestroyTexture(picture.texture);
        if (picture.pixels) SDL_FreeSurface(picture.pixels);
        if (picture.decoding) decoder_->cancel(picture.decoding);
    }
    for (Kept& picture : kept_) SDL_DestroyTexture(picture.texture);
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

void SdlRenderer::attach(SDL_Renderer* renderer) {
    renderer_ = renderer;
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    updateOutputSize();
}

eng::Size SdlRenderer::drawableSize() const {
    int w = 0, h = 0;
    if (renderer_)
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    else
        SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {float(w), float(h)};
}

void SdlRenderer::updateOutputSize() {
    output_ = drawableSize();
    scale_ = std::min(output_.width / logical_.width, output_.height / logical_.height);
    offset_ = {(output_.width - logical_.width * scale_) / 2,
               (output_.height - logical_.height * scale_) / 2};
    // Whole pixels: those whose centres lie on the picture (a centre on its left or top edge counts, one on
    // its right or bottom edge does not, as for drawn triangles).
    auto firstPixel = [](float edge) { return int(std::ceil(edge - 0.5f)); };
    const int left = firstPixel(offset_.x), top = firstPixel(offset_.y);
    picture_ = {left, top, firstPixel(offset_.x + logical_.width * scale_) - left,
                firstPixel(offset_.y + logical_.height * scale_) - top};
    if (!renderer_) return;
    bars_ = picture_.x > 0 || picture_.y > 0 || picture_.w < int(output_.width) ||
            picture_.h < int(output_.height);
    SDL_RenderSetClipRect(renderer_, bars_ ? &picture_ : nullptr);
}

eng::Vec2 SdlRenderer::windowToGame(float x, float y) const {
    // Window coordinates are in points; the drawable may have more pixels (HiDPI).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    return normalizedToGame(x / float(std::max(ww, 1)), y / float(std::max(wh, 1)));
}

eng::Vec2 SdlRenderer::normalizedToGame(float x, float y) const {
    float px = x * output_.width, py = y * output_.height;
    return {(px - offset_.x) / scale_, (py - offset_.y) / scale_};
}

bool SdlRenderer::upload(Picture& picture, SDL_Surface* surface) {
    if (!surface) return false;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    picture.opaque = SDL_GetSurfaceBlendMode(surface, &mode) == 0 && mode == SDL_BLENDMODE_NONE;
    if (software_) {
        // Pixels this renderer reads itself: 32 bits in a known order, in a texture that can be locked.
        if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(surface);
            if (!(surface = converted)) return false;
        }
        picture.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                            surface->w, surface->h);
        if (picture.texture &&
            SDL_UpdateTexture(picture.texture, nullptr, surface->pixels, surface->pitch) != 0) {
            SDL_DestroyTexture(picture.texture);
            picture.texture = nullptr;
        }
    } else {
        picture.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    }
    SDL_FreeSurface(surface);
    return picture.texture != nullptr;
}

std::optional<eng::Renderer::Image> SdlRenderer::addTexture(SDL_Surface* surface) {
    if (!surface) return std::nullopt;
    eng::Size size{float(surface->w), float(surface->h)};
    Picture picture;
    if (!renderer_)
        picture.pixels = surface;
    else if (!upload(picture, surface))
        return std::nullopt;
    unsigned id = nextId_++;
    pictures_.emplace(id, std::move(picture));
    return Image{id, size};
}

std::optional<eng::Renderer::Image> SdlRenderer::loadImage(const std::string& fileName) {
    auto kept =
        std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.fileName == fileName; });
    if (kept != kept_.end()) {
        int w = 0, h = 0;
        SDL_QueryTexture(kept->texture, nullptr, nullptr, &w, &h);
        unsigned id = nextId_++;
        Picture& picture = pictures_[id];
        picture.texture = kept->texture;
        picture.opaque = kept->opaque;
        picture.fileName = fileName;
        keptBytes_ -= kept->bytes;
        kept_.erase(kept);
        return Image{id, {float(w), float(h)}};
    }
    const std::filesystem::path file = assets_ / fileName;
    std::optional<SDL_Point> size = PictureDecoder::headerSize(file);
    // A kind of picture whose header is not read here is loaded whole, at once.
    if (!size) return addTexture(decoder_->decodeNow(file));
    if (size->x <= 0 || size->y <= 0) return std::nullopt;
    unsigned id = nextId_++;
    Picture& picture = pictures_[id];
    picture.decoding = decoder_->decode(file);
    picture.fileName = fileName;
    decoding_.push_back(id);
    return Image{id, {float(size->x), float(size->y)}};
}

SdlRenderer::Picture* SdlRenderer::uploaded(unsigned id) {
    auto it = pictures_.find(id);
    if (it == pictures_.end() || !renderer_) return nullptr;
    Picture& picture = it->second;
    if (picture.decoding) {
        picture.pixels = decoder_->take(picture.decoding);
        picture.decoding.reset();
        std::erase(decoding_, id);
        // Its size was taken from the header, so the game already laid it out; it shows as nothing.
        if (!picture.pixels && reportedDamaged_.insert(picture.fileName).second)
            eng::log("Missing or damaged picture: %s", picture.fileName.c_str());
    }
    if (picture.pixels) upload(picture, std::exchange(picture.pixels, nullptr));
    return picture.texture ? &picture : nullptr;
}

void SdlRenderer::endFrame() {
    // Pictures decoded meanwhile are uploaded a few after each frame, oldest first, so that the frames of a
    // new animation are ready when they fall due.
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::microseconds(1500);
    while (renderer_ && !decoding_.empty() && Clock::now() < until) {
        auto ready = std::find_if(decoding_.begin(), decoding_.end(),
                                  [&](unsigned id) { return decoder_->isReady(pictures_[id].decoding); });
        if (ready == decoding_.end()) break;
        uploaded(*ready);
    }
    if (clearPending_) clear();  // nothing was drawn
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
    auto it = pictures_.find(id);
    if (it == pictures_.end()) return;
    if (it->second.texture) keep(it->second);
    if (it->second.pixels) SDL_FreeSurface(it->second.pixels);
    if (it->second.decoding) {
        decoder_->cancel(it->second.decoding);
        std::erase(decoding_, id);
    }
    pictures_.erase(it);
}

void SdlRenderer::keep(const Picture& picture) {
    if (picture.fileName.empty()) return SDL_DestroyTexture(picture.texture);  // text, not a picture
    int w = 0, h = 0;
    SDL_QueryTexture(picture.texture, nullptr, nullptr, &w, &h);
    kept_.push_front({picture.fileName, picture.texture, picture.opaque, size_t(w) * size_t(h) * 4});
    keptBytes_ += kept_.front().bytes;
    while (keptBytes_ > kKeptBytes) {
        SDL_DestroyTexture(kept_.back().texture);
        keptBytes_ -= kept_.back().bytes;
        kept_.pop_back();
    }
}

void SdlRenderer::beginFrame() {
    if (!renderer_) return;
    updateOutputSize();
    // SDL's software renderer draws into the window's surface; the quads are drawn into it here.
    filling_ = software_ && quad_fill::targetFor(SDL_GetWindowSurface(window_), target_);
    // The clear waits for the first drawing: a fully opaque picture over the whole output makes it
    // needless. With bars beside the picture, it is what keeps them black; drawing into the window's
    // surface, only they are cleared under such a picture over the whole of the game's picture.
    clearPending_ = true;
}

void SdlRenderer::clear() {
    clearPending_ = false;
    barsCleared_ = {};
    if (filling_) return quad_fill::clear(target_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);  // the whole output, bars included, whatever the clip
}

bool SdlRenderer::covers(const SDL_Vertex* v, int count, const SDL_Rect& area) const {
    if (count != 6) return false;
    const SDL_FPoint a = v[0].position, b = v[1].position, c = v[2].position, d = v[5].position;
    auto same = [](SDL_FPoint p, SDL_FPoint q) { return p.x == q.x && p.y == q.y; };
    if (!same(v[3].position, a) || !same(v[4].position, c)) return false;
    // A rectangle with its sides along the axes, a and c at opposite corners.
    const bool rectangle = (a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y) ||
                           (a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x);
    // Every pixel of the area, by its centre.
    return rectangle && std::min(a.x, c.x) <= float(area.x) + 0.5f &&
           std::min(a.y, c.y) <= float(area.y) + 0.5f &&
           std::max(a.x, c.x) >= float(area.x + area.w) - 0.5f &&
           std::max(a.y, c.y) >= float(area.y + area.h) - 0.5f;
}

void SdlRenderer::drawTriangles(unsigned image, const Vertex* vertices, int count) {
    if (!renderer_ || count <= 0) return;
    // Game pixels have their origin at the bottom left; SDL's at the top left.
    vertices_.resize(static_cast<size_t>(count));
    bool opaque = true, invisible = true;
    for (int i = 0; i < count; ++i) {
        const Vertex& v = vertices[i];
        vertices_[size_t(i)] = {
            {offset_.x + v.position.x * scale_, offset_.y + (logical_.height - v.position.y) * scale_},
            {v.color.r, v.color.g, v.color.b, v.color.a},
            {v.uv.x, v.uv.y}};
        opaque = opaque && v.color.a == 255;
        invisible = invisible && v.color.a == 0;
    }
    if (invisible) return;  // fully transparent
    // Nothing of these triangles shows when all lie beyond one edge of the picture. Leaving them out also
    // keeps SDL's software rasteriser away from points far outside its surface, where it crashes.
    float minX = vertices_[0].position.x, maxX = minX, minY = vertices_[0].position.y, maxY = minY;
    for (const SDL_Vertex& v : vertices_) {
        minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
    }
    if (maxX < float(picture_.x) || maxY < float(picture_.y) || minX > float(picture_.x + picture_.w) ||
        minY > float(picture_.y + picture_.h))
        return;
    SDL_Texture* texture = nullptr;
    if (image != 0) {
        Picture* picture = uploaded(image);
        if (!picture) return;
        texture = picture->texture;
        opaque = opaque && picture->opaque;
    }
    if (clearPending_) {
        const SDL_Rect output{0, 0, int(output_.width), int(output_.height)};
        if (opaque && covers(vertices_.data(), count, output)) {
            clearPending_ = false;
        } else if (opaque && filling_ && covers(vertices_.data(), count, picture_)) {
            // Nothing is ever drawn in the bars: once black, they stay so until the surface is made anew.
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
    if (filling_ && count == 6) return fillQuad(texture, !opaque);
    const SDL_BlendMode mode = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    if (texture)
        SDL_SetTextureBlendMode(texture, mode);
    else
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), count, nullptr, 0);
}

void SdlRenderer::fillQuad(SDL_Texture* texture, bool blend) {
    const SDL_Rect output{0, 0, int(output_.width), int(output_.height)};
    if (!texture)
        return quad_fill::fill(target_, bars_ ? picture_ : output, vertices_.data(), nullptr, blend);
    quad_fill::Picture picture{};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &picture.width, &picture.height) != 0 ||
        SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return;
    picture.pixels = static_cast<const Uint32*>(pixels);
    picture.pitch = pitch / 4;
    quad_fill::fill(target_, bars_ ? picture_ : output, vertices_.data(), &picture, blend);
    SDL_UnlockTexture(texture);
}
