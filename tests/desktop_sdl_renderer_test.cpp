// The desktop host's renderer, drawing with SDL's software renderer into a window of SDL's dummy video
// driver, whose pixels are read back. The game's picture keeps the shape of the window it started in; when
// the window takes another shape it is scaled to fit and centred, and the bars beside it must stay black
// whatever the game draws beyond the picture's edges. Leaving out the clear and the blending where they
// change nothing must indeed change nothing: what a frame shows is the same as with both. And every quad
// lands on the pixels, with the texels and colours, that an OpenGL renderer gives it, wherever it stands,
// mirrored, scaled or turned.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop/sdl_renderer.hpp"

namespace {

namespace fs = std::filesystem;

using Vertex = eng::Renderer::Vertex;

constexpr int kWidth = 400, kHeight = 300;  // the window the game starts in

struct Pixel {
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

class SdlRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        folder_ = fs::temp_directory_path() / ("sdl-renderer-test-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        // An opaque picture, and one with a single transparent pixel.
        savePicture("opaque.png", 255);
        savePicture("holed.png", 0);
        // 4 x 2 texels, each with a red of its own: 10, 20, 30, 40 along the top row, 50 to 80 below.
        SDL_Surface* texels = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
        for (int i = 0; i < 8; ++i)
            static_cast<Uint32*>(texels->pixels)[(i / 4) * texels->pitch / 4 + i % 4] =
                SDL_MapRGBA(texels->format, Uint8(10 + 10 * i), 100, 200, 255);
        ASSERT_EQ(IMG_SavePNG(texels, (folder_ / "texels.png").c_str()), 0) << SDL_GetError();
        SDL_FreeSurface(texels);
        window_ = SDL_CreateWindow("test", 0, 0, kWidth, kHeight, SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        ASSERT_NE(sdl_, nullptr) << SDL_GetError();
        renderer_ = std::make_unique<SdlRenderer>(sdl_, folder_);
    }
    void TearDown() override {
        renderer_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        fs::remove_all(folder_);
    }

    // 16 x 16 pixels of (40, 90, 200); the top left pixel has the given alpha, the rest are opaque.
    void savePicture(const std::string& name, int cornerAlpha) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, 40, 90, 200, 255));
        static_cast<Uint32*>(surface->pixels)[0] =
            SDL_MapRGBA(surface->format, 40, 90, 200, Uint8(cornerAlpha));
        ASSERT_EQ(IMG_SavePNG(surface, (folder_ / name).c_str()), 0) << SDL_GetError();
        SDL_FreeSurface(surface);
    }

    unsigned picture(const std::string& name) {
        auto image = renderer_->loadImage(name);
        EXPECT_TRUE(image) << name;
        return image ? image->id : 0;
    }

    // A rectangle in game pixels (origin bottom left) as the engine sends it: triangles a b c, a c d.
    void quad(unsigned image, float x0, float y0, float x1, float y1, eng::Color4B colour) {
        const Vertex v[6] = {{{x0, y0}, {0, 1}, colour}, {{x1, y0}, {1, 1}, colour},
                             {{x1, y1}, {1, 0}, colour}, {{x0, y0}, {0, 1}, colour},
                             {{x1, y1}, {1, 0}, colour}, {{x0, y1}, {0, 0}, colour}};
        renderer_->drawTriangles(image, v, 6);
    }
    // A quad by its corners (game pixels), the picture's top left at `tl`, its top right at `tr`.
    void corners(unsigned image, eng::Vec2 bl, eng::Vec2 br, eng::Vec2 tr, eng::Vec2 tl, eng::Vec2 u,
                 eng::Color4B colour) {
        const Vertex v[6] = {{bl, {u.x, 1}, colour}, {br, {u.y, 1}, colour}, {tr, {u.y, 0}, colour},
                             {bl, {u.x, 1}, colour}, {tr, {u.y, 0}, colour}, {tl, {u.x, 0}, colour}};
        renderer_->drawTriangles(image, v, 6);
    }
    // One triangle, as particles and other shapes that are not quads come.
    void triangle(float x0, float y0, float x1, float y1, float x2, float y2, eng::Color4B colour) {
        const Vertex v[3] = {
            {{x0, y0}, {0, 0}, colour}, {{x1, y1}, {1, 0}, colour}, {{x2, y2}, {0, 1}, colour}};
        renderer_->drawTriangles(0, v, 3);
    }

    void readBack() {
        SDL_GetRendererOutputSize(sdl_, &outputWidth_, &outputHeight_);
        pixels_.assign(size_t(outputWidth_) * size_t(outputHeight_) * 4, 0);
        ASSERT_EQ(
            SDL_RenderReadPixels(sdl_, nullptr, SDL_PIXELFORMAT_RGBA32, pixels_.data(), outputWidth_ * 4), 0)
            << SDL_GetError();
    }
    Pixel at(int x, int y) const {  // bytes in the order R, G, B, A
        const Uint8* p = &pixels_[(size_t(y) * size_t(outputWidth_) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }

    fs::path folder_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::vector<Uint8> pixels_;
    int outputWidth_ = 0, outputHeight_ = 0;
};

TEST_F(SdlRendererTest, NothingIsDrawnInTheBarsOfAResizedWindow) {
    const unsigned image = picture("opaque.png");
    struct Shape {
        int width, height;
    };
    // Wider than the picture (bars left and right), taller (bars above and below), and both ways in turn.
    for (Shape shape : {Shape{1000, 480}, Shape{300, 500}, Shape{640, 300}, Shape{400, 600}}) {
        SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height));
        SDL_SetWindowSize(window_, shape.width, shape.height);
        renderer_->beginFrame();
        EXPECT_EQ(renderer_->windowSize().width, kWidth);  // the game's size stays
        // A background, then what stands beyond every edge of the picture: zombies walking in from the
        // right, a picture reaching past the left, a popup taller than the picture, a particle's triangle.
        quad(0, 0, 0, kWidth, kHeight, {20, 20, 20, 255});
        quad(0, kWidth - 30, 100, kWidth + 200, 160, {255, 0, 0, 255});
        quad(image, -150, 40, 25, 90, {255, 255, 255, 255});
        quad(0, 150, -100, 250, kHeight + 100, {0, 255, 0, 180});
        triangle(-80, 200, 40, 260, -80, 320, {255, 255, 0, 255});
        renderer_->endFrame();
        readBack();
        ASSERT_EQ(outputWidth_, shape.width);
        ASSERT_EQ(outputHeight_, shape.height);

        const float scale = std::min(float(shape.width) / kWidth, float(shape.height) / kHeight);
        // The picture's pixels: those whose centres lie on it.
        auto pixel = [](float edge) { return int(std::ceil(edge - 0.5f)); };
        const int left = pixel((float(shape.width) - kWidth * scale) / 2);
        const int top = pixel((float(shape.height) - kHeight * scale) / 2);
        const int right = pixel((float(shape.width) + kWidth * scale) / 2);
        const int bottom = pixel((float(shape.height) + kHeight * scale) / 2);
        int drawnInBars = 0;
        for (int y = 0; y < outputHeight_; ++y)
            for (int x = 0; x < outputWidth_; ++x)
                if ((x < left || x >= right || y < top || y >= bottom) && !(at(x, y) == Pixel{0, 0, 0}))
                    ++drawnInBars;
        EXPECT_EQ(drawnInBars, 0);
        // Each of them shows up to the picture's edges.
        auto screen = [&](float gx, float gy) {
            return at(std::clamp(int(float(left) + gx * scale), left, right - 1),
                      std::clamp(int(float(top) + (kHeight - gy) * scale), top, bottom - 1));
        };
        EXPECT_EQ(screen(kWidth, 130), (Pixel{255, 0, 0}));
        EXPECT_EQ(screen(0, 65), (Pixel{40, 90, 200}));
        EXPECT_EQ(screen(200, kHeight), screen(200, 0));
        EXPECT_NE(screen(200, kHeight), (Pixel{20, 20, 20}));
        EXPECT_EQ(screen(0, 260), (Pixel{255, 255, 0}));
    }
}

