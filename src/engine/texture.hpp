#pragma once

#include <string>

#include "geometry.hpp"
#include "ref.hpp"

namespace eng {

// A picture loaded by the renderer. Shared through RefPtr: the texture cache keeps one per file name, and
// sprites keep the ones they show alive even after the cache lets go of them.
class Texture : public Ref {
  public:
    Texture(unsigned id, Size size, std::string name) : id_(id), size_(size), name_(std::move(name)) {}
    ~Texture() override;
    unsigned id() const { return id_; }
    Size size() const { return size_; }
    const std::string& name() const { return name_; }

  private:
    unsigned id_;
    Size size_;
    std::string name_;
};

}  // namespace eng
