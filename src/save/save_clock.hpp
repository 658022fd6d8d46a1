#pragma once

#include <chrono>

namespace eng {

// The clock that times the save's own work: its looks at the files, the emptying of its journal into the
// file, and the tries after a failed write. The steady clock as the game runs; a test gives one of its own
// that moves only when the test moves it, so that what a second of play brings comes exactly when the test
// says, however fast the machine runs.
class SaveClock {
  public:
    using Clock = std::chrono::steady_clock;

    virtual ~SaveClock() = default;
    virtual Clock::time_point now() const { return Clock::now(); }
    // False for a clock that a test moves: the save's thread then does what is due at each handing over of
    // the game's, rather than waiting for real time to pass.
    virtual bool real() const { return true; }
};

}  // namespace eng
