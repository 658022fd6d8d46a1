/*
 * Sizes layers and scenes to the window as the director reports it when they are built, and draws
 * the one-colour layer as a plain quad.
 */
#include "layer.hpp"

#include <algorithm>

#include "director.hpp"
#include "draw_quad.hpp"

namespace eng {

Layer::Layer() {
    setContentSize(Director::get().winSize());
}

bool Layer::init() {
    setContentSize(Director::get().winSize());
    return true;
}

RefPtr<ColorLayer> ColorLayer::create(Color4B color) {
    RefPtr<ColorLayer> layer = make<ColorLayer>();
    layer->color = color;
    return layer;
}

void ColorLayer::draw(Renderer& renderer, const Affine& world) {
    Color4B c = color;
    // The layer's opacity scales the colour's alpha: 128 at opacity 128 gives 64, rounded down.
    c.a = (unsigned char)(int(color.a) * std::clamp(opacity(), 0, 255) / 255);
    if (c.a == 0) return;
    drawQuad(renderer, 0, world, {{0, 0}, contentSize()}, {{0, 0}, {1, 1}}, c);
}

RefPtr<Scene> Scene::create() {
    return make<Scene>();
}

Scene::Scene() {
    setContentSize(Director::get().winSize());
}

}  // namespace eng
