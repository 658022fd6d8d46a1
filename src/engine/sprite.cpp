/*
 * Shows a texture as a quad the size of the node's content. Setting a texture also sets that size,
 * which `draw` later reads back and passes to `drawQuad` with the tint, opacity and flip.
 */
#include "sprite.hpp"

#include <algorithm>

#include "director.hpp"
#include "draw_quad.hpp"
#include "renderer.hpp"

namespace eng {

RefPtr<Sprite> Sprite::create(const std::string& fileName) {
    return make<Sprite>(Director::get().textureCache().get(fileName));
}

RefPtr<Sprite> Sprite::create() {
    return make<Sprite>(nullptr);
}

Sprite::Sprite(RefPtr<Texture> texture) {
    setAnchorPoint({0.5f, 0.5f});
    setTexture(std::move(texture));
}

void Sprite::setTexture(const std::string& fileName) {
    setTexture(Director::get().textureCache().get(fileName));
}

void Sprite::setTexture(RefPtr<Texture> texture) {
    texture_ = std::move(texture);
    setContentSize(texture_ ? texture_->size() : Size{});
}

void drawQuad(Renderer& renderer, unsigned image, const Affine& world, Rect area, Rect uv, Color4B color) {
    // Two triangles over `area` (node space); uv runs with v = 0 at the top of the picture.
    Vec2 bl = world.apply({area.minX(), area.minY()}), br = world.apply({area.maxX(), area.minY()});
    Vec2 tl = world.apply({area.minX(), area.maxY()}), tr = world.apply({area.maxX(), area.maxY()});
    // Both triangles share the bl-tr diagonal and run the same way round. Bottom corners take
    // uv.maxY() because v grows downwards.
    Renderer::Vertex v[6] = {
        {bl, {uv.minX(), uv.maxY()}, color}, {br, {uv.maxX(), uv.maxY()}, color},
        {tr, {uv.maxX(), uv.minY()}, color}, {bl, {uv.minX(), uv.maxY()}, color},
        {tr, {uv.maxX(), uv.minY()}, color}, {tl, {uv.minX(), uv.minY()}, color},
    };
    renderer.drawTriangles(image, v, 6);
}

void Sprite::draw(Renderer& renderer, const Affine& world) {
    // Picture 0 means plain colour to the renderer, so it must not reach `drawTriangles` from
    // here.
    if (!texture_ || texture_->id() == 0) return;
    Size size = contentSize();
    Rect uv{{0, 0}, {1, 1}};
    // Starting at u = 1 with width -1 puts u = 0 at the right edge, mirroring the picture without
    // moving the quad.
    if (flipX_) uv = {{1, uv.minY()}, {-1, uv.size.height}};
    Color4B c = color_;
    // Unclamped, an opacity of 300 would wrap to 44.
    c.a = (unsigned char)std::clamp(opacity(), 0, 255);
    drawQuad(renderer, texture_->id(), world, {{0, 0}, size}, uv, c);
}

}  // namespace eng
