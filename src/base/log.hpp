#pragma once

namespace eng {

// The process's log: a printf-style line to standard error. It stands at the bottom of the include order, so
// that every part of the game, the save included, writes to the one log.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace eng
