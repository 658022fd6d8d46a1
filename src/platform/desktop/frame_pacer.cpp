#include "frame_pacer.hpp"

#include <algorithm>

double FramePacer::afterPresent(double now, double refreshRate) {
    if (trusting_) {
        const double period = refreshRate > 0 ? 1 / refreshRate : step_;
        constexpr int kKept = kJudged + 1;
        presents_[seen_ % kKept] = now;
        ++seen_;
        if (seen_ <= kSkipped + kJudged) return 0;
        const double mean = (now - presents_[(seen_ - kKept) % kKept]) / kJudged;
        if (mean >= kQuick * period) return 0;
        trusting_ = false;
        paced_ = 0;
        due_ = now - step_;
    }
    // The next frame is due one step after this one was; one that is late starts at once, and the pace
    // goes on from there rather than catching up.
    const double next = std::max(due_ + step_, now);
    due_ = next;
    if (vsync_ && ++paced_ >= kPacedBetweenLooks) {
        trusting_ = true;
        seen_ = 0;
    }
    return next - now;
}
