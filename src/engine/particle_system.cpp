/*
 * Reads emitter settings from an XML description, then simulates and draws the particles. A
 * repeating timer set up in create calls update, which ages and moves the live particles, drops
 * the dead ones and only then emits new ones, so a new particle is first drawn where it was born.
 * Each particle carries its own rates of change, worked out at birth from its lifespan, so later
 * steps only add them up. draw turns each particle into one textured quad in the system's
 * coordinates.
 */
#include "particle_system.hpp"

#include <pugixml.hpp>

#include <cmath>
#include <numbers>
#include <sstream>

#include "director.hpp"
#include "draw_quad.hpp"
#include "platform_services.hpp"

namespace eng {

RefPtr<ParticleSystem> ParticleSystem::create(const std::string& descriptionFile) {
    RefPtr<ParticleSystem> system = make<ParticleSystem>();
    system->setAnchorPoint({0.5f, 0.5f});
    // A failed load still returns a usable node: its emission rate stays 0, so it emits nothing
    // and, once running, removes itself after the default half second.
    if (!system->load(descriptionFile))
        log("Missing or damaged particle description: %s", descriptionFile.c_str());
    // The timer belongs to this node, so its callback holds a plain pointer; a RefPtr there would
    // keep the node alive through its own timer. The Node destructor unschedules it.
    ParticleSystem* self = system.get();
    system->schedule(
        "particles", [self](float) { self->update(); }, 1.0f / 60.0f);
    return system;
}

bool ParticleSystem::load(const std::string& descriptionFile) {
    std::string path = assetPath(descriptionFile);
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str())) return false;
    pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) return false;
    // Text that ends early leaves the remaining channels at their default of 1, so "1 0 0" is
    // opaque red.
    auto color = [](const std::string& text) {
        Color c;
        std::istringstream in(text);
        in >> c.r >> c.g >> c.b >> c.a;
        return c;
    };
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        std::string name = key.text().as_string();
        // Keys and values are siblings in pairs, so the value is the node right after its key.
        pugi::xml_node value = key.next_sibling();
        float number = value.text().as_float();
        if (name == "texture")
            texture_ = Director::get().textureCache().get(value.text().as_string());
        else if (name == "maxParticles")
            maxParticles_ = std::max(0, value.text().as_int());
        else if (name == "duration")
            duration_ = number;
        else if (name == "emissionRate")
            emissionRate_ = number;
        else if (name == "lifespan")
            lifespan_ = number;
        else if (name == "lifespanVariance")
            lifespanVariance_ = number;
        else if (name == "angle")
            angle_ = number;
        else if (name == "angleVariance")
            angleVariance_ = number;
        else if (name == "speed")
            speed_ = number;
        else if (name == "speedVariance")
            speedVariance_ = number;
        else if (name == "gravityX")
            gravity_.x = number;
        else if (name == "gravityY")
            gravity_.y = number;
        else if (name == "positionVarianceX")
            positionVariance_.x = number;
        else if (name == "positionVarianceY")
            positionVariance_.y = number;
        else if (name == "startSize")
            startSize_ = number;
        else if (name == "startSizeVariance")
            startSizeVariance_ = number;
        else if (name == "endSize")
            endSize_ = number;
        else if (name == "startSpin")
            startSpin_ = number;
        else if (name == "endSpin")
            endSpin_ = number;
        else if (name == "startColor")
            startColor_ = color(value.text().as_string());
        else if (name == "endColor")
            endColor_ = color(value.text().as_string());
    }
    // Done after the loop because keys may come in any order. Without a rate, particles are born
    // about as fast as they die: 50 at most with a lifespan of 1 s gives 50 per second. The floor
    // of 0.01 prevents a division by zero.
    if (emissionRate_ <= 0) emissionRate_ = float(maxParticles_) / std::max(0.01f, lifespan_);
    return true;
}

