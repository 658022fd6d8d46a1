#pragma once

#include <cstdio>
#include <string>

#include "battle/zombie_kinds.hpp"
#include "engine/animation.hpp"

// Picture names with numbers filled in ("H_%d_G_%d.png" with the hero and the gun).
template <class... Args>
std::string pictureName(const char* format, Args... args) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// A frame animation of numbered files, built afresh at every call.
inline eng::RefPtr<eng::Animation> animationOf(const Frames& frames) {
    return eng::Animation::createNumbered(frames.prefix, frames.first, frames.last, frames.suffix,
                                          frames.delay);
}
