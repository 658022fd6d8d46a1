/*
 * Queues messages and draws the front one as a modal panel. draw() makes the front message's
 * images on its first frame and records the button's place in ok_, which touch() tests, so hits
 * follow the last frame drawn. Closing releases those images and brings up the next message.
 */
#include "window_message_box.hpp"

#include <algorithm>

#include "engine/draw_quad.hpp"
#include "engine/platform_services.hpp"

WindowMessageBox::WindowMessageBox(WindowRenderer& renderer, std::string fontFile)
    : renderer_(renderer), font_(std::move(fontFile)) {}

WindowMessageBox::~WindowMessageBox() {
    for (auto& box : queue_) releaseImages(box);
}

void WindowMessageBox::showMessageBox(const std::string& title, const std::string& text) {
    eng::log("%s: %s", title.c_str(), text.c_str());
    // Only a message that opens at once is stamped now; one that waits gets its time from close()
    // when it reaches the front.
    queue_.push_back(
        {title, text, queue_.empty() ? SDL_GetTicks() : 0, std::nullopt, std::nullopt, std::nullopt});
}

void WindowMessageBox::releaseImages(Shown& box) {
    for (auto* image : {&box.titleImage, &box.textImage, &box.okImage})
        if (*image) renderer_.releaseImage((*image)->id);
}

void WindowMessageBox::close() {
    if (queue_.empty()) return;
    releaseImages(queue_.front());
    queue_.pop_front();
    // A press begun on the closed message must not count towards the next one's button.
    pressedOk_ = false;
    if (!queue_.empty()) queue_.front().openedAt = SDL_GetTicks();
}

void WindowMessageBox::withdrawMessageBox(const std::string& title, const std::string& text) {
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (it->title != title || it->text != text) {
            ++it;
        } else if (it == queue_.begin()) {
            // The front one goes through close(), so that the press is reset and the next message
            // stamped; popping invalidates the iterator, so it is fetched again.
            close();
            it = queue_.begin();
        } else {
            releaseImages(*it);
            it = queue_.erase(it);
        }
    }
}

void WindowMessageBox::layout(Shown& box) {
    if (box.titleImage || box.textImage) return;
    // Sizes are set for a window 768 high and scale with it: at 1536 the title's font is 80. At
    // 1024 by 768 text wraps at 716, the smaller of 70% of the width and 760.
    eng::Size window = renderer_.windowSize();
    float unit = window.height / 768.0f;
    int wrap = int(std::min(window.width * 0.7f, 760 * unit));
    box.titleImage = renderer_.renderWrappedText(font_, 40 * unit, box.title, wrap);
    box.textImage = renderer_.renderWrappedText(font_, 28 * unit, box.text, wrap);
    box.okImage = renderer_.renderText(font_, 34 * unit, "OK");
}

bool WindowMessageBox::openedBefore(Uint32 ticks) const {
    // The signed difference survives the wrap of SDL's 32-bit ticks: opened at 0xFFFFFFF0, a press
    // at 0x10 is 32 later. A press in the very tick of opening does not count.
    return !queue_.empty() && Sint32(ticks - queue_.front().openedAt) > 0;
}

void WindowMessageBox::draw() {
    if (queue_.empty()) return;
    Shown& box = queue_.front();
    layout(box);
    eng::Size window = renderer_.windowSize();
    float unit = window.height / 768.0f, pad = 28 * unit, gap = 18 * unit;
    auto sizeOf = [](const std::optional<eng::Renderer::Image>& i) { return i ? i->size : eng::Size{}; };
    eng::Size title = sizeOf(box.titleImage), text = sizeOf(box.textImage), ok = sizeOf(box.okImage);
    eng::Size button{std::max(160 * unit, ok.width + 40 * unit), std::max(64 * unit, ok.height + 12 * unit)};
    float width = std::max({title.width, text.width, button.width, 420 * unit}) + 2 * pad;
    float height = pad + title.height + gap + text.height + gap + button.height + pad;
    eng::Vec2 corner{(window.width - width) / 2, (window.height - height) / 2};

    eng::Affine identity;
    const eng::Rect whole{{0, 0}, {1, 1}};
    auto quad = [&](eng::Rect area, eng::Color4B colour) {
        eng::drawQuad(renderer_, 0, identity, area, whole, colour);
    };
    // An image that could not be made is skipped, and its size counts as zero in the panel's
    // measures.
    auto picture = [&](const std::optional<eng::Renderer::Image>& image, eng::Vec2 at) {
        if (image)
            eng::drawQuad(renderer_, image->id, identity, {at, image->size}, whole, {255, 255, 255, 255});
    };
    quad({{0, 0}, window}, {0, 0, 0, 150});
    // The border is a larger rectangle behind the panel, showing 3 units on each side.
    quad({{corner.x - 3 * unit, corner.y - 3 * unit}, {width + 6 * unit, height + 6 * unit}},
         {230, 200, 120, 255});
    quad({corner, {width, height}}, {36, 38, 46, 250});
    // The y axis points up, so top starts under the upper padding and moves down by each image's
    // height and gap.
    float top = corner.y + height - pad;
    picture(box.titleImage, {corner.x + (width - title.width) / 2, top - title.height});
    top -= title.height + gap;
    picture(box.textImage, {corner.x + (width - text.width) / 2, top - text.height});
    ok_ = {{corner.x + (width - button.width) / 2, corner.y + pad}, button};
    quad(ok_, pressedOk_ ? eng::Color4B{150, 90, 30, 255} : eng::Color4B{205, 125, 45, 255});
    picture(box.okImage, {ok_.midX() - ok.width / 2, ok_.midY() - ok.height / 2});
}

bool WindowMessageBox::touch(eng::Vec2 point, bool lifted) {
    if (queue_.empty()) return false;
    // Touches come with y downwards, ok_ has it upwards: at height 768, y 100 becomes 668.
    eng::Vec2 p{point.x, renderer_.windowSize().height - point.y};
    bool onOk = ok_.containsPoint(p);
    // The box closes only when both press and lift fall on the button; sliding off before lifting
    // cancels.
    if (!lifted)
        pressedOk_ = onOk;
    else if (pressedOk_ && onOk)
        close();
    else
        pressedOk_ = false;
    return true;
}
