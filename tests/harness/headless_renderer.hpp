#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/renderer.hpp"

// A renderer without a window, for tests. Pictures get their real sizes, read from the headers of the
// asset files (PNG and JPEG); text gets an estimated size (about half the point size per character).
// Each frame's drawing is recorded, so a test can see what would have been drawn.
class HeadlessRenderer : public eng::Renderer {
  public:
    struct DrawCall {
        unsigned image = 0;
        std::string name;  // the picture's file name; "" for plain colour and text
        std::vector<Vertex> vertices;
    };

    HeadlessRenderer(std::filesystem::path assetFolder, eng::Size window);

    void setWindowSize(eng::Size size) { window_ = size; }
    // A picture that exists for this renderer only, so engine tests need no art.
    void addPicture(const std::string& fileName, eng::Size size) { extra_[fileName] = size; }
    eng::Size windowSize() const override { return window_; }
    std::optional<Image> loadImage(const std::string& fileName) override;
    std::optional<Image> renderText(const std::string& fontFile, float size,
                                    const std::string& text) override;
    void releaseImage(unsigned id) override;
    void beginFrame() override;
    void drawTriangles(unsigned image, const Vertex* vertices, int count) override;
    void endFrame() override {}

    // What the last frame drew, in order.
    const std::vector<DrawCall>& drawCalls() const { return calls_; }
    // Pictures loaded and not yet released.
    size_t liveImages() const { return names_.size(); }
    int loads(const std::string& fileName) const;
    // The pictures and fonts that were asked for and are not among the assets.
    const std::set<std::string>& missingAssets() const { return missing_; }

    // Reads a PNG or JPEG file's size from its header; nothing for anything else.
    static std::optional<eng::Size> pictureSize(const std::filesystem::path& file);

  private:
    std::filesystem::path assets_;
    eng::Size window_;
    unsigned nextId_ = 1;
    std::map<unsigned, std::string> names_;
    std::map<std::string, int> loads_;
    std::map<std::string, eng::Size> extra_;
    std::vector<DrawCall> calls_;
    std::set<std::string> missing_;
};
