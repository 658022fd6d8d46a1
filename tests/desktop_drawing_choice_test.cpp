// The desktop host's choice of how to draw, with a stand-in driver in the child that asks the display: one
// that answers a given name, soon or late, one that crashes, one that ends the process and one that hangs;
// and one that answers or crashes after starting a helper process that holds the child's files open. The
// answer decides the way, as soon as it is whole or the child is gone, whoever else holds its pipe, where
// the kernel refuses process descriptors too, and where the game ignores SIGCHLD so that the kernel reaps
// the child itself; a driver that crashes leaves no core file, and one that crashes or ends the process is
// told from one that finds no OpenGL; a driver that hangs costs the wait's limit, with process descriptors
// or without, however many other signals come meanwhile; a Ctrl+C or SIGTERM ends the wait at once; and the
// child is gone when the wait ends, or as soon as the game is killed outright. Where the window's pixels
// cannot be had, OpenGL draws, or nothing can; where OpenGL cannot, the window's pixels are drawn into. A
// broken driver is never tried in the game.

#include <gtest/gtest.h>

#include <SDL.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/desktop/drawing_choice.hpp"

namespace {

using Clock = std::chrono::steady_clock;  // CLOCK_MONOTONIC, the same in every process
using std::chrono::milliseconds;

// What the stand-in driver answers, and after how long. It first tells its process id through `gTell`.
const char* gName = "";
int gLateMs = 0;
int gTell = -1;

// A process's id, and the moment it began to wait for the drawing choice (the game's only).
struct Told {
    pid_t pid = -1;
    Clock::rep waitingSince = 0;
};
void tellPid(Clock::rep waitingSince = 0) {
    const Told me{getpid(), waitingSince};
    if (write(gTell, &me, sizeof me) != ssize_t(sizeof me)) _exit(3);
}
std::string answers() {
    tellPid();
    usleep(useconds_t(gLateMs) * 1000);
    return gName;
}
std::string hangs() {
    tellPid();
    for (;;) pause();
}
// Ends the process before it answers, as a driver may that gives up: with a status of its own, or 0.
std::string exits() {
    tellPid();
    _exit(3);
}
std::string exitsQuietly() {
    tellPid();
    _exit(0);
}
// Crashes as a driver does that has no handler of its own for the signal.
[[noreturn]] void crash() {
    signal(SIGSEGV, SIG_DFL);
    raise(SIGSEGV);
    _exit(1);
}
std::string crashes() {
    tellPid();
    crash();
}
// A helper process that a driver starts, as some do: it holds every file of the child open, the pipe's end
// among them, for longer than the wait's limit. It tells its id after the child's.
void startHelper() {
    if (fork() != 0) return;
    tellPid();
    sleep(5);
    _exit(0);
}
std::string answersLeavingAHelper() {
    tellPid();
    startHelper();
    return gName;
}
// Crashes after gLateMs.
std::string crashesLeavingAHelper() {
    tellPid();
    startHelper();
    usleep(useconds_t(gLateMs) * 1000);
    crash();
}

// Gone for good: neither running nor left unreaped.
bool gone(pid_t pid) {
    return kill(pid, 0) == -1 && errno == ESRCH;
}

class DrawingChoiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("SDL_RENDER_DRIVER");  // the choice is the display's
        ASSERT_EQ(pipe(tell_), 0);
        gTell = tell_[1];
    }
    void TearDown() override {
        close(tell_[0]);
        close(tell_[1]);
    }

    // The next process told through the pipe; a pid of -1 after 10 s.
    Told told() {
        pollfd ready{tell_[0], POLLIN, 0};
        Told told;
        if (poll(&ready, 1, 10000) != 1 || read(tell_[0], &told, sizeof told) != ssize_t(sizeof told))
            return {};
        return told;
    }

    int tell_[2] = {-1, -1};
};