// Spreads evenly around the value: 90 with variance 180 gives -90 to 270, a full turn. The
// generator starts from a fixed seed in each system, so the order of calls decides the pattern.
float ParticleSystem::vary(float value, float variance) {
    std::uniform_real_distribution<float> spread(-1, 1);
    return value + variance * spread(rng_);
}

void ParticleSystem::update() {
    const float dt = 1.0f / 60.0f;
    for (auto& p : particles_) {
        p.life += dt;
        p.velocity = p.velocity + gravity_ * dt;
        p.position = p.position + p.velocity * dt;
        p.size = std::max(0.0f, p.size + p.sizeDelta * dt);
        p.spin += p.spinDelta * dt;
        p.color = {p.color.r + p.colorDelta.r * dt, p.color.g + p.colorDelta.g * dt,
                   p.color.b + p.colorDelta.b * dt, p.color.a + p.colorDelta.a * dt};
    }
    // Removing the dead before emitting frees their places under maxParticles_ in the same step.
    std::erase_if(particles_, [](const Particle& p) { return p.life >= p.lifespan; });

    if (isActive()) {
        elapsed_ += dt;
        emitCarry_ += emissionRate_ * dt;
        // The carry keeps fractions of a particle between steps: at 90 per second each step adds
        // 1.5, so one is born now with 0.5 left over, and two in the next step.
        while (emitCarry_ >= 1 && int(particles_.size()) < maxParticles_) {
            emitCarry_ -= 1;
            Particle p;
            // At least one step long, which also keeps the divisions by lifespan below away from
            // zero.
            p.lifespan = std::max(dt, vary(lifespan_, lifespanVariance_));
            float radians = vary(angle_, angleVariance_) * float(std::numbers::pi) / 180.0f;
            float speed = vary(speed_, speedVariance_);
            p.velocity = {std::cos(radians) * speed, std::sin(radians) * speed};
            p.position = {vary(0, positionVariance_.x), vary(0, positionVariance_.y)};
            p.size = std::max(0.0f, vary(startSize_, startSizeVariance_));
            p.sizeDelta = (endSize_ - p.size) / p.lifespan;
            p.spin = startSpin_;
            p.spinDelta = (endSpin_ - startSpin_) / p.lifespan;
            p.color = startColor_;
            p.colorDelta = {
                (endColor_.r - startColor_.r) / p.lifespan, (endColor_.g - startColor_.g) / p.lifespan,
                (endColor_.b - startColor_.b) / p.lifespan, (endColor_.a - startColor_.a) / p.lifespan};
            particles_.push_back(p);
        }
        // With no room left the carry would pile up and burst out later, so at most one particle
        // stays owed.
        if (emitCarry_ > 1) emitCarry_ = 1;
    } else if (particles_.empty()) {
        // This may release the last reference to the system, so nothing after it may touch a
        // member. A negative duration never gets here.
        removeFromParent();
    }
}

void ParticleSystem::draw(Renderer& renderer, const Affine& world) {
    if (!texture_ || texture_->id() == 0) return;
    auto channel = [](float v) { return (unsigned char)std::lround(std::clamp(v, 0.0f, 1.0f) * 255); };
    for (auto& p : particles_) {
        double radians = double(p.spin) * std::numbers::pi / 180.0;
        float c = float(std::cos(radians)), s = float(std::sin(radians));
        // The same clockwise turn as in Node::nodeToParentTransform, at scale 1. The quad is
        // centred on the origin, so it spins about its middle.
        Affine local{c, -s, s, c, p.position.x, p.position.y};
        float half = p.size / 2;
        Color4B color{channel(p.color.r), channel(p.color.g), channel(p.color.b),
                      channel(p.color.a * float(opacity()) / 255.0f)};
        drawQuad(renderer, texture_->id(), world * local, {{-half, -half}, {p.size, p.size}},
                 {{0, 0}, {1, 1}}, color);
    }
}

}  // namespace eng
