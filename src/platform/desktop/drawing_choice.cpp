#include "drawing_choice.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

bool isSoftwareRasteriser(std::string_view openGlRenderer) {
    std::string name(openGlRenderer);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Microsoft's WARP calls itself "Microsoft Basic Render Driver".
    for (const char* known :
         {"llvmpipe", "softpipe", "software", "swrast", "gdi generic", "basic render driver"})
        if (name.find(known) != std::string::npos) return true;
    // OpenSWR names itself "SWR" followed by what it runs on.
    return name.rfind("swr", 0) == 0 && (name.size() == 3 || !std::isalnum((unsigned char)name[3]));
}

std::string DrawingChoice::askDisplay() {
    // SDL would take a Ctrl+C at the terminal for a quit that nothing here reads; without its handlers the
    // child ends at once.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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

DrawingChoice::DrawingChoice(Ask ask) {
    if (const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER)) asked_ = asked;
    if (ownAsked()) return;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    const pid_t game = getpid();
    child_ = fork();
    if (child_ == 0) {
        // Killed with the game, however the game ends, even if that was before this line.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != game) _exit(1);
        // A driver that crashes here leaves no core file in the player's folder: the game tells of the crash.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        close(pipeEnds[0]);
        // The driver's own messages are the game's to give, if any; the child keeps quiet.
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, STDOUT_FILENO), dup2(quiet, STDERR_FILENO);
        // The answer ends with a new line: a child that ends before it has not answered.
        const std::string name = ask() + '\n';
        ssize_t written = write(pipeEnds[1], name.data(), name.size());
        _exit(written == ssize_t(name.size()) ? 0 : 1);
    }
    close(pipeEnds[1]);
    if (child_ < 0) {
        close(pipeEnds[0]);
        return;
    }
    // Read as it comes, so that no read can block past the wait's end.
    fcntl(pipeEnds[0], F_SETFL, O_NONBLOCK);
    answer_ = pipeEnds[0];
}

DrawingChoice::~DrawingChoice() {
    endChild();
}

void DrawingChoice::awaitAnswer() {
    if (answered_) return;
    answered_ = true;
    if (answer_ < 0) return;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    how_ = Answer::Late;
    // The answer is whole at its new line, and the child's end is watched apart from its pipe: a process
    // that the driver started in the child (a helper of its own) holds the pipe's end open for as long as
    // it runs. Where the kernel gives no process descriptor (before Linux 5.3, in a sandbox that refuses the
    // call, or for a child that it has reaped already where SIGCHLD is ignored), the wait looks for the end
    // every kEndLookMs instead.
    constexpr long long kEndLookMs = 20;
    const int ending = int(syscall(SYS_pidfd_open, child_, 0));
    // A signal wakes the wait early; one that SDL takes for a quit (Ctrl+C, SIGTERM) ends it. Those two
    // come in only while the wait sleeps, so that neither slips in between the look and the sleep.
    sigset_t quits, outside;
    sigemptyset(&quits);
    sigaddset(&quits, SIGINT);
    sigaddset(&quits, SIGTERM);
    sigprocmask(SIG_BLOCK, &quits, &outside);
    for (;;) {
        if (SDL_QuitRequested()) {
            how_ = Answer::Quit;
            break;
        }
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) break;
        long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        if (ending < 0) ns = std::min(ns, kEndLookMs * 1000000);
        const timespec sleep{time_t(ns / 1000000000), long(ns % 1000000000)};
        pollfd wait[2] = {{answer_, POLLIN, 0}, {ending, POLLIN, 0}};
        const int ready = ppoll(wait, 2, &sleep, &outside);
        if (ready < 0 && errno != EINTR) break;
        // The child's end is looked at before the pipe is read: all that it wrote is in the pipe by then.
        bool gone = ready > 0 && wait[1].revents;
        if (ending < 0) {
            // Left unreaped, for how it ended to be read below; none to wait for is one reaped already
            // (where SIGCHLD is ignored).
            siginfo_t info{};
            gone = waitid(P_PID, id_t(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0
                       ? info.si_pid == child_
                       : errno == ECHILD;
        }
        if (ready <= 0 && !gone) continue;
        char part[256];
        ssize_t got;
        while ((got = read(answer_, part, sizeof part)) > 0) openGl_.append(part, size_t(got));
        const bool closed = got == 0 || (errno != EAGAIN && errno != EINTR);
        if (const size_t line = openGl_.find('\n'); line != std::string::npos) {
            openGl_.resize(line);
            how_ = openGl_.empty() ? Answer::None : Answer::Name;
            break;
        }
        if (closed || gone) {
            how_ = Answer::Ended;
            break;
        }
    }
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    if (ending >= 0) close(ending);
    if (how_ != Answer::Name) openGl_.clear();
    // A child that ended without an answer was ended by its driver: how it ended tells whether the driver
    // crashed, and follows at once.
    if (how_ == Answer::Ended) {
        int status = 0;
        pid_t reaped;
        while ((reaped = waitpid(child_, &status, WNOHANG)) == 0 && Clock::now() < until &&
               !SDL_QuitRequested())
            usleep(1000);
        if (reaped == child_) {
            child_ = -1;
            if (WIFSIGNALED(status)) how_ = Answer::Crashed, crash_ = WTERMSIG(status);
            if (WIFEXITED(status)) status_ = WEXITSTATUS(status);
        }
    }
    // One that answered is done with: ended now, should its driver still hold it up.
    endChild();
}

void DrawingChoice::endChild() {
    if (answer_ >= 0) close(answer_);
    answer_ = -1;
    if (child_ <= 0) return;
    kill(child_, SIGKILL);
    // Reaped as soon as it is gone. A child stuck inside the kernel dies only when it leaves it: the game
    // does not wait for that past a second.
    for (int tries = 0; tries < 200; ++tries) {
        const pid_t reaped = waitpid(child_, nullptr, WNOHANG);
        if (reaped != 0 && !(reaped < 0 && errno == EINTR)) break;
        usleep(5000);
    }
    child_ = -1;
}

int DrawingChoice::rendererIndex(const std::string& name) {
    SDL_RendererInfo info;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i)
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcasecmp(info.name, name.c_str()) == 0) return i;
    return -1;
}