// Core files allowed, and the working folder an empty one of the test's own, where the kernel writes them
// by a core pattern of a plain file name (as "core", the kernel's own; one that pipes to a program or names
// another folder leaves the folder empty whatever the child does, and the test says so).
class CoreFolder {
  public:
    CoreFolder() {
        getrlimit(RLIMIT_CORE, &before_);
        rlimit allowed = before_;
        allowed.rlim_cur = std::min<rlim_t>(rlim_t(64) << 20, before_.rlim_max);
        setrlimit(RLIMIT_CORE, &allowed);
        std::string pattern = (std::filesystem::temp_directory_path() / "quenderfall-cores-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        home_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        std::ifstream corePattern("/proc/sys/kernel/core_pattern");
        std::string line;
        std::getline(corePattern, line);
        if (allowed.rlim_cur == 0 || line.empty() || line[0] == '|' || line.find('/') != std::string::npos)
            std::printf("Core files go elsewhere here (limit %llu, pattern '%s'): the folder stays empty.\n",
                        (unsigned long long)allowed.rlim_cur, line.c_str());
    }
    ~CoreFolder() {
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(folder_);
        setrlimit(RLIMIT_CORE, &before_);
    }
    // What has been left in the folder, "" when nothing.
    std::string left() const {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names += entry.path().filename().string() + " ";
        return names;
    }

  private:
    rlimit before_{};
    std::filesystem::path folder_, home_;
};

// Runs `cases` in a process of its own whose pidfd_open the kernel refuses with ENOSYS, as one before Linux
// 5.3 does and as a sandbox's filter may. The call has one number on every architecture, so the filter
// need not look at which one made it. The process tells of its failures as they come, and ends with whether
// there were any; where no filter can be set, it says so and the cases are not run. One still running after
// kBoundMs is stuck (a wait that never ends): it is killed, and that is a failure.
template <typename Cases>
void withoutProcessDescriptors(Cases cases) {
    constexpr int kNoFilter = 77;
    constexpr int kBoundMs = 10 * DrawingChoice::kAnswerWaitMs;
    const pid_t refusing = fork();
    ASSERT_GE(refusing, 0);
    if (refusing == 0) {
        sock_filter refuse[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog filter{sizeof refuse / sizeof refuse[0], refuse};
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter))
            _exit(kNoFilter);
        if (syscall(SYS_pidfd_open, getpid(), 0) != -1 || errno != ENOSYS) _exit(kNoFilter);
        // Told as they come, should the process be killed.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result.total_part_count();
        cases();
        std::fflush(stdout);
        _exit(result.total_part_count() == before ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    for (const auto until = Clock::now() + milliseconds(kBoundMs);
         (ended = waitpid(refusing, &status, WNOHANG)) == 0 && Clock::now() < until;)
        usleep(10000);
    if (ended == 0) {
        kill(refusing, SIGKILL);
        waitpid(refusing, nullptr, 0);
        FAIL() << "the cases still ran after " << kBoundMs / 1000 << " s where pidfd_open is refused";
    }
    ASSERT_EQ(ended, refusing);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter)
        std::printf("No filter can refuse pidfd_open here: the cases ran with process descriptors only.\n");
    else
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the cases failed where pidfd_open is refused (status " << status << ")";
}

TEST_F(DrawingChoiceTest, DrawsAsTheDisplaysOpenGlAnswersAndReapsTheChild) {
    struct Case {
        const char* name;
        int lateMs;
        bool software;
        const char* why;  // in the log's line
        DrawingChoice::Ask ask = answers;
        bool helper = false;  // the driver starts a helper process
    };
    constexpr const char* kSuggestion = "(SDL_RENDER_DRIVER=opengl chooses OpenGL)";
    const Case cases[] = {
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", 0, false, "NVIDIA GeForce RTX 3060/PCIe/SSE2"},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 0, true, "llvmpipe (LLVM 15.0.6, 256 bits)"},
        {"D3D12 (Microsoft Basic Render Driver)", 0, true, "D3D12 (Microsoft Basic Render Driver)"},
        // Late, yet within the limit.
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6)", 600, false, "AMD Radeon RX 6600"},
        {"", 0, true, "no OpenGL"},
        {"(crashes)", 0, true, "the display's OpenGL driver crashed (SIGSEGV) when asked which it is.",
         crashes},
        {"(ends the process)", 0, true,
         "the display's OpenGL driver ended the process that asked which it is (status 3).", exits},
        {"(ends the process with status 0)", 0, true,
         "the display's OpenGL driver ended the process that asked which it is (status 0).", exitsQuietly},
        {"(hangs)", 0, true, "the display's OpenGL gave no answer within 3 s.", hangs},
        {"Intel(R) UHD Graphics 630 (CFL GT2)", 0, false,
         "Intel(R) UHD Graphics 630 (CFL GT2), on a graphics card", answersLeavingAHelper, true},
        {"(crashes, leaving a helper)", 0, true,
         "the display's OpenGL driver crashed (SIGSEGV) when asked which it is.", crashesLeavingAHelper,
         true},
    };
    const CoreFolder cores;
    auto askEach = [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            gName = c.name;
            gLateMs = c.lateMs;
            DrawingChoice choice(c.ask);
            const pid_t child = told().pid;
            ASSERT_GT(child, 0);
            const auto asked = Clock::now();
            EXPECT_EQ(choice.software(), c.software);
            // Every one of them but the driver that hangs has answered or ended well within the limit; that
            // one is given all of it.
            const auto waited = Clock::now() - asked;
            if (c.ask == hangs)
                EXPECT_GE(waited, milliseconds(DrawingChoice::kAnswerWaitMs));
            else
                EXPECT_LT(waited, milliseconds(DrawingChoice::kAnswerWaitMs) / 2);
            EXPECT_EQ(choice.windowFlags(), c.software ? 0u : Uint32(SDL_WINDOW_OPENGL));
            const std::string reason = choice.reason();
            const char* way = c.software ? "Drawing into the window's pixels itself" : "Drawing with OpenGL";
            EXPECT_EQ(reason.rfind(way, 0), 0u) << reason;
            EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
            // OpenGL is suggested where it runs, if only on the processor: not where there is none, nor where
            // it would load a broken driver.
            const bool works = c.software && c.ask == answers && *c.name;
            EXPECT_EQ(reason.find(kSuggestion) != std::string::npos, works) << reason;
            EXPECT_TRUE(gone(child));
            EXPECT_EQ(cores.left(), "") << "a core file is left in the working folder";
            if (c.helper) {
                const pid_t helper = told().pid;
                ASSERT_GT(helper, 0) << "the helper did not start";
                EXPECT_FALSE(gone(helper)) << "the helper ended before the answer was taken";
                kill(helper, SIGKILL);
            }
        }
    };
    askEach();
    // Where the kernel gives no process descriptors, the child's end is seen as soon, helper or none, and a
    // driver that hangs is still given up on at the limit.
    SCOPED_TRACE("pidfd_open refused");
    withoutProcessDescriptors(askEach);
}

