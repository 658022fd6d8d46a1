// An OpenGL library that stands in for a broken driver: it is the system's GLX in everything but the making
// of a context, which, as STAND_IN_GL_CONTEXT says, never returns ("hangs"), ends the process with status 3
// ("exits") or gives no context ("fails"). With "helper" the contexts are the system's, but the first one
// in a process starts a helper process first, as some drivers do, that keeps every file the process had
// open (a pipe's end among them) for 10 s after; its id is added as a line to the file that
// STAND_IN_GL_HELPERS names, if any. SDL loads the library by SDL_OPENGL_LIBRARY; what SDL looks up in it
// and it does not define comes from the system's library, on which it depends.
#include <GL/glx.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void startHelper() {
    static bool started = false;
    if (started) return;
    started = true;
    const pid_t helper = fork();
    if (helper == 0) {
        sleep(10);
        _exit(0);
    }
    const char* list = std::getenv("STAND_IN_GL_HELPERS");
    if (helper < 0 || !list) return;
    const int file = open(list, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) return;
    dprintf(file, "%d\n", int(helper));
    close(file);
}

// What the system's function of that name would do, or null when the context is not to be made.
void* makeContext(const char* name) {
    const char* how = std::getenv("STAND_IN_GL_CONTEXT");
    if (how && !std::strcmp(how, "hangs"))
        for (;;) pause();  // deaf to every signal that it survives, as a driver stuck in the kernel
    if (how && !std::strcmp(how, "exits")) _exit(3);
    if (how && !std::strcmp(how, "fails")) return nullptr;
    if (how && !std::strcmp(how, "helper")) startHelper();
    return dlsym(RTLD_NEXT, name);
}

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

GLXContext createContextAttribs(Display* display, GLXFBConfig config, GLXContext share, Bool direct,
                                const int* attributes) {
    void* real = makeContext("glXGetProcAddressARB");
    if (!real) return nullptr;
    auto getProc = reinterpret_cast<void* (*)(const GLubyte*)>(real);
    auto create = reinterpret_cast<CreateContextAttribs>(
        getProc(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    return create ? create(display, config, share, direct, attributes) : nullptr;
}

}  // namespace

extern "C" {

GLXContext glXCreateContext(Display* display, XVisualInfo* visual, GLXContext share, Bool direct) {
    auto real = reinterpret_cast<decltype(&glXCreateContext)>(makeContext("glXCreateContext"));
    return real ? real(display, visual, share, direct) : nullptr;
}

GLXContext glXCreateNewContext(Display* display, GLXFBConfig config, int type, GLXContext share,
                               Bool direct) {
    auto real = reinterpret_cast<decltype(&glXCreateNewContext)>(makeContext("glXCreateNewContext"));
    return real ? real(display, config, type, share, direct) : nullptr;
}

// SDL looks up every GLX function through here, the making of contexts too.
__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
    const char* function = reinterpret_cast<const char*>(name);
    if (!std::strcmp(function, "glXCreateContextAttribsARB"))
        return reinterpret_cast<__GLXextFuncPtr>(&createContextAttribs);
    if (!std::strcmp(function, "glXCreateContext"))
        return reinterpret_cast<__GLXextFuncPtr>(&glXCreateContext);
    if (!std::strcmp(function, "glXCreateNewContext"))
        return reinterpret_cast<__GLXextFuncPtr>(&glXCreateNewContext);
    auto real = reinterpret_cast<decltype(&glXGetProcAddressARB)>(dlsym(RTLD_NEXT, "glXGetProcAddressARB"));
    return real ? real(name) : nullptr;
}

__GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
    return glXGetProcAddressARB(name);
}
}
