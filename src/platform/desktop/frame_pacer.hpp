#pragma once

// When the next frame may start. A renderer with vsync waits in its present for the display, which paces
// the frames by itself; any other would draw as fast as it can and burn a core, so the frames are kept to
// the game's step rate instead. Not every renderer that says it has vsync waits (OpenGL may say so where
// there is no display to wait for, as on a virtual X server): as long as presents come sooner than the
// display's refresh, several in a row, the frames are paced, and a look without pacing every few seconds
// finds out whether vsync waits again. A renderer that waits is never paced as well, which would make
// frames miss the display's refresh.
class FramePacer {
  public:
    // `step`: the frame time kept when pacing, in seconds. `vsync`: whether the renderer says it has vsync.
    FramePacer(double step, bool vsync) : step_(step), vsync_(vsync), trusting_(vsync) {}

    // After a frame was presented at `now` (seconds, any steady clock): how long to wait before the next.
    // `refreshRate`: the display's, in frames a second, 0 when unknown.
    double afterPresent(double now, double refreshRate);
    // Whether frames are being paced now.
    bool pacing() const { return !trusting_; }

    // Presents in a row that come this much sooner than the refresh show that vsync does not wait.
    static constexpr int kQuickPresents = 8;
    static constexpr double kQuick = 0.8;  // of the refresh period
    // Paced frames between two looks at whether vsync waits.
    static constexpr int kPacedBetweenLooks = 300;

  private:
    double step_;
    bool vsync_;
    bool trusting_;            // leaving the pace to vsync
    double lastPresent_ = -1;  // while trusting: when the last frame was presented
    int quick_ = 0;
    double due_ = -1;  // while pacing: when the frame under way was due to start
    int paced_ = 0;
};