// A game that ignores SIGCHLD has its children reaped by the kernel as they end, and none is left for it
// to wait for: the child that ends before it answers, while its helper holds the pipe open, is still seen
// to end, before the wait begins or during it, with process descriptors or without. How it ended is gone
// with it: the line cannot tell a crash, nor the status.
TEST_F(DrawingChoiceTest, WhereTheGameIgnoresSigchldTheChildsEndIsStillSeen) {
    struct Case {
        const char* what;
        int lateMs;           // the driver crashes after this long
        bool goneBeforeWait;  // the kernel has reaped the child before the game waits for it
    };
    const Case cases[] = {
        {"ended before the wait", 0, true},
        {"ends during the wait", 300, false},
    };
    auto askEach = [&] {
        struct Ignored {
            struct sigaction before = {};
            Ignored() {
                struct sigaction ignore = {};
                ignore.sa_handler = SIG_IGN;
                sigaction(SIGCHLD, &ignore, &before);
            }
            ~Ignored() { sigaction(SIGCHLD, &before, nullptr); }
        } ignored;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            gName = "(crashes, leaving a helper)";
            gLateMs = c.lateMs;
            DrawingChoice choice(crashesLeavingAHelper);
            const pid_t child = told().pid, helper = told().pid;
            ASSERT_GT(child, 0);
            ASSERT_GT(helper, 0) << "the helper did not start";
            if (c.goneBeforeWait) {
                for (const auto until = Clock::now() + milliseconds(2000);
                     !gone(child) && Clock::now() < until;)
                    usleep(1000);
                ASSERT_TRUE(gone(child)) << "the kernel did not reap the child";
            } else {
                EXPECT_FALSE(gone(child)) << "the child ended before the wait";
            }
            EXPECT_TRUE(choice.software());
            EXPECT_EQ(
                choice.reason(),
                "Drawing into the window's pixels itself: the display's OpenGL driver ended the process "
                "that asked which it is.");
            EXPECT_TRUE(gone(child));
            EXPECT_FALSE(gone(helper)) << "the helper ended before the answer was taken";
            kill(helper, SIGKILL);
        }
    };
    askEach();
    SCOPED_TRACE("pidfd_open refused");
    withoutProcessDescriptors(askEach);
}

