#include "desktop_host.hpp"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <malloc.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "bare_x_server.hpp"
#include "engine/director.hpp"
#include "engine/platform_services.hpp"
#include "mouse_buttons.hpp"
#include "save/store.hpp"
#include "sdl_renderer.hpp"
#include "software_renderer.hpp"

// Defined by the game; weak so that a build without the game still links and says so.
eng::Application* createGameApplication() __attribute__((weak));

namespace {

// The pad's keys are taken by their place on the keyboard, not by the letter the layout gives them: the four
// keys under the left hand move whatever the layout (W A S D on QWERTY, Z Q S D on AZERTY), as do the
// arrows, and Space fires.
std::optional<KeyboardPad::Key> padKeyFor(SDL_Scancode place) {
    switch (place) {
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_A:
            return KeyboardPad::Key::Left;
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_D:
            return KeyboardPad::Key::Right;
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_W:
            return KeyboardPad::Key::Up;
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_S:
            return KeyboardPad::Key::Down;
        case SDL_SCANCODE_SPACE:
            return KeyboardPad::Key::Fire;
        default:
            return std::nullopt;
    }
}

constexpr int kMouseFinger = 0;

// Whether the window's loss of the focus is among the events still to be handled.
bool focusLossWaiting() {
    SDL_Event waiting[16];
    const int count = SDL_PeepEvents(waiting, 16, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i)
        if (waiting[i].window.event == SDL_WINDOWEVENT_FOCUS_LOST) return true;
    return false;
}

// While no game step runs, how long the host waits for an event before it looks again: in the background,
// where nothing is drawn, and while a message holds the game.
constexpr int kBackgroundWaitMs = 500, kHeldWaitMs = 100;

std::filesystem::path saveFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path base = data && *data
                                     ? std::filesystem::path(data)
                                     : std::filesystem::path(home ? home : ".") / ".local" / "share";
    return base / "quenderfall";
}

// The font the message box writes with: one of the game's own, or any font among the assets.
std::string messageFont(const std::filesystem::path& assets) {
    std::error_code error;
    for (const char* name : {"LobsterTwo-Bold.otf", "SWEETASCANDY.TTF"})
        if (std::filesystem::exists(assets / name, error)) return name;
    for (std::filesystem::directory_iterator it(assets, error), end; !error && it != end;
         it.increment(error)) {
        std::string ext = it->path().extension().string();
        for (auto& c : ext) c = char(std::tolower(c));
        if (ext == ".ttf" || ext == ".otf") return it->path().filename().string();
    }
    return "LobsterTwo-Bold.otf";
}

}  // namespace

DesktopHost::DesktopHost() {
    if (!start()) exitCode_ = 1;
}

