#pragma once

#include <deque>
#include <string>

#include "engine/renderer.hpp"
#include "window_renderer.hpp"

// The message box, drawn in the window over whatever scene runs: a dimmed backdrop, a panel with the title
// and the text, and an OK button. It belongs to the host, not to a scene, so it outlives scene switches.
// While it is open it takes every touch; OK or Enter closes it, and the next queued one shows.
class WindowMessageBox : public eng::HostServices {
  public:
    WindowMessageBox(WindowRenderer& renderer, std::string fontFile);
    ~WindowMessageBox() override;

    void showMessageBox(const std::string& title, const std::string& text) override;
    // Closes every message with this title and text that is still open: it is no longer true.
    void withdrawMessageBox(const std::string& title, const std::string& text) override;
    bool isOpen() const { return !queue_.empty(); }
    // Whether a press at SDL's event time `ticks` came after the open message opened: one made before it
    // (given as it opened, and handled only after) is no answer to it.
    bool openedBefore(Uint32 ticks) const;
    void draw();
    // A touch at a game point (origin top left); true when the box took it.
    bool touch(eng::Vec2 point, bool lifted);
    void close();

  private:
    struct Shown {
        std::string title, text;
        Uint32 openedAt = 0;  // SDL's ticks when it came to the front
        std::optional<eng::Renderer::Image> titleImage, textImage, okImage;
    };
    void layout(Shown& box);
    void releaseImages(Shown& box);

    WindowRenderer& renderer_;
    std::string font_;
    std::deque<Shown> queue_;
    eng::Rect ok_;  // the OK button, game pixels, origin bottom left
    bool pressedOk_ = false;
};
