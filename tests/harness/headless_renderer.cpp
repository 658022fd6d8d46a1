/*
 * Stands in for a real renderer by handing out image ids and recording triangles instead of
 * drawing them. Loading takes a size from the pictures a test registered, or else from the asset's
 * header, and files the new id under its name. Drawing looks that name up, so a recorded call
 * tells which picture it used. The recorded calls last until the next frame begins.
 */
#include "headless_renderer.hpp"

#include <cmath>
#include <fstream>
#include <iterator>

HeadlessRenderer::HeadlessRenderer(std::filesystem::path assetFolder, eng::Size window)
    : assets_(std::move(assetFolder)), window_(window) {}

namespace {

unsigned bigEndian(const unsigned char* p, int bytes) {
    unsigned v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

std::optional<eng::Size> HeadlessRenderer::pictureSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Eight signature bytes, a four-byte chunk length and "IHDR" come first, so the width lies at
    // 16 and the height at 20, which takes 24 bytes in all.
    if (data.size() >= 24 && std::equal(png, png + 8, data.begin()) &&
        std::equal(data.begin() + 12, data.begin() + 16, "IHDR"))
        return eng::Size{float(bigEndian(&data[16], 4)), float(bigEndian(&data[20], 4))};
    if (data.size() >= 4 && data[0] == 0xff && data[1] == 0xd8) {
        // Walk the JPEG segments up to a start-of-frame marker, which holds height and width.
        size_t i = 2;
        // The size fields end at i + 8, so this bound covers every read in the loop.
        while (i + 9 < data.size()) {
            if (data[i] != 0xff) return std::nullopt;
            unsigned char marker = data[i + 1];
            // Extra 0xff bytes may pad the space before a marker, so step over one at a time.
            if (marker == 0xff) {
                ++i;
                continue;
            }
            unsigned length = bigEndian(&data[i + 2], 2);
            // 0xc4, 0xc8 and 0xcc fall within the range but mark tables or a reserved extension,
            // not a frame.
            bool startOfFrame =
                marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
            if (startOfFrame)
                return eng::Size{float(bigEndian(&data[i + 7], 2)), float(bigEndian(&data[i + 5], 2))};
            // The length counts its own two bytes but not the marker's: a segment at 2 with length
            // 16 leads to 20.
            i += 2 + length;
        }
    }
    return std::nullopt;
}

std::optional<eng::Renderer::Image> HeadlessRenderer::loadImage(const std::string& fileName) {
    auto extra = extra_.find(fileName);
    auto size = extra != extra_.end() ? std::optional(extra->second) : pictureSize(assets_ / fileName);
    if (!size) {
        missing_.insert(fileName);
        return std::nullopt;
    }
    unsigned id = nextId_++;
    names_[id] = fileName;
    ++loads_[fileName];
    return Image{id, *size};
}

std::optional<eng::Renderer::Image> HeadlessRenderer::renderText(const std::string& fontFile, float size,
                                                                 const std::string& text) {
    if (!std::filesystem::exists(assets_ / fontFile)) {
        missing_.insert(fontFile);
        return std::nullopt;
    }
    size_t characters = 0;
    for (unsigned char c : text) characters += (c & 0xc0) != 0x80;  // count UTF-8 characters, not bytes
    unsigned id = nextId_++;
    // Text is filed under an empty name, so it counts as a live image until it is released.
    names_[id] = "";
    // At size 20, "café" is five bytes but four characters, which gives 40 by 25.
    return Image{id, {std::ceil(0.5f * size * float(characters)), std::ceil(1.25f * size)}};
}

void HeadlessRenderer::releaseImage(unsigned id) {
    names_.erase(id);
}

void HeadlessRenderer::beginFrame() {
    calls_.clear();
}

void HeadlessRenderer::drawTriangles(unsigned image, const Vertex* vertices, int count) {
    auto it = names_.find(image);
    calls_.push_back({image, it == names_.end() ? std::string() : it->second, {vertices, vertices + count}});
}

int HeadlessRenderer::loads(const std::string& fileName) const {
    auto it = loads_.find(fileName);
    return it == loads_.end() ? 0 : it->second;
}
