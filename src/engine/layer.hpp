#pragma once

#include "node.hpp"

namespace eng {

// A full-window node that screens derive from. Its content size is the window size.
class Layer : public Node {
  public:
    Layer();
    // Engine-side set-up; screens call it first from their own init and fail when it fails.
    virtual bool init();
};

// A layer filled with one colour, such as a popup's translucent backdrop.
class ColorLayer : public Layer {
  public:
    static RefPtr<ColorLayer> create(Color4B color);
    void draw(Renderer& renderer, const Affine& world) override;
    Color4B color;
};

// The root of what is shown. The director runs one scene at a time.
class Scene : public Node {
  public:
    static RefPtr<Scene> create();
    Scene();
};

}  // namespace eng
