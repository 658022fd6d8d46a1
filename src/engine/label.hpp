#pragma once

#include <string>

#include "sprite.hpp"

namespace eng {

// A line of text in a TrueType font (file name of an asset font), shown as a sprite. Anchor at the centre.
class Label : public Sprite {
  public:
    static RefPtr<Label> create(const std::string& text, const std::string& fontFile, float size);
    void setString(const std::string& text);
    const std::string& string() const { return text_; }
    void setTextColor(Color4B c);

  private:
    Label(std::string font, float size);
    void rebuild();
    std::string text_, font_;
    float size_;
};

}  // namespace eng
