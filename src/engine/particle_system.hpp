#pragma once

#include <string>

#include "node.hpp"

namespace eng {

// Particles from a description file (an XML property list of emitter settings and a texture name).
// With a finite duration it removes itself when its last particle has died.
class ParticleSystem : public Node {
public:
    static RefPtr<ParticleSystem> create(const std::string& descriptionFile);
    void setAutoRemoveOnFinish(bool r);
    void draw(Renderer& renderer, const Affine& world) override;
};

}  // namespace eng
