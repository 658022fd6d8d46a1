#pragma once

#include <string>

#include "node.hpp"
#include "texture.hpp"

namespace eng {

// A node that shows one picture. Its content size is the picture's size, so its bounding box is the
// picture's rectangle at the sprite's position and scale. Anchor defaults to the centre.
// A missing picture is logged once by name; the sprite then shows nothing and has size 0 x 0.
class Sprite : public Node {
  public:
    static RefPtr<Sprite> create(const std::string& fileName);
    static RefPtr<Sprite> create();  // no picture yet
    explicit Sprite(RefPtr<Texture> texture);

    // Shows another picture and takes its size.
    void setTexture(const std::string& fileName);
    void setTexture(RefPtr<Texture> texture);
    Texture* texture() const { return texture_.get(); }
    bool isFlippedX() const { return flipX_; }
    void setFlippedX(bool f) { flipX_ = f; }
    Color4B color() const { return color_; }
    void setColor(Color4B c) { color_ = c; }

    void draw(Renderer& renderer, const Affine& world) override;

  private:
    RefPtr<Texture> texture_;
    bool flipX_ = false;
    Color4B color_;
};

}  // namespace eng
