#pragma once

#include "engine/application.hpp"

// The application object: what the game does at the moments of the process's life that the host reports.
// Launch sets up the star database, the frame settings and the first-run defaults and shows the main menu;
// the background and the foreground pause and resume the game loop and the music. A save that another
// program puts in the save's place in play (an older copy restored) is gone on from as a launch would: the
// main menu shows afresh, on what that save holds. It holds no state.
class GameApplication : public eng::Application {
  public:
    ~GameApplication() override;
    void didFinishLaunching() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
};