bool DrawingChoice::ownAsked() const {
    return SDL_strcasecmp(asked_.c_str(), "software") == 0;
}

bool DrawingChoice::software() {
    if (!noPixels_.empty()) return false;  // OpenGL draws in their place
    if (!noOpenGl_.empty() || ownAsked()) return true;
    awaitAnswer();
    if (broken()) return true;
    // As asked; or, where nothing could be asked, OpenGL, as SDL would choose.
    if (!asked_.empty() || how_ == Answer::Unasked) return false;
    return openGl_.empty() || isSoftwareRasteriser(openGl_);
}

bool DrawingChoice::windowPixelsMissing(const std::string& why) {
    awaitAnswer();
    noPixels_ = why.empty() ? "SDL gives no reason" : why;
    canDraw_ = !ownAsked() && !broken() && noOpenGl_.empty();
    return canDraw_;
}

bool DrawingChoice::openGlMissing(const std::string& why) {
    noOpenGl_ = why.empty() ? "SDL gives no reason" : why;
    canDraw_ = noPixels_.empty();
    return canDraw_;
}

std::string DrawingChoice::openGlAnswer() const {
    switch (how_) {
        case Answer::Name:
            return "the display's OpenGL is " + openGl_ +
                   (isSoftwareRasteriser(openGl_) ? ", which runs on the processor" : ", on a graphics card");
        case Answer::None:
            return "the display gives no OpenGL";
        case Answer::Crashed: {
            const char* name = sigabbrev_np(crash_);
            return "the display's OpenGL driver crashed (" +
                   (name ? "SIG" + std::string(name) : "signal " + std::to_string(crash_)) +
                   ") when asked which it is";
        }
        case Answer::Ended:
            return "the display's OpenGL driver ended the process that asked which it is" +
                   (status_ >= 0 ? " (status " + std::to_string(status_) + ")" : std::string());
        case Answer::Late:
            return "the display's OpenGL gave no answer within " + std::to_string(kAnswerWaitMs / 1000) +
                   " s";
        case Answer::Quit:
            return "the game was asked to quit before the display's OpenGL answered";
        case Answer::Unasked:
            break;
    }
    return "which OpenGL the display has could not be asked";
}

std::string DrawingChoice::reason() {
    const bool soft = software();
    if (!canDraw_) {
        std::string line = "Nothing can draw in this window: its pixels cannot be had (" + noPixels_ + ")";
        if (!noOpenGl_.empty())
            line += ", nor can OpenGL draw in it (" + noOpenGl_ + ")";
        else if (ownAsked())
            line += ", and SDL_RENDER_DRIVER asks for the game's own drawing";
        else
            line += ", and " + openGlAnswer();
        return line + ".";
    }
    const std::string way = soft ? "Drawing into the window's pixels itself"
                            : made_.empty() || made_ == "opengl"
                                ? "Drawing with OpenGL"
                                : "Drawing with SDL's " + made_ + " renderer";
    if (!asked_.empty()) {
        if (ownAsked() && soft) return way + ", as SDL_RENDER_DRIVER asks.";
        if (SDL_strcasecmp(made_.c_str(), asked_.c_str()) == 0)
            return "Drawing with SDL's " + made_ + " renderer, as SDL_RENDER_DRIVER asks.";
        if (!ownAsked() && rendererIndex(asked_) < 0)
            return way + ": SDL_RENDER_DRIVER asks for " + asked_ + ", a renderer that SDL does not have" +
                   (noOpenGl_.empty() ? "" : ", and OpenGL cannot draw in this window (" + noOpenGl_ + ")") +
                   ".";
        return way + ": SDL_RENDER_DRIVER asks for " + asked_ + ", " +
               (!noOpenGl_.empty() ? "which cannot draw in this window (" + noOpenGl_ + ")"
                : broken()         ? "but " + openGlAnswer()
                                   : "in whose place SDL chose this renderer") +
               ".";
    }
    std::string line = way + ": ";
    if (!noPixels_.empty()) line += "the window's pixels cannot be had (" + noPixels_ + "), and ";
    if (!noOpenGl_.empty()) line += "OpenGL cannot draw in the window (" + noOpenGl_ + "), and ";
    line += openGlAnswer();
    // Where OpenGL works, if only on the processor; never where it would load a broken driver.
    if (soft && how_ == Answer::Name && noOpenGl_.empty())
        line += " (SDL_RENDER_DRIVER=opengl chooses OpenGL)";
    return line + ".";
}

Uint32 DrawingChoice::windowFlags() {
    return software() ? 0 : SDL_WINDOW_OPENGL;
}

SDL_Renderer* DrawingChoice::createRenderer(SDL_Window* window) {
    // That renderer alone, SDL_RENDER_DRIVER's or OpenGL's, not whichever of SDL's next makes a context:
    // one of OpenGL ES, say, where the display's OpenGL gives none, can get colours that the screen does not
    // show as they are.
    SDL_Renderer* renderer = SDL_CreateRenderer(window, rendererIndex(asked_.empty() ? "opengl" : asked_),
                                                SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    SDL_RendererInfo info;
    if (!renderer)
        openGlMissing(SDL_GetError());
    else if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name)
        made_ = info.name;
    return renderer;
}
