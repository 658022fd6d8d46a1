#pragma once

#include <algorithm>
#include <vector>

#include "engine/sprite.hpp"

// A list of live sprites (the zombies of one kind, the bullets of one gun barrel, the balls in flight).
// It keeps every sprite alive while it is listed.
//
// forEach walks the sprites that were listed when the walk began, in list order, each at most once, and
// skips those erased during the walk; erasing never makes it skip or repeat another.
class SpriteList {
  public:
    void add(eng::RefPtr<eng::Sprite> sprite) { items_.push_back(std::move(sprite)); }
    bool contains(const eng::Sprite* sprite) const {
        return std::any_of(items_.begin(), items_.end(), [&](const auto& s) { return s.get() == sprite; });
    }
    void erase(const eng::Sprite* sprite) {
        auto it =
            std::find_if(items_.begin(), items_.end(), [&](const auto& s) { return s.get() == sprite; });
        if (it != items_.end()) items_.erase(it);
    }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }
    void clear() { items_.clear(); }
    const std::vector<eng::RefPtr<eng::Sprite>>& items() const { return items_; }

    template <class F>
    void forEach(F&& visit) const {
        const std::vector<eng::RefPtr<eng::Sprite>> walk = items_;
        for (const auto& sprite : walk) {
            if (contains(sprite.get())) visit(sprite.get());
        }
    }

  private:
    std::vector<eng::RefPtr<eng::Sprite>> items_;
};
