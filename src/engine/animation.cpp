/*
 * Builds an animation from picture files, fetching each through the director's texture cache; the
 * numbered form only makes the file names and passes them on.
 */
#include "animation.hpp"

#include "director.hpp"

namespace eng {

RefPtr<Animation> Animation::create(const std::vector<std::string>& frameFiles, float delayPerFrame,
                                    int loops) {
    RefPtr<Animation> animation = make<Animation>();
    auto& cache = Director::get().textureCache();
    for (auto& file : frameFiles) animation->frames_.push_back(cache.get(file));
    animation->delay_ = delayPerFrame;
    animation->loops_ = loops;
    return animation;
}

RefPtr<Animation> Animation::createNumbered(const std::string& prefix, int first, int last,
                                            const std::string& suffix, float delayPerFrame, int loops) {
    std::vector<std::string> files;
    // Both ends count: 1 to 3 gives three names, and a last below first gives none. Numbers are
    // not zero-padded.
    for (int i = first; i <= last; ++i) files.push_back(prefix + std::to_string(i) + suffix);
    return create(files, delayPerFrame, loops);
}

}  // namespace eng
