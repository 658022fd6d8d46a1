/*
 * Draws part of a sprite's picture as one quad. The sprite is not a child and is never visited; it
 * only lends its texture, size and colour, while the opacity comes from the bar.
 */
#include "progress_bar.hpp"

#include <algorithm>

#include "draw_quad.hpp"

namespace eng {

RefPtr<ProgressBar> ProgressBar::create(const std::string& fileName) {
    RefPtr<ProgressBar> bar = make<ProgressBar>();
    bar->sprite_ = Sprite::create(fileName);
    bar->setContentSize(bar->sprite_->contentSize());
    bar->setAnchorPoint({0.5f, 0.5f});
    return bar;
}

void ProgressBar::setPercentage(float percent) {
    percent_ = std::clamp(percent, 0.0f, 100.0f);
}

void ProgressBar::draw(Renderer& renderer, const Affine& world) {
    Texture* texture = sprite_ ? sprite_->texture() : nullptr;
    if (!texture || texture->id() == 0 || percent_ <= 0) return;
    // The shown share of the picture, as fractions: it grows from the midpoint along the changing axes,
    // pushed back inside the picture where it would stick out.
    float share = percent_ / 100.0f;
    float lo[2], hi[2];
    float mid[2] = {midpoint_.x, midpoint_.y}, rate[2] = {rate_.x, rate_.y};
    for (int axis = 0; axis < 2; ++axis) {
        // A rate of 0 shows the whole axis and a rate of 1 just the share; 0.5 at 50 percent shows
        // 0.75.
        float half = ((1.0f - rate[axis]) + share * rate[axis]) / 2;
        lo[axis] = mid[axis] - half;
        hi[axis] = mid[axis] + half;
        // At 40 percent from midpoint 0, the range -0.2 to 0.2 shifts to 0 to 0.4, keeping its
        // length.
        if (lo[axis] < 0) hi[axis] -= lo[axis], lo[axis] = 0;
        if (hi[axis] > 1) lo[axis] -= hi[axis] - 1, hi[axis] = 1;
    }
    Size size = contentSize();
    Rect area{{lo[0] * size.width, lo[1] * size.height},
              {(hi[0] - lo[0]) * size.width, (hi[1] - lo[1]) * size.height}};
    // Texture rows count from the top while y points up, so 0 to 0.4 in height reads from 0.6 to
    // 1.
    Rect uv{{lo[0], 1 - hi[1]}, {hi[0] - lo[0], hi[1] - lo[1]}};
    Color4B c = sprite_->color();
    c.a = (unsigned char)std::clamp(opacity(), 0, 255);
    drawQuad(renderer, texture->id(), world, area, uv, c);
}

}  // namespace eng
