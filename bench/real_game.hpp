#pragma once

// The whole game on the desktop host's renderer, stepped and drawn a frame at a time as the host runs it,
// with a seeded random source, a fresh save folder and no sound: the same steps give the same frames.
// The window is hidden; SDL_RENDER_DRIVER picks SDL's renderer as it does for the program.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <malloc.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/application.hpp"
#include "engine/director.hpp"
#include "engine/platform_services.hpp"
#include "harness/recording_sound.hpp"
#include "platform/desktop/drawing_choice.hpp"
#include "platform/desktop/sdl_renderer.hpp"
#include "platform/desktop/software_renderer.hpp"
#include "save/store.hpp"

eng::Application* createGameApplication();

// The game on the desktop host's renderer, drawing into memory.
class RealGame {
  public:
    explicit RealGame(int width = 1024, int height = 768) {
        mallopt(M_ARENA_MAX, 2);  // as the desktop host does
        DrawingChoice drawing;    // as the desktop host chooses
        SDL_Init(SDL_INIT_VIDEO);
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        TTF_Init();
        window_ = SDL_CreateWindow("bench", 0, 0, width, height,
                                   SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | drawing.windowFlags());
        if (drawing.software()) {
            renderer_ = std::make_unique<SoftwareRenderer>(window_, QF_ASSET_DIR);
            rendererName = "own software";
        } else {
            sdl_ = drawing.createRenderer(window_);
            SDL_RendererInfo info;
            if (sdl_ && SDL_GetRendererInfo(sdl_, &info) == 0) rendererName = info.name;
            renderer_ = std::make_unique<SdlRenderer>(sdl_, QF_ASSET_DIR);
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "quenderfall-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        resetGameState();
        eng::Director& director = eng::Director::get();
        director.setPlatform(renderer_.get(), &sound_, &host_);
        eng::setWritablePath(folder_.string() + "/");
        eng::setAssetFolder(QF_ASSET_DIR);
        auto generator = std::make_shared<std::mt19937>(1);
        eng::setRandomSource([generator] { return uint32_t((*generator)()); });
        eng::Store::get().open(folder_);
        app_.reset(createGameApplication());
        app_->didFinishLaunching();
        frame();
    }
    ~RealGame() {
        eng::Store::get().flush();
        eng::Director::get().end();
        app_.reset();
        eng::Store::get().close();
        eng::Director::get().textureCache().removeAllTextures();
        eng::Director::get().setPlatform(nullptr, nullptr, nullptr);
        renderer_.reset();
        if (sdl_) SDL_DestroyRenderer(sdl_);
        SDL_DestroyWindow(window_);
        std::filesystem::remove_all(folder_);
    }

    // One step and one drawn frame, as the host runs them; its time in milliseconds. `stepMs` gets the
    // step's share (the game's work, pictures that it loads included).
    double frame(double* stepMs = nullptr) {
        using Clock = std::chrono::steady_clock;
        auto start = Clock::now();
        eng::Director::get().step();
        auto stepped = Clock::now();
        eng::Director::get().drawFrame();
        renderer_->present();  // with an SDL renderer, the drawing happens here
        if (stepMs) *stepMs = std::chrono::duration<double, std::milli>(stepped - start).count();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    // A touch at a design point (the window is the design size).
    void tap(eng::Vec2 at) {
        auto& d = eng::Director::get().eventDispatcher();
        d.touchesBegan({{0, {at.x, 768 - at.y}}});
        d.touchesEnded({{0, {at.x, 768 - at.y}}});
    }
    // A touch at the centre of a node.
    void tap(const eng::Node* node) {
        eng::Affine t = node->nodeToWorldTransform();
        eng::Size size = node->contentSize();
        tap(t.apply({size.width / 2, size.height / 2}));
    }
    // The window's size in pixels; the game keeps the size it started with, scaled to fit and centred.
    void resize(int width, int height) {
        SDL_SetWindowSize(window_, width, height);
        renderer_->updateOutputSize();
    }
    // One step and one drawn frame, which is also saved as a PNG file.
    bool frameSavedAs(const std::filesystem::path& file) {
        eng::Director::get().step();
        eng::Director::get().drawFrame();
        int w = 0, h = 0;
        if (sdl_)
            SDL_GetRendererOutputSize(sdl_, &w, &h);
        else
            SDL_GetWindowSizeInPixels(window_, &w, &h);
        SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        bool saved = shot && renderer_->readFrame(shot) && IMG_SavePNG(shot, file.c_str()) == 0;
        SDL_FreeSurface(shot);
        renderer_->present();
        return saved;
    }
    eng::Scene* scene() const { return eng::Director::get().runningScene(); }
    std::string rendererName;
    eng::Node* screen() const {
        return scene() && !scene()->children().empty() ? scene()->children().front().get() : nullptr;
    }

  private:
    class QuietHost : public eng::HostServices {
        void showMessageBox(const std::string&, const std::string&) override {}
        void withdrawMessageBox(const std::string&, const std::string&) override {}
    };
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<WindowRenderer> renderer_;
    RecordingSound sound_;
    QuietHost host_;
    std::filesystem::path folder_;
    std::unique_ptr<eng::Application> app_;
};