bool DesktopHost::start() {
    // Pictures are decoded on worker threads and freed on this one once uploaded. Each thread would get a
    // heap of its own from the C library, which keeps what was freed in it; two heaps for all threads keep
    // the peak near what one thread decoding alone would take (a fixed mmap threshold would too, but makes
    // every large picture cost fresh pages, 5 to 10 ms more for a screen).
    mallopt(M_ARENA_MAX, 2);
    char* base = SDL_GetBasePath();
    assets_ = std::filesystem::path(base ? base : "./") / "assets";
    SDL_free(base);
    std::error_code error;
    if (!std::filesystem::is_directory(assets_, error)) {
        std::fprintf(stderr, "quenderfall: the assets folder %s %s\n", assets_.string().c_str(),
                     error ? ("cannot be read: " + error.message()).c_str() : "is missing");
        return false;
    }
    if (!createGameApplication) {
        std::fprintf(stderr, "quenderfall: this build holds no game\n");
        return false;
    }
    // Asks which OpenGL the display gives while the process still has one thread.
    drawing_ = std::make_unique<DrawingChoice>();
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A click in the window counts whether or not the window had the focus, as in other desktop programs:
    // SDL would otherwise drop the one that gives the focus, Play on the menu or a shot in a battle.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "quenderfall: no display available (%s)\n", SDL_GetError());
        return false;
    }
    // The X server's own key events tell a key pressed anew from one that SDL reports again (keyPresses_).
    KeyPresses::listen();
    // SDL falls back to drawing off screen when there is no display; that is only wanted when asked for.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if ((driver == "offscreen" || driver == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
        // A display named but not there is said by its name; only where none is named, how to name one.
        auto named = [](const char* variable) {
            const char* value = std::getenv(variable);
            return std::string(value ? value : "");
        };
        std::string x = named("DISPLAY"), wayland = named("WAYLAND_DISPLAY");
        if (x.empty() && wayland.empty())
            std::fprintf(stderr, "quenderfall: no display available (set DISPLAY or WAYLAND_DISPLAY)\n");
        else if (wayland.empty())
            std::fprintf(stderr, "quenderfall: cannot open the display %s\n", x.c_str());
        else if (x.empty())
            std::fprintf(stderr, "quenderfall: cannot open the Wayland display %s\n", wayland.c_str());
        else
            std::fprintf(stderr, "quenderfall: cannot open the display %s, nor the Wayland display %s\n",
                         x.c_str(), wayland.c_str());
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        eng::log("No sound device (%s); the game runs silent.", SDL_GetError());
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    TTF_Init();
    // Waits for the display's answer, which may not have come yet. A Ctrl+C or SIGTERM by then ends the game
    // here, before anything is loaded.
    drawing_->software();
    if (SDL_QuitRequested()) {
        running_ = false;
        return true;
    }

    // 1024 x 768, or the largest 4:3 window that fits the screen.
    int width = 1024, height = 768;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        float fit = std::min({1.0f, float(usable.w - 40) / 1024.0f, float(usable.h - 80) / 768.0f});
        if (fit > 0.2f) width = int(1024 * fit), height = int(768 * fit);
    }
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    auto createWindow = [&](Uint32 more) {
        return SDL_CreateWindow("Quenderfall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                flags | more);
    };
    auto cannotDraw = [&] {
        std::string line = drawing_->reason();
        line[0] = char(std::tolower((unsigned char)line[0]));
        std::fprintf(stderr, "quenderfall: %s\n", line.c_str());
        return false;
    };
    // The window, for the way the drawing choice gives; where that way cannot draw in it, the next one it
    // gives, until one can or none is left. Each is tried while the window is hidden, so that the window
    // shown is the one that stays.
    while (!window_) {
        if (!drawing_->canDraw()) return cannotDraw();
        const bool software = drawing_->software();
        // Made for OpenGL at once where OpenGL draws: SDL's OpenGL renderer would replace another window with
        // a new one (and, where OpenGL fails, leave it broken).
        window_ = createWindow(SDL_WINDOW_HIDDEN | (software ? 0 : SDL_WINDOW_OPENGL));
        if (!window_) {
            if (software) break;  // no display
            drawing_->openGlMissing(SDL_GetError());
            continue;
        }
        if (software) {
            // The game's own drawing needs the window's pixels themselves, not an OpenGL texture standing for
            // them, which SDL cannot give on every screen (on none of 30 or 8 bits).
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (SDL_GetWindowSurface(window_)) break;
            drawing_->windowPixelsMissing(SDL_GetError());
        } else {
            sdlRenderer_ = drawing_->createRenderer(window_);
            if (sdlRenderer_) break;
        }
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    if (!window_) {
        std::fprintf(stderr, "quenderfall: no display available (%s)\n", SDL_GetError());
        return false;
    }
    SDL_ShowWindow(window_);
    eng::log("%s", drawing_->reason().c_str());
    const bool software = drawing_->software();
    if (software)
        renderer_ = std::make_unique<SoftwareRenderer>(window_, assets_);
    else
        renderer_ = std::make_unique<SdlRenderer>(window_, assets_);
    sound_ = std::make_unique<SdlSound>(assets_);
    messageBox_ = std::make_unique<WindowMessageBox>(*renderer_, messageFont(assets_));

    std::filesystem::path folder = saveFolder();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    eng::setWritablePath(folder.string());
    eng::setAssetFolder(assets_.string());
    eng::Director::get().setPlatform(renderer_.get(), sound_->isAvailable() ? sound_.get() : nullptr,
                                     messageBox_.get());
    eng::Store::get().open(folder);

    app_.reset(createGameApplication());
    app_->didFinishLaunching();

    // Drawing into the window's pixels, a present only copies the frame to the window: frames are paced.
    bool vsync = false;
    if (!software) {
        SDL_RendererInfo info;
        vsync = SDL_GetRendererInfo(sdlRenderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
        static_cast<SdlRenderer&>(*renderer_).attach(sdlRenderer_);
    }
    pacer_ = std::make_unique<FramePacer>(eng::Director::kStep, vsync);
    updateRefreshRate();
    return true;
}

DesktopHost::~DesktopHost() {
    eng::Director& director = eng::Director::get();
    if (app_) {
        eng::Store::get().flush();
        director.end();
        app_.reset();
    }
    eng::Store::get().close();
    director.textureCache().removeAllTextures();
    director.setPlatform(nullptr, nullptr, nullptr);
    messageBox_.reset();
    renderer_.reset();
    sound_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
}

int DesktopHost::run() {
    if (exitCode_ != 0) return exitCode_;
    eng::Director& director = eng::Director::get();
    const double frequency = double(SDL_GetPerformanceFrequency());
    Uint64 last = SDL_GetPerformanceCounter();
    bool held = false;  // the last turn ran no game step
    while (running_) {
        // With no step to run, events are waited for instead of spinning.
        const bool handled = handleEvents(background_ ? kBackgroundWaitMs : held ? kHeldWaitMs : 0);
        if (!running_) break;
        // A message that came with the last event takes what the scene holds before the scene is drawn again.
        cancelUnderMessage();
        // The stand-in fingers follow the keys only while no message is open: the scene stays as it stood.
        if (!messageBox_->isOpen()) pad_.update();

        const Uint64 now = SDL_GetPerformanceCounter();
        // The time no step ran is not made up: the game goes on where it stood, with no jump.
        const double elapsed = held ? 0.0 : double(now - last) / frequency;
        last = now;
        // An open message holds the game until it is read, in a battle as on a menu: the player has all the
        // time it takes, and nothing moves meanwhile.
        const bool wasHeld = held;
        held = background_ || !director.isAnimating() || messageBox_->isOpen();
        if (held) {
            director.dropStepTime();  // nor what was left of the last frame's
            // No game step commits meanwhile: the store still looks at its save, and at what the game keeps
            // along with it (the star file), and tries what waits.
            eng::Store::get().commit();
            // The scene as it stands, without a game step, drawn again only where the picture may change:
            // under an open message as it comes to hold the game and for each event (its OK button pressed,
            // the next message once one is closed), and in the background when the window is shown or
            // uncovered.
            const bool messageChanges = !background_ && messageBox_->isOpen() && (handled || !wasHeld);
            if (redraw_ || messageChanges) {
                redraw_ = false;
                drawWithoutStep();
            }
            continue;
        }
        redraw_ = false;
        // One step at a time, as a step may open a message (the save's look at its files runs in one): then
        // the rest of the frame's steps do not run.
        director.runSteps(elapsed, [this] { return messageBox_->isOpen(); });
        // A message that a step opened takes what the scene holds before the scene is drawn again.
        cancelUnderMessage();
        director.drawFrame();
        messageBox_->draw();
        renderer_->present();
        const double presented = double(SDL_GetPerformanceCounter()) / frequency;
        const double wait = pacer_->afterPresent(presented, refreshRate_);
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    eng::Store::get().saveBeforeQuit();
    // A message still open, or one the save gave at quit (what it could not save, say), is read before the
    // window goes.
    if (messageBox_->isOpen()) showBeforeClosing();
    return 0;
}

void DesktopHost::showBeforeClosing() {
    // The store's message says what could not be saved, or where the save kept a file that another program
    // put in its place. The window stays, showing the last picture with the message over it and running no
    // game step, until the messages are closed or the game is asked to quit once more; what is unsaved is
    // tried again meanwhile on the save's thread, never waited for here, and the game closes as soon as the
    // save is finished, where no other message is open.
    running_ = true;
    cancelAllFingers();
    while (running_ && messageBox_->isOpen()) {
        handleEvents(kHeldWaitMs);
        // The store takes back each message that held the quit once its own cause is gone (the save
        // finished, the star file written); any other still open, from before or told by a try since, stays
        // until it is closed too. Where the player has just closed the last one, the quit is to end after
        // this pass: the store looks afresh at a star file that it last found in place, and tells what holds
        // the quit still (that file gone and not to be written again, say).
        eng::Store::get().finishBeforeQuit(!messageBox_->isOpen());
        drawWithoutStep();
    }
}

bool DesktopHost::handleEvents(int waitMs) {
    SDL_Event event;
    bool handled = false;
    // The window system's own events tell only how to take SDL's (keyPresses_), and change no picture.
    auto handleOne = [&] {
        handle(event);
        handled = handled || event.type != SDL_SYSWMEVENT;
    };
    if (waitMs > 0 && SDL_WaitEventTimeout(&event, waitMs)) handleOne();
    while (running_ && SDL_PollEvent(&event)) handleOne();
    return handled;
}

void DesktopHost::drawWithoutStep() {
    eng::Director::get().drawFrame();
    messageBox_->draw();
    renderer_->present();
}

void DesktopHost::finger(int id, eng::Vec2 point, Uint32 type, Uint32 ticks) {
    bool lifted = type == SDL_FINGERUP || type == SDL_MOUSEBUTTONUP;
    bool pressed = type == SDL_FINGERDOWN || type == SDL_MOUSEBUTTONDOWN;
    // An open message box takes new fingers, and each one that pressed on it lifts from it. A press made
    // before the message opened, and handled only once it is open, reaches nothing.
    if (pressed && messageBox_->isOpen()) {
        cancelled_.erase(id);
        if (!messageBox_->openedBefore(ticks)) {
            cancelled_.insert(id);
            return;
        }
        messageBox_->touch(point, false);
        boxFinger_ = id;
        return;
    }
    if (id == boxFinger_) {
        if (lifted) {
            messageBox_->touch(point, true);
            boxFinger_ = -1;
        }
        return;
    }
    // A finger that a message took from the game reaches nothing until it lifts; only a new press counts.
    if (cancelled_.count(id)) {
        if (!pressed) {
            if (lifted) cancelled_.erase(id);
            return;
        }
        cancelled_.erase(id);
    }
    auto& dispatcher = eng::Director::get().eventDispatcher();
    std::vector<std::pair<int, eng::Vec2>> one{{id, point}};
    if (pressed) {
        if (down_.count(id)) return;
        down_[id] = point;
        dispatcher.touchesBegan(one);
    } else if (lifted) {
        if (!down_.erase(id)) return;
        dispatcher.touchesEnded(one);
    } else if (down_.count(id)) {
        down_[id] = point;
        dispatcher.touchesMoved(one);
    }
}

void DesktopHost::cancelHeld() {
    // One finger an event, as they come from the window: a screen that takes the first finger of an event
    // still hears of each.
    auto& dispatcher = eng::Director::get().eventDispatcher();
    while (!down_.empty()) {
        auto [id, point] = *down_.begin();
        down_.erase(down_.begin());
        cancelled_.insert(id);
        dispatcher.touchesCancelled({{id, point}});
    }
    pad_.cancel();
}

void DesktopHost::cancelAllFingers() {
    cancelHeld();
    // Their lifts may never come; any that do, and the moves before them, reach nothing.
    fingers_.clear();
    cancelled_.clear();
}

void DesktopHost::cancelUnderMessage() {
    if (messageBox_->isOpen()) cancelHeld();
}

void DesktopHost::handle(const SDL_Event& event) {
    // A press in the window is the player back at the game, though no focus may come with it: a click gives
    // none without a window manager, and while the X server's focus is on the whole screen, keys reach the
    // window under the pointer, which gets no focus of its own. A key down that begins no press is the key's
    // repeat, or one held on as the focus went or came that SDL reports again.
    const bool keyPressed = keyPresses_.note(event);
    const bool press = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_FINGERDOWN || keyPressed;
    if (press && background_) enterForeground();
    // A message may have come with the last event, over a press that is held still.
    cancelUnderMessage();
    switch (event.type) {
        case SDL_QUIT:
            running_ = false;
            break;
        case SDL_WINDOWEVENT:
            windowEvent(event.window);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
            finger(kMouseFinger, renderer_->windowToGame(float(event.button.x), float(event.button.y)),
                   event.type, event.button.timestamp);
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !(event.motion.state & SDL_BUTTON_LMASK)) break;
            finger(kMouseFinger, renderer_->windowToGame(float(event.motion.x), float(event.motion.y)),
                   SDL_MOUSEMOTION, event.motion.timestamp);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            auto it = fingers_.find(event.tfinger.fingerId);
            if (it == fingers_.end()) {
                if (event.type != SDL_FINGERDOWN) break;
                it = fingers_.emplace(event.tfinger.fingerId, nextFinger_++).first;
            }
            int id = it->second;
            if (event.type == SDL_FINGERUP) fingers_.erase(it);
            finger(id, renderer_->normalizedToGame(event.tfinger.x, event.tfinger.y), event.type,
                   event.tfinger.timestamp);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = event.type == SDL_KEYDOWN;
            SDL_Keycode key = event.key.keysym.sym;
            std::optional<KeyboardPad::Key> padKey = padKeyFor(event.key.keysym.scancode);
            // Under an open message the pad's keys reach nothing: those held when it came were taken from the
            // game (a key counts again once pressed anew), and one pressed under it is no press after it.
            // Only Enter pressed under the message closes it: one held when it came closes nothing, though
            // the key repeats on its own meanwhile and comes again as the focus goes or comes, nor one
            // pressed before the message opened.
            if (messageBox_->isOpen()) {
                if (keyPressed && (key == SDLK_RETURN || key == SDLK_KP_ENTER) &&
                    messageBox_->openedBefore(event.key.timestamp))
                    messageBox_->close();
                break;
            }
            // A pad key that SDL reports again, held on as the focus went or came, counts only once pressed
            // anew: one held as the focus went was taken from the game with the rest.
            if ((down && !keyPressed) || !padKey) break;
            // SDL lets go of every key held as the window loses the focus, just before it tells of the loss:
            // the focus going, not the player letting go, and what the key held is cancelled with the rest.
            if (!down && hadFocus_ && focusLossWaiting()) break;
            pad_.key(*padKey, down);
            pad_.update();
            break;
        }
        default:
            break;
    }
}

void DesktopHost::windowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            hadFocus_ = true;
            enterForeground();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (hadFocus_) enterBackground();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:  // unmapped without a window manager's say: nothing to draw for
            enterBackground();
            // A button held now is let go of out of the window's sight: the first click once it is shown
            // again is a click.
            letGoOfHeldButtons(window_);
            break;
        case SDL_WINDOWEVENT_SHOWN:
            // Shown again where no window manager runs, the window takes the focus, as SDL gives it when it
            // first shows the window there: nothing else would, and the X server would drop every key. Asked
            // each time, as a window manager may have started or ended meanwhile.
            if (onBareXServer(window_)) SDL_SetWindowInputFocus(window_);
            [[fallthrough]];
        case SDL_WINDOWEVENT_RESTORED:
            // What the window showed is not kept while it is away, nor where it was covered (EXPOSED).
            redraw_ = true;
            if (!hadFocus_) enterForeground();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            redraw_ = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            renderer_->updateOutputSize();
            updateRefreshRate();
            break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            updateRefreshRate();
            break;
        default:
            break;
    }
}

void DesktopHost::updateRefreshRate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    refreshRate_ = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
}

void DesktopHost::enterBackground() {
    if (background_) return;
    background_ = true;
    cancelAllFingers();
    app_->didEnterBackground();
    // A game in the background may be ended without a word: what it holds is on the disk first.
    eng::Store::get().commitNow();
}

void DesktopHost::enterForeground() {
    if (!background_) return;
    background_ = false;
    app_->willEnterForeground();
}
