#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "texture.hpp"

namespace eng {

// One texture per picture file. Emptying the cache drops only its own references: pictures that a sprite
// still shows stay alive and are shared again when asked for.
class TextureCache {
public:
    // The texture for a file; null (logged once per name) when the file is missing or damaged.
    RefPtr<Texture> get(const std::string& fileName);
    void removeUnusedTextures();
    void removeAllTextures();
    size_t size() const { return textures_.size(); }

private:
    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    std::unordered_set<std::string> reportedMissing_;
};

}  // namespace eng