// Where the game's own drawing was chosen but the window's pixels cannot be had, as on a screen of 30 or 8
// bits: OpenGL draws instead, in a window made for it, or nothing can draw and the line says why. A driver
// that crashed in the child is never loaded into the game.
TEST_F(DrawingChoiceTest, WhereTheWindowsPixelsCannotBeHadOpenGlDrawsOrNothingCan) {
    struct Case {
        const char* what;
        const char* renderDriver;  // SDL_RENDER_DRIVER, or none
        DrawingChoice::Ask ask;
        const char* name;
        const char* noOpenGl;  // why OpenGL cannot draw either, when it is tried and cannot
        bool openGlTried;
        const char* line;  // the log's line
    };
    const Case cases[] = {
        {"OpenGL on the processor", nullptr, answers, "llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, true,
         "Drawing with OpenGL: the window's pixels cannot be had (Unknown window pixel format), and the "
         "display's OpenGL is llvmpipe (LLVM 15.0.6, 256 bits), which runs on the processor."},
        {"no OpenGL", nullptr, answers, "", "GLX is not supported", true,
         "Nothing can draw in this window: its pixels cannot be had (Unknown window pixel format), nor can "
         "OpenGL draw in it (GLX is not supported)."},
        {"a driver that crashed", nullptr, crashes, "", nullptr, false,
         "Nothing can draw in this window: its pixels cannot be had (Unknown window pixel format), and the "
         "display's OpenGL driver crashed (SIGSEGV) when asked which it is."},
        {"a driver that ended the process", nullptr, exits, "", nullptr, false,
         "Nothing can draw in this window: its pixels cannot be had (Unknown window pixel format), and the "
         "display's OpenGL driver ended the process that asked which it is (status 3)."},
        {"a driver that gave no answer", nullptr, hangs, "", nullptr, false,
         "Nothing can draw in this window: its pixels cannot be had (Unknown window pixel format), and the "
         "display's OpenGL gave no answer within 3 s."},
        {"the game's own drawing asked for", "software", nullptr, "", nullptr, false,
         "Nothing can draw in this window: its pixels cannot be had (Unknown window pixel format), and "
         "SDL_RENDER_DRIVER asks for the game's own drawing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.renderDriver) setenv("SDL_RENDER_DRIVER", c.renderDriver, 1);
        gName = c.name;
        gLateMs = 0;
        DrawingChoice choice(c.ask ? c.ask : answers);
        unsetenv("SDL_RENDER_DRIVER");
        if (c.ask) {
            ASSERT_GT(told().pid, 0);
        }
        EXPECT_TRUE(choice.software());
        EXPECT_EQ(choice.windowPixelsMissing("Unknown window pixel format"), c.openGlTried);
        if (c.openGlTried) {
            EXPECT_FALSE(choice.software());
            EXPECT_EQ(choice.windowFlags(), Uint32(SDL_WINDOW_OPENGL));
        }
        if (c.noOpenGl) choice.openGlMissing(c.noOpenGl);
        EXPECT_EQ(choice.reason(), c.line);
    }
}

// Where OpenGL was to draw but cannot (its window or renderer cannot be made), or SDL_RENDER_DRIVER asks for
// OpenGL and the display's driver is broken, the game draws into the window's pixels instead and says why.
// The display is asked about its OpenGL also when SDL_RENDER_DRIVER asks for it, so that a broken driver is
// never loaded into the game.
TEST_F(DrawingChoiceTest, WhereOpenGlCannotDrawTheWindowsPixelsAreDrawnInto) {
    struct Case {
        const char* what;
        const char* renderDriver;  // SDL_RENDER_DRIVER, or none
        DrawingChoice::Ask ask;
        const char* name;
        bool openGlTried;     // before the answer is known broken or OpenGL fails
        const char* failure;  // why OpenGL cannot draw, when it is tried and cannot
        const char* line;     // the log's line
    };
    const Case cases[] = {
        {"OpenGL on a graphics card that cannot draw in the window", nullptr, answers,
         "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, "Could not create GL context",
         "Drawing into the window's pixels itself: OpenGL cannot draw in the window (Could not create GL "
         "context), and the display's OpenGL is NVIDIA GeForce RTX 3060/PCIe/SSE2, on a graphics card."},
        {"OpenGL asked for where there is none", "opengl", answers, "", true, "GLX is not supported",
         "Drawing into the window's pixels itself: SDL_RENDER_DRIVER asks for opengl, which cannot draw in "
         "this window (GLX is not supported)."},
        {"a renderer that SDL does not have asked for where there is no OpenGL", "bogus", answers, "", true,
         "GLX is not supported",
         "Drawing into the window's pixels itself: SDL_RENDER_DRIVER asks for bogus, a renderer that SDL "
         "does "
         "not have, and OpenGL cannot draw in this window (GLX is not supported)."},
        {"OpenGL asked for, with a driver that crashes", "opengl", crashes, "", false, nullptr,
         "Drawing into the window's pixels itself: SDL_RENDER_DRIVER asks for opengl, but the display's "
         "OpenGL driver crashed (SIGSEGV) when asked which it is."},
        {"OpenGL ES asked for, with a driver that ends the process", "opengles2", exits, "", false, nullptr,
         "Drawing into the window's pixels itself: SDL_RENDER_DRIVER asks for opengles2, but the display's "
         "OpenGL driver ended the process that asked which it is (status 3)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.renderDriver) setenv("SDL_RENDER_DRIVER", c.renderDriver, 1);
        gName = c.name;
        gLateMs = 0;
        DrawingChoice choice(c.ask);
        unsetenv("SDL_RENDER_DRIVER");
        ASSERT_GT(told().pid, 0) << "the display was not asked";
        EXPECT_EQ(choice.software(), !c.openGlTried);
        if (c.failure) {
            EXPECT_TRUE(choice.openGlMissing(c.failure));
        }
        EXPECT_TRUE(choice.software());
        EXPECT_EQ(choice.windowFlags(), 0u);
        EXPECT_TRUE(choice.canDraw());
        EXPECT_EQ(choice.reason(), c.line);
    }
}

// The game's part, in a process of its own: it asks a driver that hangs, with SDL's signal handlers in
// place as the game has them (Ctrl+C and SIGTERM become a quit) and a handler of some other signal that
// does not restart what it interrupts. It tells its own id, and when it begins to wait, and exits with
// what it chose.
enum Chose { kOpenGl = 10, kSoftware, kQuit };
[[noreturn]] void playTheGame() {
    struct sigaction other = {};
    other.sa_handler = [](int) {};
    sigaction(SIGUSR1, &other, nullptr);
    // SDL takes over these only from their default, which a game started from a terminal has.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    DrawingChoice choice(hangs);
    if (SDL_Init(SDL_INIT_EVENTS) != 0) _exit(2);
    tellPid(Clock::now().time_since_epoch().count());
    const bool software = choice.software();
    _exit(SDL_QuitRequested() ? kQuit : software ? kSoftware : kOpenGl);
}

TEST_F(DrawingChoiceTest, AHangingDriverCostsTheLimitAtMostAndNeverOutlivesTheGame) {
    struct Case {
        const char* what;
        int signal;
        int times;    // sent this many times, 200 ms apart
        int chose;    // the game's exit code; 0 when it is killed
        bool atOnce;  // ends right after the signal, rather than at the limit
    };
    const Case cases[] = {
        {"Ctrl+C", SIGINT, 1, kQuit, true},
        {"SIGTERM", SIGTERM, 1, kQuit, true},
        {"another signal, now and then", SIGUSR1, 3, kSoftware, false},
        {"killed outright", SIGKILL, 1, 0, true},
    };
    // Orphans come to this process, which can then tell when the child of a killed game dies.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct Orphans {
        ~Orphans() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } orphans;
    const milliseconds limit(DrawingChoice::kAnswerWaitMs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t game = fork();
        ASSERT_GE(game, 0);
        if (game == 0) playTheGame();
        Told child = told(), waiting = told();
        if (child.pid == game) std::swap(child, waiting);
        if (waiting.pid != game || child.pid <= 0) {
            kill(game, SIGKILL);
            waitpid(game, nullptr, 0);
            FAIL() << "the game or its child did not start";
        }

        const auto start = Clock::now();
        int status = 0;
        bool ended = false;
        for (int sent = 0; !ended && Clock::now() < start + 2 * limit;) {
            if (sent < c.times && Clock::now() >= start + sent * milliseconds(200)) {
                kill(game, c.signal);
                ++sent;
            }
            ended = waitpid(game, &status, WNOHANG) == game;
            if (!ended) usleep(2000);
        }
        const auto end = Clock::now();
        if (!ended) {
            ADD_FAILURE() << "the game still waits after twice the limit";
            kill(game, SIGKILL);
            waitpid(game, nullptr, 0);
        } else if (c.signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.chose) << "status " << status;
        }
        // Quick to end after the signal; or the whole limit, from when the game itself began to wait.
        if (ended && c.atOnce) {
            EXPECT_LT(end - start, limit / 2);
        } else if (ended) {
            EXPECT_GE(end - Clock::time_point(Clock::duration(waiting.waitingSince)), limit);
        }

        // A game that ended by itself reaped its child; a killed one's child dies with it.
        if (c.signal == SIGKILL) {
            bool died = false;
            for (auto until = Clock::now() + milliseconds(2000); !died && Clock::now() < until; usleep(2000))
                died = waitpid(child.pid, nullptr, WNOHANG) == child.pid;
            EXPECT_TRUE(died) << "the child of the killed game still runs";
        } else {
            EXPECT_TRUE(gone(child.pid)) << "the child is still there after the game ended";
        }
        if (!gone(child.pid)) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }
    }
}

}  // namespace
