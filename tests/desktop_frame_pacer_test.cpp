// The desktop host's frame pacing, on made-up present times: a renderer without vsync, or one that says
// it has vsync but returns at once, is kept to the step rate and never spins; a vsync that really waits is
// never paced on top, so no frame misses the display's refresh; and which of the two a renderer is, is
// found again when it changes. And the names of OpenGL renderers that run on the processor.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/desktop/drawing_choice.hpp"
#include "platform/desktop/frame_pacer.hpp"

namespace {

constexpr double kStep = 1.0 / 60;

// Runs frames that each take `work` seconds to draw; with `waitsForRefresh`, each present then waits for
// the next refresh of a display at `displayRate`, of which the pacer is told `reportedRate`.
struct Frames {
    std::vector<double> presents;
    int waits = 0;  // frames after which the pacer waited
};
Frames run(FramePacer& pacer, int frames, double work, bool waitsForRefresh, double displayRate,
           double reportedRate, double start = 0) {
    Frames r;
    double now = start;
    const double period = 1 / displayRate;
    for (int i = 0; i < frames; ++i) {
        now += work;
        if (waitsForRefresh) now = std::ceil(now / period - 1e-9) * period;
        r.presents.push_back(now);
        const double wait = pacer.afterPresent(now, reportedRate);
        EXPECT_GE(wait, 0);
        if (wait > 0) ++r.waits;
        now += wait;
    }
    return r;
}

// Frames a second over the last `frames` presents.
double rate(const Frames& r, int frames) {
    const size_t n = r.presents.size();
    return double(frames) / (r.presents[n - 1] - r.presents[n - 1 - size_t(frames)]);
}

// The largest gap between two presents after the first `skip`.
double longestGap(const Frames& r, size_t skip) {
    double longest = 0;
    for (size_t i = skip + 1; i < r.presents.size(); ++i)
        longest = std::max(longest, r.presents[i] - r.presents[i - 1]);
    return longest;
}

TEST(FramePacer, KeepsToTheStepRateUnlessVsyncReallyWaits) {
    struct Case {
        const char* what;
        bool saysVsync, waits;
        double refreshRate, work;
        double fps;  // frames a second it settles at
    };
    const Case cases[] = {
        {"no vsync, quick frames", false, false, 60, 0.002, 60},
        {"no vsync, on a 144 Hz display", false, false, 144, 0.002, 60},
        {"vsync said but not there (software)", true, false, 60, 0.002, 60},
        {"vsync said but not there, refresh unknown", true, false, 0, 0.003, 60},
        {"real vsync at 60 Hz", true, true, 60, 0.004, 60},
        {"real vsync at 144 Hz", true, true, 144, 0.002, 144},
        {"real vsync at 60 Hz, frames taking most of it", true, true, 60, 0.015, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(kStep, c.saysVsync);
        const Frames r =
            run(pacer, 1200, c.work, c.waits, c.refreshRate > 0 ? c.refreshRate : 60, c.refreshRate);
        // Within 3 %: the few quick frames of each look at whether vsync waits again.
        EXPECT_NEAR(rate(r, 600), c.fps, 0.03 * c.fps);
        if (c.waits) {
            // Never paced on top of the display: no frame waits, none misses a refresh.
            EXPECT_EQ(r.waits, 0);
            EXPECT_LT(longestGap(r, 0), 1.5 / c.refreshRate);
            EXPECT_FALSE(pacer.pacing());
        } else {
            EXPECT_TRUE(pacer.pacing());
            // Not a core's worth of frames even before it found out (the few quick looks aside).
            EXPECT_GT(r.waits, 1100);
        }
    }
}

TEST(FramePacer, FindsOutWhenVsyncStartsOrStopsWaiting) {
    FramePacer pacer(kStep, true);
    // Waiting at first (a display), then not (say the window went to a display without it), then again.
    Frames first = run(pacer, 600, 0.003, true, 60, 60);
    EXPECT_FALSE(pacer.pacing());
    Frames second =
        run(pacer, FramePacer::kPacedBetweenLooks - 100, 0.003, false, 60, 60, first.presents.back());
    EXPECT_TRUE(pacer.pacing());
    EXPECT_NEAR(rate(second, 300), 60, 0.5);
    Frames third =
        run(pacer, 2 * FramePacer::kPacedBetweenLooks, 0.003, true, 60, 60, second.presents.back());
    EXPECT_FALSE(pacer.pacing());
    // Once vsync is seen to wait again, no frame is paced on top of it.
    const Frames fourth = run(pacer, 300, 0.003, true, 60, 60, third.presents.back());
    EXPECT_EQ(fourth.waits, 0);
    EXPECT_NEAR(rate(fourth, 299), 60, 0.5);
}

TEST(DrawingChoice, KnowsTheOpenGlRenderersThatRunOnTheProcessor) {
    struct Case {
        const char* name;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"SWR (LLVM 12.0.0, 256 bits)", true},
        {"GDI Generic", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"D3D12 (NVIDIA GeForce RTX 3060)", false},
        {"Apple Software Renderer", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"virgl (Intel(R) Iris(R) Xe Graphics)", false},
        {"SWRX hypothetical card", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isSoftwareRasteriser(c.name), c.software) << c.name;
}

}  // namespace
