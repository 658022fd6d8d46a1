#pragma once

// When the next frame may start. A renderer with vsync waits in its present for the display, which paces
// the frames by itself; any other would draw as fast as it can and burn a core, so the frames are kept to
// the game's step rate instead. Not every renderer that says it has vsync waits (OpenGL may say so where
// there is no display to wait for, as on a virtual X server): when presents come, on the average of
// several, sooner than the display's refresh, the frames are paced, and a look without pacing every few
// seconds finds out whether vsync waits again. A renderer that waits is never paced as well, which would
// make frames miss the display's refresh: the presents of a vsync that waits come one refresh apart on
// the average, however unevenly each is woken.
class FramePacer {
  public:
    // `step`: the frame time kept when pacing, in seconds. `vsync`: whether the renderer says it has vsync.
    FramePacer(double step, bool vsync) : step_(step), vsync_(vsync), trusting_(vsync) {}

    // After a frame was presented at `now` (seconds, any steady clock): how long to wait before the next.
    // `refreshRate`: the display's, in frames a second, 0 when unknown (then the step is taken for it).
    double afterPresent(double now, double refreshRate);
    // Whether frames are being paced now.
    bool pacing() const { return !trusting_; }

    // The presents whose mean interval is judged, after the first few after each start or look, while
    // the renderer's queue of frames may still be filling.
    static constexpr int kJudged = 8, kSkipped = 4;
    static constexpr double kQuick = 0.97;  // a mean interval below this much of the refresh period
    // Paced frames between two looks at whether vsync waits.
    static constexpr int kPacedBetweenLooks = 600;

  private:
    double step_;
    bool vsync_;
    bool trusting_;  // leaving the pace to vsync
    // While trusting: the times of the last kJudged + 1 presents, and how many there were since trusting.
    double presents_[kJudged + 1] = {};
    int seen_ = 0;
    double due_ = -1;  // while pacing: when the frame under way was due to start
    int paced_ = 0;
};
