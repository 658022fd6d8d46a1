#include "window_renderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "engine/platform_services.hpp"

WindowRenderer::WindowRenderer(SDL_Window* window, std::filesystem::path assets)
    : window_(window), assets_(std::move(assets)) {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    logical_ = {float(w), float(h)};
    setOutput(logical_);
    // Half the cores, so that a popup's pictures are decoded within a frame or two while the drawing
    // threads of a software rasteriser still have room.
    decoder_ =
        std::make_unique<PictureDecoder>(int(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 8u)));
}

WindowRenderer::~WindowRenderer() {
    for (auto& [id, picture] : pictures_) {
        if (picture.pixels) SDL_FreeSurface(picture.pixels);
        if (picture.decoding) decoder_->cancel(picture.decoding);
    }
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
}

eng::Size WindowRenderer::outputSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {float(w), float(h)};
}

void WindowRenderer::updateOutputSize() {
    setOutput(outputSize());
    outputChanged();
}

void WindowRenderer::setOutput(eng::Size output) {
    output_ = output;
    scale_ = std::min(output_.width / logical_.width, output_.height / logical_.height);
    offset_ = {(output_.width - logical_.width * scale_) / 2,
               (output_.height - logical_.height * scale_) / 2};
    // Whole pixels: those that a quad over the whole picture covers, by OpenGL's rule for a centre on its
    // edge (see quad_fill.hpp): one on its left or bottom edge counts, one on its right or top edge does not.
    auto firstColumn = [](float edge) { return int(std::ceil(edge - 0.5f)); };
    auto firstRow = [](float edge) { return int(std::floor(edge - 0.5f)) + 1; };
    const int left = firstColumn(offset_.x), top = firstRow(offset_.y);
    picture_ = {left, top, firstColumn(offset_.x + logical_.width * scale_) - left,
                firstRow(offset_.y + logical_.height * scale_) - top};
    bars_ = picture_.x > 0 || picture_.y > 0 || picture_.w < int(output_.width) ||
            picture_.h < int(output_.height);
}

eng::Vec2 WindowRenderer::windowToGame(float x, float y) const {
    // Window coordinates are in points; the drawable may have more pixels (HiDPI).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    return normalizedToGame(x / float(std::max(ww, 1)), y / float(std::max(wh, 1)));
}

eng::Vec2 WindowRenderer::normalizedToGame(float x, float y) const {
    float px = x * output_.width, py = y * output_.height;
    return {(px - offset_.x) / scale_, (py - offset_.y) / scale_};
}

bool WindowRenderer::prepare(Picture& picture, SDL_Surface* surface) {
    if (!surface) return false;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    picture.opaque = SDL_GetSurfaceBlendMode(surface, &mode) == 0 && mode == SDL_BLENDMODE_NONE;
    picture.drawable = prepare(surface);
    return picture.drawable != nullptr;
}

std::optional<eng::Renderer::Image> WindowRenderer::addPicture(SDL_Surface* surface) {
    if (!surface) return std::nullopt;
    Picture picture;
    picture.size = {float(surface->w), float(surface->h)};
    if (!ready())
        picture.pixels = surface;
    else if (!prepare(picture, surface))
        return std::nullopt;
    const eng::Size size = picture.size;
    unsigned id = nextId_++;
    pictures_.emplace(id, std::move(picture));
    return Image{id, size};
}

std::optional<eng::Renderer::Image> WindowRenderer::loadImage(const std::string& fileName) {
    auto kept =
        std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.fileName == fileName; });
    if (kept != kept_.end()) {
        unsigned id = nextId_++;
        Picture& picture = pictures_[id];
        picture.drawable = std::move(kept->drawable);
        picture.opaque = kept->opaque;
        picture.fileName = fileName;
        picture.size = kept->size;
        keptBytes_ -= kept->bytes;
        kept_.erase(kept);
        return Image{id, picture.size};
    }
    const std::filesystem::path file = assets_ / fileName;
    std::optional<SDL_Point> size = PictureDecoder::headerSize(file);
    // A kind of picture whose header is not read here is loaded whole, at once.
    if (!size) return addPicture(decoder_->decodeNow(file));
    if (size->x <= 0 || size->y <= 0) return std::nullopt;
    unsigned id = nextId_++;
    Picture& picture = pictures_[id];
    picture.decoding = decoder_->decode(file);
    picture.fileName = fileName;
    picture.size = {float(size->x), float(size->y)};
    decoding_.push_back(id);
    return Image{id, picture.size};
}

WindowRenderer::Picture* WindowRenderer::prepared(unsigned id) {
    auto it = pictures_.find(id);
    if (it == pictures_.end() || !ready()) return nullptr;
    Picture& picture = it->second;
    if (picture.decoding) {
        picture.pixels = decoder_->take(picture.decoding);
        picture.decoding.reset();
        std::erase(decoding_, id);
        // Its size was taken from the header, so the game already laid it out; it shows as nothing.
        if (!picture.pixels && reportedDamaged_.insert(picture.fileName).second)
            eng::log("Missing or damaged picture: %s", picture.fileName.c_str());
    }
    if (picture.pixels) prepare(picture, std::exchange(picture.pixels, nullptr));
    return picture.drawable ? &picture : nullptr;
}

