#pragma once

#include "sprite.hpp"

namespace eng {

// A bar that shows a share of its picture. The percentage is held within 0..100. The bar grows from
// `midpoint` (a fraction of the picture) along the axes set in `barChangeRate`: (1, 0) fills left to right
// from midpoint (0, y), (0, 1) bottom to top from midpoint (x, 0).
class ProgressBar : public Node {
  public:
    static RefPtr<ProgressBar> create(const std::string& fileName);
    void setPercentage(float percent);
    float percentage() const { return percent_; }
    void setMidpoint(Vec2 m) { midpoint_ = m; }
    void setBarChangeRate(Vec2 r) { rate_ = r; }
    Sprite* sprite() const { return sprite_.get(); }
    void draw(Renderer& renderer, const Affine& world) override;

  private:
    RefPtr<Sprite> sprite_;
    float percent_ = 0;
    Vec2 midpoint_{0, 0.5f};
    Vec2 rate_{1, 0};
};

}  // namespace eng
