#pragma once

#include <map>
#include <optional>
#include <vector>

#include "campaign/hands.hpp"
#include "campaign/screen_view.hpp"

// Plays one battle by touches, as someone who watches the screen: it finds the hero, the joystick and the
// zombies among the pictures shown, walks the hero with the joystick to the lane of the zombie that is
// nearest to getting past, turning round for one that has got by, and fires; a boss is shot before the
// zombies still far off. Reloading is the game's own. With the saw it walks into the zombie nearest to
// getting past and holds the saw on it. It ends on the victory or defeat popup, reads the stars shown and
// presses OK.
class BattleBot {
  public:
    enum class Weapon { Gun, Saw, TwinGuns };
    struct Result {
        bool won = false;
        int stars = 0;
        double seconds = 0;  // game time from the level's start to its end popup
    };

    BattleBot(Hands& hands, Weapon weapon);

    // Plays until the level's end popup has been closed (or the time runs out: no result then).
    std::optional<Result> play(double maxSeconds);

  private:
    enum class Direction { None, Up, Down, Left, Right };

    void look(const ScreenView& view);
    const Seen* sawTarget() const;
    // Where the bullets leave, relative to the hero's centre (the middle of a spread).
    float bulletRise() const;
    // The height nearest to the hero's own from which its bullets hit the target (on the side the hero
    // faces), out of the way of the enemy's fire; none when there is no such height.
    std::optional<float> shotAt(const Seen& target) const;
    // Whether the enemy stands beyond the muzzle of a gun that faces left or right.
    bool inFrontOf(const Seen& e, bool left) const;
    void aimAndFire();
    void sawAt(const Seen& target);
    void steer(Direction direction);
    void fire();
    void holdSaw(bool hold);
    void learnBullets(const ScreenView& view);
    void learnRhythm(const ScreenView& view);
    // The enemy fire on its way to the hero, and whether the hero would stand clear of it at a height.
    void lookForDanger(const ScreenView& view);
    bool safe(float heroY, float within = 0.7f) const;
    Result finish(bool won, double seconds);

    Hands& hands_;
    Weapon weapon_;
    // What was seen at this step.
    std::optional<Seen> hero_, knob_;
    std::vector<Seen> enemies_;
    // How far up and down the street the hero can walk (its centre), narrowed when it is seen to stop.
    float lowest_, highest_;
    // What the hands hold.
    Direction held_ = Direction::None;
    bool sawHeld_ = false;
    int heldSteps_ = 0;
    eng::Vec2 heldFrom_;
    // Where the bullets leave, relative to the hero's centre, as seen after the first shots.
    std::vector<float> bulletRise_;
    struct Threat {
        eng::Rect box;
        float seconds;  // until it reaches the hero
    };
    std::vector<Threat> danger_;
    std::map<const eng::Sprite*, float> lastX_;  // where each bullet was at the last step
    int stepsSinceShot_ = 1000;                  // since the last tap to fire
    // The rhythm of the gun, as learned from the ammo bar: steps from a shot until the next can go.
    std::optional<float> ammo_;
    int sinceShot_ = 1000;
    int rhythm_ = Hands::kStepsBetweenPresses;
    int tapPending_ = 0;                   // steps left to see whether the last tap fired
    const eng::Sprite* locked_ = nullptr;  // the enemy being aimed at
};