TEST_F(SdlRendererTest, AFrameShowsTheSameWhetherOrNotItsClearAndBlendingAreLeftOut) {
    const unsigned opaque = picture("opaque.png"), holed = picture("holed.png");
    // Each frame starts over the last one's white, as a window's buffer may still hold it.
    struct Case {
        const char* what;
        unsigned image;
        float x0, y0, x1, y1;
        Uint8 alpha;
        Pixel inside, corner;  // at the middle of the window, and at its top left corner
    };
    const Pixel blue{40, 90, 200}, black{0, 0, 0};
    const Case cases[] = {
        {"an opaque picture over the whole window", opaque, 0, 0, kWidth, kHeight, 255, blue, blue},
        {"an opaque picture over part of it", opaque, 100, 0, kWidth, 200, 255, blue, black},
        {"an opaque picture fading in", opaque, 0, 0, kWidth, kHeight, 128, {20, 45, 100}, {20, 45, 100}},
        {"a picture with one transparent pixel", holed, -10, -10, kWidth + 10, kHeight + 10, 255, blue,
         black},
        {"plain colour over the whole window", 0, 0, 0, kWidth, kHeight, 255, {255, 0, 255}, {255, 0, 255}},
        {"plain colour half transparent", 0, 0, 0, kWidth, kHeight, 128, {128, 0, 128}, {128, 0, 128}},
        {"nothing but a fully transparent picture", opaque, 0, 0, kWidth, kHeight, 0, black, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer_->beginFrame();
        quad(0, 0, 0, kWidth, kHeight, {255, 255, 255, 255});
        renderer_->endFrame();
        renderer_->beginFrame();
        const eng::Color4B colour =
            c.image ? eng::Color4B{255, 255, 255, c.alpha} : eng::Color4B{255, 0, 255, c.alpha};
        quad(c.image, c.x0, c.y0, c.x1, c.y1, colour);
        renderer_->endFrame();
        readBack();
        auto near = [](Pixel p, Pixel q) {
            return std::abs(p.r - q.r) <= 1 && std::abs(p.g - q.g) <= 1 && std::abs(p.b - q.b) <= 1;
        };
        EXPECT_PRED2(near, at(kWidth / 2, kHeight / 2), c.inside);
        EXPECT_PRED2(near, at(0, 0), c.corner);
    }
}

TEST_F(SdlRendererTest, QuadsCoverThePixelsAndShowTheTexelsThatOpenGlDoes) {
    const unsigned texels = picture("texels.png"), opaque = picture("opaque.png");
    const eng::Color4B white{255, 255, 255, 255};
    auto red = [&](int x, int y) { return at(x, y).r; };  // screen pixels, origin top left
    renderer_->beginFrame();
    // At a place between pixels: those whose centres it covers (11 to 14, rows 198 and 199), texel by texel.
    corners(texels, {10.7f, 100.3f}, {14.7f, 100.3f}, {14.7f, 102.3f}, {10.7f, 102.3f}, {0, 1}, white);
    // Mirrored: the texture's coordinates run backwards.
    corners(texels, {20.2f, 100}, {24.2f, 100}, {24.2f, 102}, {20.2f, 102}, {1, 0}, white);
    // Twice its size: each texel over two pixels.
    corners(texels, {30, 100}, {38, 100}, {38, 104}, {30, 104}, {0, 1}, white);
    // Turned a quarter: its top edge runs down the screen from (50, 100), its left edge leftwards.
    corners(texels, {48, 200}, {48, 196}, {50, 196}, {50, 200}, {0, 1}, white);
    // Tinted, blended by its colour's alpha over a plain colour, and a plain colour blended.
    corners(0, {60, 100}, {70, 100}, {70, 110}, {60, 110}, {0, 1}, {20, 40, 60, 255});
    corners(opaque, {60, 100}, {65, 100}, {65, 110}, {60, 110}, {0, 1}, {128, 255, 64, 128});
    corners(0, {65, 100}, {70, 100}, {70, 110}, {65, 110}, {0, 1}, {200, 100, 50, 128});
    corners(opaque, {80, 100}, {85, 100}, {85, 110}, {80, 110}, {0, 1}, {128, 255, 64, 255});
    renderer_->endFrame();
    readBack();

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("texel column " + std::to_string(i));
        EXPECT_EQ(red(11 + i, 198), 10 + 10 * i);
        EXPECT_EQ(red(11 + i, 199), 50 + 10 * i);
        EXPECT_EQ(red(20 + i, 198), 40 - 10 * i);
        EXPECT_EQ(red(20 + i, 199), 80 - 10 * i);
        EXPECT_EQ(red(30 + 2 * i, 196), 10 + 10 * i);
        EXPECT_EQ(red(31 + 2 * i, 199), 50 + 10 * i);
        EXPECT_EQ(red(49, 100 + i), 10 + 10 * i);
        EXPECT_EQ(red(48, 100 + i), 50 + 10 * i);
    }
    // Nothing beyond them.
    for (auto [x, y] : {std::pair{10, 198},
                        {15, 198},
                        {11, 197},
                        {11, 200},
                        {19, 198},
                        {24, 198},
                        {29, 196},
                        {38, 196},
                        {30, 195},
                        {30, 200},
                        {47, 101},
                        {50, 101},
                        {49, 99},
                        {49, 104}})
        EXPECT_EQ(at(x, y), (Pixel{0, 0, 0})) << x << ", " << y;
    // Colours times the quad's colour, and blended, each channel rounded to the nearest: 40 90 200 tinted by
    // 128 255 64 is 20 90 50, at half opacity over 20 40 60 that is 20 65 55; 200 100 50 at half over it
    // is 110 70 55.
    EXPECT_EQ(at(82, 195), (Pixel{20, 90, 50}));
    EXPECT_EQ(at(62, 195), (Pixel{20, 65, 55}));
    EXPECT_EQ(at(67, 195), (Pixel{110, 70, 55}));
}

}  // namespace