const WindowRenderer::Drawable* WindowRenderer::drawable(unsigned id, bool& opaque) {
    const Picture* picture = prepared(id);
    if (!picture) return nullptr;
    opaque = picture->opaque;
    return picture->drawable.get();
}

void WindowRenderer::prepareDecoded() {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::microseconds(1500);
    while (ready() && !decoding_.empty() && Clock::now() < until) {
        auto done = std::find_if(decoding_.begin(), decoding_.end(),
                                 [&](unsigned id) { return decoder_->isReady(pictures_[id].decoding); });
        if (done == decoding_.end()) break;
        prepared(*done);
    }
}

TTF_Font* WindowRenderer::font(const std::string& fontFile, int size) {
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

std::optional<eng::Renderer::Image> WindowRenderer::renderText(const std::string& fontFile, float size,
                                                               const std::string& text) {
    TTF_Font* f = font(fontFile, std::max(1, int(std::lround(size))));
    if (!f || text.empty()) return std::nullopt;
    return addPicture(TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255}));
}

std::optional<eng::Renderer::Image> WindowRenderer::renderWrappedText(const std::string& fontFile, float size,
                                                                      const std::string& text, int width) {
    TTF_Font* f = font(fontFile, std::max(1, int(std::lround(size))));
    if (!f || text.empty()) return std::nullopt;
    return addPicture(TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                     Uint32(std::max(1, width))));
}

void WindowRenderer::releaseImage(unsigned id) {
    auto it = pictures_.find(id);
    if (it == pictures_.end()) return;
    if (it->second.drawable) keep(it->second);
    if (it->second.pixels) SDL_FreeSurface(it->second.pixels);
    if (it->second.decoding) {
        decoder_->cancel(it->second.decoding);
        std::erase(decoding_, id);
    }
    pictures_.erase(it);
}

void WindowRenderer::keep(Picture& picture) {
    if (picture.fileName.empty()) return;  // text, not a picture: it goes with the picture
    const size_t bytes = size_t(picture.size.width) * size_t(picture.size.height) * 4;
    kept_.push_front({picture.fileName, std::move(picture.drawable), picture.opaque, picture.size, bytes});
    keptBytes_ += bytes;
    while (keptBytes_ > kKeptBytes) {
        keptBytes_ -= kept_.back().bytes;
        kept_.pop_back();
    }
}

bool WindowRenderer::place(const Vertex* vertices, int count, bool& opaque) {
    // Game pixels have their origin at the bottom left; the output's at the top left.
    vertices_.resize(static_cast<size_t>(count));
    bool invisible = true;
    opaque = true;
    for (int i = 0; i < count; ++i) {
        const Vertex& v = vertices[i];
        vertices_[size_t(i)] = {
            {offset_.x + v.position.x * scale_, offset_.y + (logical_.height - v.position.y) * scale_},
            {v.color.r, v.color.g, v.color.b, v.color.a},
            {v.uv.x, v.uv.y}};
        opaque = opaque && v.color.a == 255;
        invisible = invisible && v.color.a == 0;
    }
    if (invisible) return false;
    // Nothing of them shows when all lie beyond one edge of the picture. Leaving them out also keeps SDL's
    // own software rasteriser, should an SDL renderer be one, away from points far outside its surface,
    // where it crashes.
    float minX = vertices_[0].position.x, maxX = minX, minY = vertices_[0].position.y, maxY = minY;
    for (const SDL_Vertex& v : vertices_) {
        minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
    }
    return !(maxX < float(picture_.x) || maxY < float(picture_.y) || minX > float(picture_.x + picture_.w) ||
             minY > float(picture_.y + picture_.h));
}

bool WindowRenderer::covers(const SDL_Vertex* v, int count, const SDL_Rect& area) const {
    if (count != 6) return false;
    for (int i = 0; i < count; ++i)  // what is not finite is not drawn at all
        if (!std::isfinite(v[i].position.x) || !std::isfinite(v[i].position.y) ||
            !std::isfinite(v[i].tex_coord.x) || !std::isfinite(v[i].tex_coord.y))
            return false;
    const SDL_FPoint a = v[0].position, b = v[1].position, c = v[2].position, d = v[5].position;
    auto same = [](SDL_FPoint p, SDL_FPoint q) { return p.x == q.x && p.y == q.y; };
    if (!same(v[3].position, a) || !same(v[4].position, c)) return false;
    // A rectangle with its sides along the axes, a and c at opposite corners.
    const bool rectangle = (a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y) ||
                           (a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x);
    // Every pixel of the area, by its centre and OpenGL's rule for a centre on an edge.
    return rectangle && std::min(a.x, c.x) <= float(area.x) + 0.5f &&
           std::min(a.y, c.y) < float(area.y) + 0.5f && std::max(a.x, c.x) > float(area.x + area.w) - 0.5f &&
           std::max(a.y, c.y) >= float(area.y + area.h) - 0.5f;
}
