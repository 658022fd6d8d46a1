#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/geometry.hpp"
#include "harness/harness.hpp"

namespace eng {
class Sprite;
class Node;
}  // namespace eng

// What a player sees on the screen: the pictures that are shown, where they are and how large, in the
// 1024 x 768 design space (origin at the bottom left). It is read from the running scene graph, the way the
// screen is drawn, and knows nothing of the game's variables.
struct Seen {
    std::string picture;
    eng::Rect box;  // design space
    const eng::Sprite* sprite = nullptr;
    bool flipped = false;  // drawn mirrored: a hero or zombie that faces the other way

    eng::Vec2 centre() const { return {box.midX(), box.midY()}; }
};

class ScreenView {
  public:
    explicit ScreenView(const Harness& h);

    // Everything shown now, front to back order not kept.
    const std::vector<Seen>& all() const { return seen_; }
    std::vector<Seen> named(const std::string& picture) const;
    std::optional<Seen> first(const std::string& picture) const;
    bool shows(const std::string& picture) const { return first(picture).has_value(); }
    std::vector<Seen> where(const std::function<bool(const std::string&)>& test) const;
    // The text of the labels shown, with where they stand.
    struct Text {
        std::string text;
        eng::Vec2 centre;
    };
    const std::vector<Text>& texts() const { return texts_; }
    // The bars shown: their picture, centre and fill (0 to 100).
    struct Bar {
        std::string picture;
        eng::Vec2 centre;
        float fill;
    };
    const std::vector<Bar>& bars() const { return bars_; }
    // The fill of the first bar with the picture given.
    std::optional<float> barFill(const std::string& picture) const;

  private:
    void collect(const eng::Node* node);

    const Harness& h_;
    std::vector<Seen> seen_;
    std::vector<Text> texts_;
    std::vector<Bar> bars_;
};
