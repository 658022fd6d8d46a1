#pragma once

#include "engine/application.hpp"

// The application object: what the game does at the moments of the process's life that the host reports.
// Launch sets up the star database, the frame settings and the first-run defaults and shows the main menu;
// the background and the foreground pause and resume the game loop and the music. It holds no state.
class GameApplication : public eng::Application {
  public:
    void didFinishLaunching() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
};
