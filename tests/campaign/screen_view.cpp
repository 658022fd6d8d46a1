/*
 * Walks the scene graph once, in the constructor, and copies what is visible into lists of
 * pictures, labels and bars, which the queries then search. A view is therefore a snapshot: once
 * the game has stepped, a new one is needed to see the change. Without a scene the lists stay
 * empty and nothing is found.
 */
#include "campaign/screen_view.hpp"

#include "engine/label.hpp"
#include "engine/progress_bar.hpp"
#include "engine/sprite.hpp"

ScreenView::ScreenView(const Harness& h) : h_(h) {
    if (h.scene()) collect(h.scene());
}

void ScreenView::collect(const eng::Node* node) {
    // A hidden node hides its whole subtree, so its children are not visited. A sprite at opacity
    // 0 is only left out itself; its children are still walked.
    if (!node->isVisible()) return;
    if (auto* bar = dynamic_cast<const eng::ProgressBar*>(node)) {
        if (bar->sprite() && bar->sprite()->texture()) {
            eng::Rect box = h_.worldBox(node);
            bars_.push_back(
                {bar->sprite()->texture()->name(), h_.toDesign({box.midX(), box.midY()}), bar->percentage()});
        }
    }
    if (auto* label = dynamic_cast<const eng::Label*>(node)) {
        eng::Rect box = h_.worldBox(node);
        texts_.push_back({label->string(), h_.toDesign({box.midX(), box.midY()})});
    } else if (auto* sprite = dynamic_cast<const eng::Sprite*>(node)) {
        if (sprite->texture() && sprite->opacity() > 0) {
            eng::Rect window = h_.worldBox(sprite);
            eng::Vec2 low = h_.toDesign(window.origin);
            // Both corners are converted, so that the size comes out in design units as well.
            eng::Vec2 high = h_.toDesign({window.maxX(), window.maxY()});
            seen_.push_back({sprite->texture()->name(),
                             {low, {high.x - low.x, high.y - low.y}},
                             sprite,
                             sprite->isFlippedX()});
        }
    }
    for (const auto& child : node->children()) collect(child.get());
}

std::vector<Seen> ScreenView::named(const std::string& picture) const {
    return where([&](const std::string& name) { return name == picture; });
}

// The first in the order of the walk, where a parent comes before its children; not the nearest or
// the topmost.
std::optional<Seen> ScreenView::first(const std::string& picture) const {
    for (const Seen& s : seen_)
        if (s.picture == picture) return s;
    return std::nullopt;
}

std::vector<Seen> ScreenView::where(const std::function<bool(const std::string&)>& test) const {
    std::vector<Seen> out;
    for (const Seen& s : seen_)
        if (test(s.picture)) out.push_back(s);
    return out;
}

std::optional<float> ScreenView::barFill(const std::string& picture) const {
    for (const Bar& bar : bars_)
        if (bar.picture == picture) return bar.fill;
    return std::nullopt;
}
