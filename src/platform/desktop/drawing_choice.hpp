#pragma once

#include <SDL.h>
#include <sys/types.h>

#include <string>
#include <string_view>

// How the window is drawn. With SDL_RENDER_DRIVER set, SDL's renderer of that name, as SDL takes it, and
// the game's own drawing for "software". Otherwise OpenGL where it runs on a graphics card, and the game's
// own drawing straight into the window's pixels where OpenGL is a software rasteriser (as in virtual
// machines, remote desktops and virtual X servers) or where there is none: there it draws the same frames
// for a fraction of the processor time.
//
// Which OpenGL the display gives is asked in a child process, started before SDL is: loading OpenGL into
// the game would keep some 60 MiB of driver in memory that the game's own drawing never uses. A driver that
// hangs there costs at most kAnswerWaitMs, whatever signals come meanwhile; a quit asked for meanwhile
// (SDL turns Ctrl+C and SIGTERM into one) ends the wait at once. The child never outlives the game, not
// even one killed outright. A driver that crashes there leaves no core file, and the game draws its own
// way, saying that the driver crashed.
//
// The game's own drawing needs the window's pixels, which SDL cannot give on every screen (on none of 30
// or 8 bits a pixel): where they cannot be had, OpenGL draws, and where OpenGL cannot either, nothing can.
class DrawingChoice {
  public:
    // What the child does: the name of the OpenGL renderer (GL_RENDERER) that an OpenGL window of this
    // display gets, "" when there is none.
    using Ask = std::string (*)();
    static std::string askDisplay();

    static constexpr int kAnswerWaitMs = 3000;  // a display whose OpenGL takes longer is taken to have none

    // Before SDL_Init, while the process has a single thread.
    explicit DrawingChoice(Ask ask = askDisplay);
    ~DrawingChoice();
    DrawingChoice(const DrawingChoice&) = delete;
    DrawingChoice& operator=(const DrawingChoice&) = delete;

    // Whether the game's own drawing draws (waits for the child's answer the first time).
    bool software();
    // Where the game's own drawing was chosen but the window's pixels cannot be had (`why`, as SDL says):
    // OpenGL draws instead, unless SDL_RENDER_DRIVER asks for the game's own drawing or the display's
    // OpenGL driver crashed when asked. False when nothing can draw.
    bool windowPixelsMissing(const std::string& why);
    // Where OpenGL, drawing in place of the window's pixels, cannot draw either (`why`, as SDL says).
    void openGlMissing(const std::string& why);
    // Flags for SDL_CreateWindow: OpenGL's where OpenGL will draw, so SDL never has to replace the window.
    Uint32 windowFlags();
    // SDL's renderer for the window where it does not draw by itself (not software()), with vsync; SDL's
    // software renderer where no other can be made and the window's pixels can be had.
    SDL_Renderer* createRenderer(SDL_Window* window);
    // One line for the log: which way the window is drawn, and why; where nothing can draw, why not.
    std::string reason();

  private:
    // How the asking ended: a name, none (no OpenGL), the driver crashed, no answer in time, a quit
    // meanwhile, or not asked.
    enum class Answer { Name, None, Crashed, Late, Quit, Unasked };
    void awaitAnswer();
    void endChild();
    // What the display's OpenGL answered, for the log's line.
    std::string openGlAnswer() const;

    std::string asked_;  // SDL_RENDER_DRIVER
    pid_t child_ = -1;
    int answer_ = -1;  // the child's output
    bool answered_ = false;
    Answer how_ = Answer::Unasked;
    std::string openGl_;  // the OpenGL renderer the child found, "" when none
    int crash_ = 0;       // the signal that the child died of
    // Why the window's pixels, and then OpenGL in their place, cannot draw; "" while they can.
    std::string noPixels_, noOpenGl_;
    bool canDraw_ = true;
};

// Whether an OpenGL renderer's name (GL_RENDERER) is that of a rasteriser running on the processor.
bool isSoftwareRasteriser(std::string_view openGlRenderer);
