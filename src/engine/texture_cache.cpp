/*
 * Loads pictures and rendered text on demand and hands out shared textures. A picture request
 * tries the cached references, then the pictures still alive elsewhere, and only then the
 * renderer. A dying picture reports back through forget(), which drops its entry in alive_ so that
 * a later request cannot pick up a stale pointer.
 */
#include "texture_cache.hpp"

#include "director.hpp"
#include "platform_services.hpp"

namespace eng {

RefPtr<Texture> TextureCache::get(const std::string& fileName) {
    if (auto it = textures_.find(fileName); it != textures_.end()) return it->second;
    if (auto it = alive_.find(fileName); it != alive_.end()) {
        RefPtr<Texture> texture(it->second);
        textures_.emplace(fileName, texture);
        return texture;
    }
    Renderer* renderer = Director::get().renderer();
    auto image = renderer && !fileName.empty() ? renderer->loadImage(fileName) : std::nullopt;
    if (!image) {
        if (reportedMissing_.insert(fileName).second) log("Missing or damaged picture: %s", fileName.c_str());
        return nullptr;
    }
    RefPtr<Texture> texture = make<Texture>(image->id, image->size, fileName);
    textures_.emplace(fileName, texture);
    alive_.emplace(fileName, texture.get());
    return texture;
}

RefPtr<Texture> TextureCache::text(const std::string& fontFile, float size, const std::string& text) {
    std::string key = fontFile + '\x1f' + std::to_string(size) + '\x1f' + text;
    if (auto it = texts_.find(key); it != texts_.end()) return it->second;
    Renderer* renderer = Director::get().renderer();
    auto image = renderer ? renderer->renderText(fontFile, size, text) : std::nullopt;
    if (!image) {
        if (!text.empty() && reportedMissing_.insert(fontFile).second)
            log("Missing or damaged font: %s", fontFile.c_str());
        return nullptr;
    }
    // Text textures carry no file name, so they are never mistaken for a picture.
    RefPtr<Texture> texture = make<Texture>(image->id, image->size, std::string());
    texts_.emplace(std::move(key), texture);
    return texture;
}

void TextureCache::removeUnusedTextures() {
    // A count of 1 means the cache holds the only reference, so nothing else uses the texture.
    std::erase_if(textures_, [](const auto& entry) { return entry.second->referenceCount() == 1; });
    std::erase_if(texts_, [](const auto& entry) { return entry.second->referenceCount() == 1; });
}

void TextureCache::removeAllTextures() {
    // Moved out first: releasing a texture calls back into forget().
    auto pictures = std::move(textures_);
    auto texts = std::move(texts_);
    // Moved-from maps have unspecified contents, so both are emptied explicitly.
    textures_.clear();
    texts_.clear();
}

void TextureCache::reset() {
    removeAllTextures();
    alive_.clear();
    reportedMissing_.clear();
}

void TextureCache::forget(const Texture* texture) {
    if (texture->name().empty()) return;
    auto it = alive_.find(texture->name());
    // After reset(), an old texture still held by a sprite and a newly loaded one can share a
    // name; comparing pointers keeps the old one's end from erasing the new entry.
    if (it != alive_.end() && it->second == texture) alive_.erase(it);
}

}  // namespace eng
