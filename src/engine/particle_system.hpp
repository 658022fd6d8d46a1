#pragma once

#include <random>
#include <string>
#include <vector>

#include "node.hpp"
#include "texture.hpp"

namespace eng {

// Particles from a description file (an XML property list of emitter settings and a texture name).
// With a finite duration it removes itself when its last particle has died.
//
// The description is a <plist><dict> of <key> and value pairs (<real>, <integer> or <string>); every key is
// optional: "texture" (picture file), "maxParticles", "duration" (seconds of emission, -1 for ever),
// "emissionRate" (per second), "lifespan", "lifespanVariance", "angle" and "angleVariance" (degrees, 90 is
// up), "speed", "speedVariance", "gravityX", "gravityY", "positionVarianceX", "positionVarianceY",
// "startSize", "startSizeVariance", "endSize", "startSpin", "endSpin", "startColor" and "endColor" (four
// numbers 0..1: red green blue alpha). Particles move in the system's own coordinates.
class ParticleSystem : public Node {
  public:
    static RefPtr<ParticleSystem> create(const std::string& descriptionFile);
    void draw(Renderer& renderer, const Affine& world) override;

    size_t particleCount() const { return particles_.size(); }
    bool isActive() const { return duration_ < 0 || elapsed_ < duration_; }

    struct Color {
        float r = 1, g = 1, b = 1, a = 1;
    };

  private:
    struct Particle {
        Vec2 position, velocity;
        float life = 0, lifespan = 1, size = 0, sizeDelta = 0, spin = 0, spinDelta = 0;
        Color color, colorDelta;
    };
    bool load(const std::string& descriptionFile);
    void update();
    float vary(float value, float variance);

    RefPtr<Texture> texture_;
    std::vector<Particle> particles_;
    std::minstd_rand rng_{1};
    int maxParticles_ = 50;
    float duration_ = 0.5f, emissionRate_ = 0, elapsed_ = 0, emitCarry_ = 0;
    float lifespan_ = 1, lifespanVariance_ = 0, angle_ = 90, angleVariance_ = 180, speed_ = 100,
          speedVariance_ = 0;
    Vec2 gravity_, positionVariance_;
    float startSize_ = 16, startSizeVariance_ = 0, endSize_ = 16, startSpin_ = 0, endSpin_ = 0;
    Color startColor_, endColor_{1, 1, 1, 0};
};

}  // namespace eng
