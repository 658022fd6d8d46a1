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
// Which OpenGL the display gives is asked in a child process, started before SDL is, unless the game's own
// drawing is asked for: loading OpenGL into the game would keep some 60 MiB of driver in memory that the
// game's own drawing never uses, and a driver that is broken must never be loaded into the game. A driver
// that hangs there costs at most kAnswerWaitMs, whatever signals come meanwhile; a quit asked for meanwhile
// (SDL turns Ctrl+C and SIGTERM into one) ends the wait at once. The child never outlives the game, not
// even one killed outright. A driver that hangs, crashes (leaving no core file) or ends the child before it
// answers is broken: the game never loads it, and says so in its line. The answer counts once its line is
// whole, and the child's end once the child has ended, however long a process that the driver started there
// keeps the child's pipe open; a child still there once it has answered is ended.
//
// One way failing, the next is tried. The game's own drawing needs the window's pixels, which SDL cannot
// give on every screen (on none of 30 or 8 bits a pixel): where they cannot be had, OpenGL draws, unless
// its driver is broken or the game's own drawing is asked for. Where OpenGL cannot draw (its window or
// renderer cannot be made, or its driver is broken), the window's pixels are drawn into instead. Where
// neither can, nothing can.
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
    // False once nothing can draw in the window; reason() says why.
    bool canDraw() const { return canDraw_; }
    // The window's pixels cannot be had (`why`, as SDL says): OpenGL draws instead, unless SDL_RENDER_DRIVER
    // asks for the game's own drawing, the display's OpenGL driver is broken or OpenGL failed already. False
    // when nothing can draw.
    bool windowPixelsMissing(const std::string& why);
    // OpenGL cannot draw in the window (`why`, as SDL says): the window's pixels are drawn into instead,
    // unless they cannot be had. False when nothing can draw.
    bool openGlMissing(const std::string& why);
    // Flags for SDL_CreateWindow: OpenGL's where OpenGL will draw, so SDL never has to replace the window.
    Uint32 windowFlags();
    // SDL's renderer for an OpenGL window (not software()), with vsync: SDL_RENDER_DRIVER's, or OpenGL's.
    // Where it cannot be made, OpenGL is missing (as openGlMissing() says) and null is returned.
    SDL_Renderer* createRenderer(SDL_Window* window);
    // One line for the log: which way the window is drawn, and why; where nothing can draw, why not. It
    // names SDL's renderer once that is made.
    std::string reason();

  private:
    // How the asking ended: a name, none (no OpenGL), the driver crashed, the driver ended the child before
    // it answered, no answer in time, a quit meanwhile, or not asked.
    enum class Answer { Name, None, Crashed, Ended, Late, Quit, Unasked };
    void awaitAnswer();
    void endChild();
    bool ownAsked() const;
    // The index of SDL's renderer of that name, -1 where SDL has none.
    static int rendererIndex(const std::string& name);
    // A driver that must never be loaded into the game.
    bool broken() const { return how_ == Answer::Crashed || how_ == Answer::Ended || how_ == Answer::Late; }
    // What the display's OpenGL answered, for the log's line.
    std::string openGlAnswer() const;

    std::string asked_;  // SDL_RENDER_DRIVER
    pid_t child_ = -1;
    int answer_ = -1;  // the child's output
    bool answered_ = false;
    Answer how_ = Answer::Unasked;
    std::string openGl_;  // the OpenGL renderer the child found, "" when none
    int crash_ = 0;       // the signal that the child died of
    int status_ = -1;     // the status the child ended with before it answered, -1 when unknown
    // Why the window's pixels, and OpenGL, cannot draw; "" while they can.
    std::string noPixels_, noOpenGl_;
    std::string made_;  // the name of SDL's renderer, once made
    bool canDraw_ = true;
};

// Whether an OpenGL renderer's name (GL_RENDERER) is that of a rasteriser running on the processor.
bool isSoftwareRasteriser(std::string_view openGlRenderer);
