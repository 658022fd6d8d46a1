// The desktop host's two ways of drawing: its own into the window's pixels (SoftwareRenderer), into a
// window of SDL's dummy video driver (32-bit pixels) and into a surface standing for the window's on a
// screen of 16 bits or 15, and SDL's OpenGL renderer (SdlRenderer), on the X display that QF_OPENGL_DISPLAY
// names (see tests/on_virtual_display.sh; skipped without it). Each frame is read back as the window would
// show it. The game's picture keeps the shape of the window it started in; when the window takes another
// shape it is scaled to fit and centred, and the bars beside it must stay black whatever the game draws
// beyond the picture's edges. Leaving out the clear and the blending where they change nothing must indeed
// change nothing: what a frame shows is the same as with both. Every quad and triangle lands on the pixels,
// with the texels and colours, that OpenGL gives it, wherever it stands, mirrored, scaled or turned, its
// edges through pixel centres too, and in the order drawn. Coordinates OpenGL would take and int cannot hold
// draw what falls in the window, or nothing.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/desktop/sdl_renderer.hpp"
#include "platform/desktop/software_renderer.hpp"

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

enum class Way { Software, Software16Bit, Software15Bit, OpenGl };

std::string nameOf(Way way) {
    switch (way) {
        case Way::Software:
            return "Software";
        case Way::Software16Bit:
            return "Software16Bit";
        case Way::Software15Bit:
            return "Software15Bit";
        case Way::OpenGl:
            return "OpenGl";
    }
    return "";
}
std::string nameOfCase(const ::testing::TestParamInfo<Way>& info) {
    return nameOf(info.param);
}
void PrintTo(Way way, std::ostream* out) {
    *out << nameOf(way);
}

// The game's own drawing, shown in a surface of the window's size with 16-bit pixels of `format`, as the
// window's surface is on a screen of 16 bits (5 of red, 6 of green, 5 of blue) or 15.
class SixteenBitScreen : public SoftwareRenderer {
  public:
    SixteenBitScreen(SDL_Window* window, fs::path assets, Uint32 format)
        : SoftwareRenderer(window, std::move(assets)), format_(format) {}
    ~SixteenBitScreen() override {
        if (screen_) SDL_FreeSurface(screen_);
    }

  protected:
    SDL_Surface* windowSurface() override {
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window_, &w, &h);
        if (screen_ && (screen_->w != w || screen_->h != h)) {
            SDL_FreeSurface(screen_);
            screen_ = nullptr;
        }
        if (!screen_) screen_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, format_);
        return screen_;
    }
    void showWindowSurface() override {}

  private:
    Uint32 format_;
    SDL_Surface* screen_ = nullptr;
};

