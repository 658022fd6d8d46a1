#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>

#include "base/log.hpp"  // log()

namespace eng {

// Shows a message box through the host (drawn in the window on the desktop).
void messageBox(const std::string& text, const std::string& title);
// Takes back a message given so, where it is still open: it no longer holds.
void withdrawMessageBox(const std::string& text, const std::string& title);

// The folder the game may write to (on the desktop $XDG_DATA_HOME/quenderfall/), with a trailing slash.
std::string writablePath();
void setWritablePath(const std::string& path);

// The folder the host reads asset files from (with a trailing slash), and where one asset file lies.
void setAssetFolder(const std::string& folder);
std::string assetPath(const std::string& fileName);

// The game's random source: the system's arc4random, unless a test has set a seeded one.
uint32_t random();
void setRandomSource(std::function<uint32_t()> source);  // empty restores arc4random

}  // namespace eng
