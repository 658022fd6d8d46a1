// Loaded into the real program by window_bench.sh (LD_PRELOAD): appends the wall-clock time of every frame
// the program presents, one "seconds.nanoseconds" line each, to the file named by QF_PRESENT_LOG. The
// program itself is not changed; from these times the script reads the first frame and the frame rate.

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

}  // namespace

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
    using Present = void (*)(SDL_Renderer*);
    static Present real = reinterpret_cast<Present>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    real(renderer);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char line[64];
    int length =
        std::snprintf(line, sizeof line, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
    if (logFile() >= 0 && length > 0) (void)!write(logFile(), line, size_t(length));
}
