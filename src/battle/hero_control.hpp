#pragma once

#include <string>
#include <vector>

#include "engine/sprite.hpp"

class BattleLayer;

// The hero on the battlefield and the player's hands on it: the five hero sprites and two hit boxes that
// always move together, the on-screen joystick, the touch handling that tells a joystick grab from a fire
// touch, and the movement tick.
//
// A mech hero (Levels 8 to 15) is a subclass that replaces the body and the movement tick.
class HeroControl {
  public:
    explicit HeroControl(BattleLayer& battle) : battle_(battle) {}
    virtual ~HeroControl() = default;

    // Builds the hero sprites and the idle cycle, then the joystick.
    virtual void buildHero();
    void buildJoystick();

    // Hides the idle body and starts the walk cycle.
    virtual void LoadAnimation();

    // The joystick half of TouchOnSprite: true when the touch grabbed the knob.
    bool grabJoystick(eng::Vec2 point);
    void touchMoved(eng::Vec2 point);
    // Ends a fire touch or releases the knob, stops the saw, stops the hero.
    void touchEnded();

    // The movement tick.
    virtual void checkStatus();

    // Stops walking and every direction (the win).
    void stopWalking();
    // The defeat: every hero sprite stops, and the hero lies in its killed pose (or, where the plan says
    // so, its standing pictures tip over).
    virtual void fallOver();

    // Hooks for a hero with weapons of its own (the mech hero). fireOwnGuns fires them on a fire touch and
    // reloadOwnGuns reloads them once the clip is empty; each returns false when the armoury's usual
    // weapon handles it. onVictory and onDefeat book what the level's end means for the hero.
    virtual bool fireOwnGuns() { return false; }
    virtual bool reloadOwnGuns() { return false; }
    virtual void onVictory() {}
    virtual void onDefeat() {}

    // The sprite that the draw order of zombies and bullets against the hero is tested against.
    eng::Sprite* contactSprite() const;

    // The saw's cutting frames run on the gun sprite while sawCutting is set.
    void startSaw();
    void stopSaw();

    eng::Sprite* idle() const { return idle_.get(); }
    eng::Sprite* walk() const { return walk_.get(); }
    eng::Sprite* gun() const { return gun_.get(); }
    eng::Sprite* killed() const { return killed_.get(); }
    eng::Sprite* hitBox() const { return hitBox_.get(); }
    eng::Sprite* ballHitBox() const { return ballHitBox_.get(); }
    eng::Sprite* knob() const { return knob_.get(); }
    eng::Vec2 position() const { return walk_->position(); }

    int facing = 2;  // 2 right, 1 left
    int heroStep = 4;
    int moveRight = 0, moveLeft = 0, moveUp = 0, moveDown = 0;
    int joystickActive = 0;
    int restartWalk = 0;
    int sawCutting = 0;

  protected:
    virtual void setFlipped(bool flipped);
    // Puts every part of the hero one step on from the body's point.
    virtual void placeParts(eng::Vec2 body, eng::Vec2 step);
    // The pose of a hero whose touch has ended: idle, its walk cycle stopped.
    virtual void restPose();
    void buildHitBoxes();
    // Moves a fallen body so that its picture lies across the point where the hero stood, on the ground it
    // stood on, moved in only as far as it takes to show it whole in the window.
    void layInView(eng::Sprite& body, const eng::Rect& standing) const;
    eng::RefPtr<eng::Sprite> makePart(const std::string& picture, float scale, int z, bool visible);

    BattleLayer& battle_;
    eng::RefPtr<eng::Sprite> idle_, hitBox_, ballHitBox_, walk_, gun_, saw_, killed_, base_, knob_;
};
