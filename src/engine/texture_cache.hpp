#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "texture.hpp"

namespace eng {

// One texture per picture file. Emptying the cache drops only its own references: pictures that a sprite
// still shows stay alive and are shared again when asked for. Rendered lines of text are kept here too,
// one per text, font and size.
class TextureCache {
  public:
    // The texture for a file; null (logged once per name) when the file is missing or damaged.
    RefPtr<Texture> get(const std::string& fileName);
    // A line of text in an asset font; null (logged once per font) when the font cannot be used.
    RefPtr<Texture> text(const std::string& fontFile, float size, const std::string& text);
    void removeUnusedTextures();
    void removeAllTextures();
    // Forgets every texture, in use or not: the renderer they came from is going away.
    void reset();
    size_t size() const { return textures_.size(); }

  private:
    friend class Texture;
    void forget(const Texture* texture);

    std::unordered_map<std::string, RefPtr<Texture>> textures_;
    std::unordered_map<std::string, RefPtr<Texture>> texts_;
    // Every picture still alive, held by the cache or not, so that a texture a sprite keeps is shared.
    std::unordered_map<std::string, Texture*> alive_;
    std::unordered_set<std::string> reportedMissing_;
};

}  // namespace eng
