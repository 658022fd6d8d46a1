#include "frame_pacer.hpp"

#include <algorithm>

double FramePacer::afterPresent(double now, double refreshRate) {
    if (trusting_) {
        const double period = refreshRate > 0 ? 1 / refreshRate : step_;
        const bool quick = lastPresent_ >= 0 && now - lastPresent_ < kQuick * period;
        quick_ = quick ? quick_ + 1 : 0;
        lastPresent_ = now;
        if (quick_ < kQuickPresents) return 0;
        trusting_ = false;
        quick_ = 0;
        paced_ = 0;
        due_ = now - step_;
    }
    // The next frame is due one step after this one was; one that is late starts at once, and the pace
    // goes on from there rather than catching up.
    const double next = std::max(due_ + step_, now);
    due_ = next;
    if (vsync_ && ++paced_ >= kPacedBetweenLooks) {
        trusting_ = true;
        lastPresent_ = -1;
    }
    return next - now;
}
