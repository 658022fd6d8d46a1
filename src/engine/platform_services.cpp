/*
 * Connects the game to its surroundings: message boxes go to the Director's host, while the
 * folders and the random source are settings that can be replaced. These settings live in
 * function-local statics, built on first use, so they work even when called during static
 * initialisation.
 */
#include "platform_services.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "director.hpp"

namespace eng {

namespace {
std::string& writableFolder() {
    static std::string folder;
    return folder;
}
std::function<uint32_t()>& randomSource() {
    static std::function<uint32_t()> source;
    return source;
}
}  // namespace

void messageBox(const std::string& text, const std::string& title) {
    // Without a host the message goes to the log instead. The host takes the title first, the
    // reverse of this function.
    if (HostServices* host = Director::get().host())
        host->showMessageBox(title, text);
    else
        log("%s: %s", title.c_str(), text.c_str());
}

void withdrawMessageBox(const std::string& text, const std::string& title) {
    if (HostServices* host = Director::get().host()) host->withdrawMessageBox(title, text);
}

std::string writablePath() {
    std::string& folder = writableFolder();
    // The result is kept, so later changes to the environment have no effect. With HOME as
    // /home/me and no XDG_DATA_HOME, it lies under /home/me/.local/share/.
    if (folder.empty()) {
        // The desktop default, for when no host has set one.
        const char* data = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (data && *data)
            folder = std::string(data) + "/quenderfall/";
        else
            folder = std::string(home ? home : ".") + "/.local/share/quenderfall/";
    }
    return folder;
}

void setWritablePath(const std::string& path) {
    // The empty check must come before back(), which needs a character. An empty path makes
    // writablePath work out the default again.
    writableFolder() = path.empty() || path.back() == '/' ? path : path + '/';
}

namespace {
std::string& assetFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

void setAssetFolder(const std::string& folder) {
    assetFolder() = folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

std::string assetPath(const std::string& fileName) {
    return assetFolder() + fileName;
}

uint32_t random() {
    auto& source = randomSource();
    return source ? source() : arc4random();
}

void setRandomSource(std::function<uint32_t()> source) {
    randomSource() = std::move(source);
}

}  // namespace eng
