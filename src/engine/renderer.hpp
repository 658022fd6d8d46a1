#pragma once

#include <optional>
#include <string>

#include "geometry.hpp"

namespace eng {

// Where pictures come from and go to. The desktop host draws with SDL; tests use a headless one that only
// reads picture sizes. Coordinates are window pixels with the origin at the bottom left.
class Renderer {
  public:
    struct Image {
        unsigned id;  // 0 is never a valid picture
        Size size;
    };
    struct Vertex {
        Vec2 position;
        Vec2 uv;  // 0..1 over the picture, v = 0 at its top
        Color4B color;
    };

    virtual ~Renderer() = default;
    virtual Size windowSize() const = 0;
    // A picture from the asset folder; nothing when it is missing or damaged.
    virtual std::optional<Image> loadImage(const std::string& fileName) = 0;
    // One line of text in an asset font at a size in points.
    virtual std::optional<Image> renderText(const std::string& fontFile, float size,
                                            const std::string& text) = 0;
    virtual void releaseImage(unsigned id) = 0;
    virtual void beginFrame() = 0;
    // Triangles, three vertices each; picture 0 draws plain colour.
    virtual void drawTriangles(unsigned image, const Vertex* vertices, int count) = 0;
    virtual void endFrame() = 0;
};

// Where sounds go. The desktop host plays them with SDL_mixer; tests record them.
class SoundDevice {
  public:
    virtual ~SoundDevice() = default;
    virtual void playMusic(const std::string& fileName, bool loop) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void stopMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual int playEffect(const std::string& fileName, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopEffect(int id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

// How the host shows a message box: in the window, over whatever scene runs, until OK; and closes every one
// still open with that title and text once it no longer holds.
class HostServices {
  public:
    virtual ~HostServices() = default;
    virtual void showMessageBox(const std::string& title, const std::string& text) = 0;
    virtual void withdrawMessageBox(const std::string& title, const std::string& text) = 0;
};

}  // namespace eng
