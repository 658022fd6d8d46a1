#pragma once

#include <string>
#include <vector>

#include "ref.hpp"
#include "texture.hpp"

namespace eng {

// A frame-by-frame animation: pictures shown in turn, each for `delayPerFrame` seconds, `loops` times.
// Animating sets a picture only when a frame falls due, gives the sprite that picture's size, and leaves
// the last picture showing when it ends.
class Animation : public Ref {
  public:
    static RefPtr<Animation> create(const std::vector<std::string>& frameFiles, float delayPerFrame,
                                    int loops = 1);
    // Frames "prefix1suffix" .. "prefixNsuffix", e.g. ("Z_Body_R_", 1, 9, ".png").
    static RefPtr<Animation> createNumbered(const std::string& prefix, int first, int last,
                                            const std::string& suffix, float delayPerFrame, int loops = 1);
    const std::vector<RefPtr<Texture>>& frames() const { return frames_; }
    float delayPerFrame() const { return delay_; }
    int loops() const { return loops_; }
    bool restoreOriginalFrame = false;

  private:
    std::vector<RefPtr<Texture>> frames_;
    float delay_ = 0.1f;
    int loops_ = 1;
};

}  // namespace eng