class SdlRendererTest : public ::testing::TestWithParam<Way> {
  protected:
    void SetUp() override {
        way_ = GetParam();
        if (way_ == Way::OpenGl) {
            const char* display = std::getenv("QF_OPENGL_DISPLAY");
            if (!display || !*display) GTEST_SKIP() << "QF_OPENGL_DISPLAY names no X display with OpenGL";
            setenv("DISPLAY", display, 1);
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, way_ == Way::OpenGl ? "x11" : "dummy");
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
        // 16 x 16 pixels of (200, 100, 50) at half opacity.
        SDL_Surface* half = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(half, nullptr, SDL_MapRGBA(half->format, 200, 100, 50, 128));
        ASSERT_EQ(IMG_SavePNG(half, (folder_ / "half.png").c_str()), 0) << SDL_GetError();
        SDL_FreeSurface(half);
        const Uint32 flags = way_ == Way::OpenGl ? SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN : 0;
        window_ = SDL_CreateWindow("test", 0, 0, kWidth, kHeight, SDL_WINDOW_RESIZABLE | flags);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        switch (way_) {
            case Way::Software:
                renderer_ = std::make_unique<SoftwareRenderer>(window_, folder_);
                break;
            case Way::Software16Bit:
            case Way::Software15Bit:
                renderer_ = std::make_unique<SixteenBitScreen>(window_, folder_, screenFormat());
                break;
            case Way::OpenGl: {
                SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
                sdl_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
                ASSERT_NE(sdl_, nullptr) << SDL_GetError();
                SDL_RendererInfo info{};
                ASSERT_EQ(SDL_GetRendererInfo(sdl_, &info), 0);
                ASSERT_STREQ(info.name, "opengl");
                renderer_ = std::make_unique<SdlRenderer>(sdl_, folder_);
                break;
            }
        }
    }
    void TearDown() override {
        renderer_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
        if (!folder_.empty()) fs::remove_all(folder_);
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
        SDL_GetWindowSizeInPixels(window_, &outputWidth_, &outputHeight_);
        SDL_Surface* frame =
            SDL_CreateRGBSurfaceWithFormat(0, outputWidth_, outputHeight_, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(frame, nullptr);
        const bool read = renderer_->readFrame(frame);
        pixels_.assign(size_t(outputWidth_) * size_t(outputHeight_) * 4, 0);
        for (int y = 0; y < outputHeight_; ++y)
            std::copy_n(static_cast<const Uint8*>(frame->pixels) + y * frame->pitch, outputWidth_ * 4,
                        pixels_.begin() + ptrdiff_t(y) * outputWidth_ * 4);
        SDL_FreeSurface(frame);
        ASSERT_TRUE(read) << SDL_GetError();
    }
    Pixel at(int x, int y) const {  // bytes in the order R, G, B, A
        const Uint8* p = &pixels_[(size_t(y) * size_t(outputWidth_) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
    // The 16-bit pixels of this way's screen; 0 for 32-bit ones.
    Uint32 screenFormat() const {
        return way_ == Way::Software16Bit   ? SDL_PIXELFORMAT_RGB565
               : way_ == Way::Software15Bit ? SDL_PIXELFORMAT_RGB555
                                            : 0;
    }
    // A colour as this way's screen shows it: on a 16-bit one, each channel cut to its bits, as OpenGL
    // writes a 16-bit pixel, and read back to 8 as the frame is.
    Pixel shown(Pixel p) const {
        if (!screenFormat()) return p;
        const Uint8 colour[4] = {Uint8(p.r), Uint8(p.g), Uint8(p.b), 255};
        Uint16 sixteen = 0;
        Uint8 back[4] = {};
        SDL_ConvertPixels(1, 1, SDL_PIXELFORMAT_RGBA32, colour, 4, screenFormat(), &sixteen, 2);
        SDL_ConvertPixels(1, 1, screenFormat(), &sixteen, 2, SDL_PIXELFORMAT_RGBA32, back, 4);
        return {back[0], back[1], back[2]};
    }
    // How far apart two renderings of one blended colour may be: a step of the coarsest channel.
    int tolerance() const { return screenFormat() ? 9 : 1; }

    Way way_ = Way::Software;
    fs::path folder_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<WindowRenderer> renderer_;
    std::vector<Uint8> pixels_;
    int outputWidth_ = 0, outputHeight_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Ways, SdlRendererTest,
                         ::testing::Values(Way::Software, Way::Software16Bit, Way::Software15Bit,
                                           Way::OpenGl),
                         nameOfCase);

// What only the game's own drawing does by itself, where OpenGL's own clipping does it for SDL's renderer.
using SoftwareRendererTest = SdlRendererTest;
INSTANTIATE_TEST_SUITE_P(Ways, SoftwareRendererTest,
                         ::testing::Values(Way::Software, Way::Software16Bit, Way::Software15Bit),
                         nameOfCase);

// SDL's OpenGL renderer is not asked here: its hidden window would take each new size only once the X
// server had resized it.
TEST_P(SoftwareRendererTest, NothingIsDrawnInTheBarsOfAResizedWindow) {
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
        // The picture's pixels: those whose centres lie on it, one on its left or bottom edge included.
        auto column = [](float edge) { return int(std::ceil(edge - 0.5f)); };
        auto row = [](float edge) { return int(std::floor(edge - 0.5f)) + 1; };
        const int left = column((float(shape.width) - kWidth * scale) / 2);
        const int top = row((float(shape.height) - kHeight * scale) / 2);
        const int right = column((float(shape.width) + kWidth * scale) / 2);
        const int bottom = row((float(shape.height) + kHeight * scale) / 2);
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
        EXPECT_EQ(screen(kWidth, 130), shown({255, 0, 0}));
        EXPECT_EQ(screen(0, 65), shown({40, 90, 200}));
        EXPECT_EQ(screen(200, kHeight), screen(200, 0));
        EXPECT_NE(screen(200, kHeight), shown({20, 20, 20}));
        EXPECT_EQ(screen(0, 260), shown({255, 255, 0}));
    }
}

TEST_P(SdlRendererTest, AFrameShowsTheSameWhetherOrNotItsClearAndBlendingAreLeftOut) {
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
        // The top row's centres lie on its top edge, which by OpenGL's rule does not cover them.
        {"an opaque picture half a pixel short of the top", opaque, 0, 0, kWidth, kHeight - 0.5f, 255, blue,
         black},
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
        auto near = [&](Pixel p, Pixel q) {
            q = shown(q);
            const int most = tolerance();
            return std::abs(p.r - q.r) <= most && std::abs(p.g - q.g) <= most && std::abs(p.b - q.b) <= most;
        };
        EXPECT_PRED2(near, at(kWidth / 2, kHeight / 2), c.inside);
        EXPECT_PRED2(near, at(0, 0), c.corner);
    }
}

TEST_P(SdlRendererTest, QuadsCoverThePixelsAndShowTheTexelsThatOpenGlDoes) {
    const unsigned texels = picture("texels.png"), opaque = picture("opaque.png"), half = picture("half.png");
    const eng::Color4B white{255, 255, 255, 255};
    auto red = [&](int x, int y) { return at(x, y).r; };  // screen pixels, origin top left
    auto texel = [&](int red) { return shown({red, 100, 200}).r; };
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
    // A picture of half opacity over a plain colour, upright and turned a quarter.
    corners(0, {90, 100}, {110, 100}, {110, 110}, {90, 110}, {0, 1}, {20, 40, 60, 255});
    corners(half, {90, 100}, {95, 100}, {95, 110}, {90, 110}, {0, 1}, white);
    corners(half, {105, 100}, {105, 110}, {100, 110}, {100, 100}, {0, 1}, white);
    renderer_->endFrame();
    readBack();

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("texel column " + std::to_string(i));
        EXPECT_EQ(red(11 + i, 198), texel(10 + 10 * i));
        EXPECT_EQ(red(11 + i, 199), texel(50 + 10 * i));
        EXPECT_EQ(red(20 + i, 198), texel(40 - 10 * i));
        EXPECT_EQ(red(20 + i, 199), texel(80 - 10 * i));
        EXPECT_EQ(red(30 + 2 * i, 196), texel(10 + 10 * i));
        EXPECT_EQ(red(31 + 2 * i, 199), texel(50 + 10 * i));
        EXPECT_EQ(red(49, 100 + i), texel(10 + 10 * i));
        EXPECT_EQ(red(48, 100 + i), texel(50 + 10 * i));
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
    // is 110 70 55, as a colour and as a picture's.
    EXPECT_EQ(at(82, 195), shown({20, 90, 50}));
    EXPECT_EQ(at(62, 195), shown({20, 65, 55}));
    EXPECT_EQ(at(67, 195), shown({110, 70, 55}));
    EXPECT_EQ(at(92, 195), shown({110, 70, 55}));
    EXPECT_EQ(at(102, 195), shown({110, 70, 55}));
    EXPECT_EQ(at(107, 195), shown({20, 40, 60}));
}

TEST_P(SdlRendererTest, EdgesThroughPixelCentresCoverThePixelsThatOpenGlDoes) {
    // Shapes in window coordinates (origin top left), drawn in white: the picture's bottom left, bottom
    // right, top right and top left corner of a quad, or a triangle's three. Where an edge runs through
    // pixel centres, OpenGL counts those on a left or a bottom edge and not those on a right or a top one.
    struct Span {
        int y, from, to;  // row y, columns from to to - 1
    };
    struct Case {
        const char* what;
        std::vector<eng::Vec2> shape;
        SDL_Rect box;  // black around what is covered
        std::vector<Span> covered;
    };
    const Case cases[] = {
        {"a rectangle",
         {{10.5f, 12.5f}, {13.5f, 12.5f}, {13.5f, 10.5f}, {10.5f, 10.5f}},
         {8, 8, 8, 7},
         {{11, 10, 13}, {12, 10, 13}}},
        {"a rectangle turned a quarter",
         {{33.5f, 12.5f}, {33.5f, 10.5f}, {30.5f, 10.5f}, {30.5f, 12.5f}},
         {28, 8, 8, 7},
         {{11, 30, 33}, {12, 30, 33}}},
        {"a rectangle mirrored",
         {{53.5f, 12.5f}, {50.5f, 12.5f}, {50.5f, 10.5f}, {53.5f, 10.5f}},
         {48, 8, 8, 7},
         {{11, 50, 53}, {12, 50, 53}}},
        {"a square turned an eighth",
         {{80.5f, 23.5f}, {83.5f, 20.5f}, {80.5f, 17.5f}, {77.5f, 20.5f}},
         {75, 15, 11, 11},
         {{18, 79, 81}, {19, 78, 82}, {20, 77, 83}, {21, 78, 82}, {22, 79, 81}}},
        {"a triangle",
         {{100.5f, 10.5f}, {104.5f, 10.5f}, {100.5f, 14.5f}},
         {98, 8, 9, 9},
         {{11, 100, 103}, {12, 100, 102}, {13, 100, 101}}},
        {"a triangle the other way round",
         {{120.5f, 10.5f}, {120.5f, 14.5f}, {124.5f, 10.5f}},
         {118, 8, 9, 9},
         {{11, 120, 123}, {12, 120, 122}, {13, 120, 121}}},
    };
    const eng::Color4B white{255, 255, 255, 255};
    auto game = [](eng::Vec2 p) { return eng::Vec2{p.x, kHeight - p.y}; };
    renderer_->beginFrame();
    for (const Case& c : cases) {
        const auto& p = c.shape;
        if (p.size() == 4) {
            corners(0, game(p[0]), game(p[1]), game(p[2]), game(p[3]), {0, 1}, white);
        } else {
            const eng::Vec2 a = game(p[0]), b = game(p[1]), d = game(p[2]);
            triangle(a.x, a.y, b.x, b.y, d.x, d.y, white);
        }
    }
    // A picture whose edges run through pixel centres: its top row of texels falls on no centre, and
    // the bottom row's covers the top row of pixels too.
    const unsigned texels = picture("texels.png");
    corners(texels, game({140.5f, 12.5f}), game({144.5f, 12.5f}), game({144.5f, 10.5f}),
            game({140.5f, 10.5f}), {0, 1}, white);
    renderer_->endFrame();
    readBack();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string wrong;
        for (int y = c.box.y; y < c.box.y + c.box.h; ++y)
            for (int x = c.box.x; x < c.box.x + c.box.w; ++x) {
                const bool covered = std::any_of(c.covered.begin(), c.covered.end(),
                                                 [&](Span s) { return s.y == y && x >= s.from && x < s.to; });
                if (at(x, y) != (covered ? shown({255, 255, 255}) : Pixel{0, 0, 0}))
                    wrong += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        EXPECT_EQ(wrong, "") << "pixels covered that should not be, or not covered that should";
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("texel column " + std::to_string(i));
        EXPECT_EQ(at(140 + i, 11).r, shown({50 + 10 * i, 100, 200}).r);
        EXPECT_EQ(at(140 + i, 12).r, shown({50 + 10 * i, 100, 200}).r);
    }
    for (auto [x, y] : {std::pair{139, 11}, {144, 11}, {140, 10}, {140, 13}})
        EXPECT_EQ(at(x, y), (Pixel{0, 0, 0})) << x << ", " << y;
}

TEST_P(SdlRendererTest, QuadsAndTrianglesShowInTheOrderDrawn) {
    // A triangle over a quad, and a quad over a triangle: the later one shows where they overlap.
    renderer_->beginFrame();
    quad(0, 100, 100, 140, 140, {255, 0, 0, 255});
    triangle(110, 110, 130, 110, 110, 130, {0, 0, 255, 255});
    triangle(200, 100, 240, 100, 200, 140, {0, 0, 255, 255});
    quad(0, 205, 105, 215, 115, {255, 0, 0, 255});
    renderer_->endFrame();
    readBack();
    // Game point (x, y) on the screen: (x, kHeight - y).
    EXPECT_EQ(at(112, kHeight - 112), shown({0, 0, 255}));
    EXPECT_EQ(at(135, kHeight - 135), shown({255, 0, 0}));
    EXPECT_EQ(at(210, kHeight - 110), shown({255, 0, 0}));
    EXPECT_EQ(at(225, kHeight - 105), shown({0, 0, 255}));
}

TEST_P(SoftwareRendererTest, CoordinatesBeyondTheRangeOfIntOrNotFiniteDrawWhatFallsInTheWindowOrNothing) {
    const float huge = 1e12f, inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const unsigned texels = picture("texels.png");
    enum Shows { Nothing, White, ATexel };
    struct Case {
        const char* what;
        eng::Vec2 bl, br, tr, tl;  // game pixels
        eng::Vec2 u;               // texture coordinates at the left and the right; none for plain white
        Shows middle;              // at the middle of the window
    };
    const eng::Vec2 plain{0, 0}, whole{0, 1};
    const Case cases[] = {
        {"far beyond every edge", {-huge, -huge}, {huge, -huge}, {huge, huge}, {-huge, huge}, plain, White},
        {"reaching far to the right from the middle",
         {200, 0},
         {huge, 0},
         {huge, kHeight},
         {200, kHeight},
         plain,
         White},
        {"far beyond, turned", {0, -huge}, {huge, 0}, {0, huge}, {-huge, 0}, plain, White},
        {"far beyond, textured", {-huge, -huge}, {huge, -huge}, {huge, huge}, {-huge, huge}, whole, ATexel},
        {"far beyond, its texture too",
         {-huge, -huge},
         {huge, -huge},
         {huge, huge},
         {-huge, huge},
         {-huge, huge},
         ATexel},
        {"an infinite corner", {0, 0}, {inf, 0}, {inf, kHeight}, {0, kHeight}, plain, Nothing},
        {"all corners infinite", {-inf, -inf}, {inf, -inf}, {inf, inf}, {-inf, inf}, plain, Nothing},
        {"a corner not a number", {0, 0}, {kWidth, 0}, {nan, kHeight}, {0, kHeight}, plain, Nothing},
        {"texture coordinates not a number",
         {0, 0},
         {kWidth, 0},
         {kWidth, kHeight},
         {0, kHeight},
         {nan, 1},
         Nothing},
    };
    const eng::Color4B white{255, 255, 255, 255};
    for (const Case& c : cases) {
        // As a quad, and as its two triangles one by one.
        for (bool asTriangles : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (asTriangles ? ", as two triangles" : ""));
            const unsigned image = c.u.x == 0 && c.u.y == 0 ? 0 : texels;
            const Vertex v[6] = {{c.bl, {c.u.x, 1}, white}, {c.br, {c.u.y, 1}, white},
                                 {c.tr, {c.u.y, 0}, white}, {c.bl, {c.u.x, 1}, white},
                                 {c.tr, {c.u.y, 0}, white}, {c.tl, {c.u.x, 0}, white}};
            renderer_->beginFrame();
            if (asTriangles) {
                renderer_->drawTriangles(image, v, 3);
                renderer_->drawTriangles(image, v + 3, 3);
            } else {
                renderer_->drawTriangles(image, v, 6);
            }
            renderer_->endFrame();
            readBack();
            const Pixel middle = at(kWidth / 2 + 10, kHeight / 2 + 10);
            switch (c.middle) {
                case Nothing:
                    EXPECT_EQ(middle, (Pixel{0, 0, 0}));
                    break;
                case White:
                    EXPECT_EQ(middle, shown({255, 255, 255}));
                    break;
                case ATexel:  // every texel has the same green and blue
                    EXPECT_EQ(middle.g, shown({10, 100, 200}).g);
                    EXPECT_EQ(middle.b, shown({10, 100, 200}).b);
                    break;
            }
        }
    }
}

}  // namespace
