// Loaded into the real program by window_bench.sh and play_cpu.sh (LD_PRELOAD): appends the wall-clock time
// of every frame the program presents, through an SDL renderer or by updating the window's surface, one
// "seconds.nanoseconds" line each, to the file named by QF_PRESENT_LOG. The program itself is not changed;
// from these times the scripts read the first frame and the frame rate.

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

int logFile() {
    static int fd = [] {
        const char* path = std::getenv("QF_PRESENT_LOG");
        return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}

void logPresent() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char line[64];
    int length =
        std::snprintf(line, sizeof line, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    if (logFile() >= 0 && length > 0) (void)!write(logFile(), line, size_t(length));
}

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    real(renderer);
    logPresent();
}

// SDL's own calls inside the library, as its software renderer's present makes, do not come through here:
// a frame is counted once.
extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
    using Update = int (*)(SDL_Window*);
    static Update real = reinterpret_cast<Update>(dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface"));
    const int result = real(window);
    logPresent();
    return result;
}
