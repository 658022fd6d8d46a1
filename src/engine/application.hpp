#pragma once

namespace eng {

// The game as the host sees it: the three moments of the process's life that it reports.
class Application {
  public:
    virtual ~Application() = default;
    virtual void didFinishLaunching() = 0;
    virtual void didEnterBackground() = 0;
    virtual void willEnterForeground() = 0;
};

}  // namespace eng

// The game's start-up hook: creates the single application object. Defined by the game (src/shell).
eng::Application* createGameApplication();
