/*
 * Formats a message into a fixed buffer, cutting it at 2047 characters, and adds a newline if it
 * lacks one.
 */
#include "log.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace eng {

void log(const char* format, ...) {
    char line[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    size_t n = strlen(line);
    std::fprintf(stderr, (n && line[n - 1] == '\n') ? "%s" : "%s\n", line);
}

}  // namespace eng
