#include "label.hpp"

#include "director.hpp"

namespace eng {

RefPtr<Label> Label::create(const std::string& text, const std::string& fontFile, float size) {
    RefPtr<Label> label(new Label(fontFile, size));
    label->setString(text);
    return label;
}

Label::Label(std::string font, float size) : Sprite(nullptr), font_(std::move(font)), size_(size) {}

void Label::setString(const std::string& text) {
    if (text == text_ && texture()) return;
    text_ = text;
    rebuild();
}

void Label::setTextColor(Color4B c) {
    setColor(c);
}

void Label::rebuild() {
    // Pictures of text are rendered white and tinted by the sprite colour.
    setTexture(text_.empty() ? nullptr : Director::get().textureCache().text(font_, size_, text_));
}

}  // namespace eng
