#include "drawing_choice.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

// In the child: the name of the OpenGL renderer that an OpenGL window of this display gets, or "".
std::string openGlRendererOfDisplay() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return "";
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return "";
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) return "";
    constexpr unsigned kRenderer = 0x1F01;  // GL_RENDERER
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

constexpr int kAnswerWaitMs = 3000;  // a display whose OpenGL takes longer is taken to have none

}  // namespace

bool isSoftwareRasteriser(std::string_view openGlRenderer) {
    std::string name(openGlRenderer);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* known : {"llvmpipe", "softpipe", "software", "swrast", "gdi generic"})
        if (name.find(known) != std::string::npos) return true;
    // OpenSWR names itself "SWR" followed by what it runs on.
    return name.rfind("swr", 0) == 0 && (name.size() == 3 || !std::isalnum((unsigned char)name[3]));
}

DrawingChoice::DrawingChoice() {
    if (const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER)) asked_ = asked;
    if (!asked_.empty()) return;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    child_ = fork();
    if (child_ == 0) {
        close(pipeEnds[0]);
        // The driver's own messages are the game's to give, if any; the child keeps quiet.
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO), dup2(quiet, STDERR_FILENO);
        const std::string name = openGlRendererOfDisplay();
        ssize_t written = write(pipeEnds[1], name.data(), name.size());
        _exit(written == ssize_t(name.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    if (child_ < 0) {
        close(pipeEnds[0]);
        return;
    }
    answer_ = pipeEnds[0];
}

DrawingChoice::~DrawingChoice() {
    awaitAnswer();
}

void DrawingChoice::awaitAnswer() {
    if (answered_) return;
    answered_ = true;
    if (answer_ < 0) return;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    bool ended = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        pollfd wait{answer_, POLLIN, 0};
        if (left <= 0 || poll(&wait, 1, int(left)) == 0) break;
        char part[256];
        const ssize_t got = read(answer_, part, sizeof part);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        openGl_.append(part, size_t(got));
    }
    close(answer_);
    if (!ended) {
        kill(child_, SIGKILL);
        openGl_.clear();
    }
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool DrawingChoice::software() {
    if (!asked_.empty()) return SDL_strcasecmp(asked_.c_str(), "software") == 0;
    if (child_ < 0) return false;  // nothing could be asked: OpenGL, as SDL would choose
    awaitAnswer();
    return openGl_.empty() || isSoftwareRasteriser(openGl_);
}

Uint32 DrawingChoice::windowFlags() {
    return software() ? 0 : SDL_WINDOW_OPENGL;
}

SDL_Renderer* DrawingChoice::createRenderer(SDL_Window* window) {
    SDL_Renderer* renderer = nullptr;
    if (software()) {
        // Straight into the window: otherwise SDL would put each frame through an OpenGL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Asked for by name, as SDL takes it; chosen here, without vsync, which it does not have.
        renderer = asked_.empty() ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)
                                  : SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (renderer) return renderer;
    }
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    return renderer;
}
