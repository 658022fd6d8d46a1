/*
 * Turns touches into hero movement in two stages. Touches move the knob and set one direction
 * flag; the movement tick then pulls the knob back into its box and moves the hero one step by
 * that flag. The walk sprite's position is the hero's position even while it is hidden, and
 * placeParts derives the other parts from it. Idle and walk bodies take turns being visible, while
 * the gun sprite is drawn over either and also plays the saw's frames.
 */
#include "battle/hero_control.hpp"

#include <algorithm>

#include "battle/battle_layer.hpp"
#include "battle/names.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"

using namespace eng;

namespace {

// The joystick, in design units times scaleMin: the knob follows the finger while it lies in the follow
// box, and each movement tick pulls it 2 units inside the box.
constexpr Vec2 kKnobRest{150, 126};
// The box reaches 30 units from the knob's rest point on each side, and the dead zone below
// reaches 10, so the knob must be pulled more than 10 units before the hero changes direction.
constexpr float kBoxLeft = 120, kBoxRight = 180, kBoxBottom = 96, kBoxTop = 156;
constexpr float kRightAbove = 160, kLeftBelow = 140, kUpAbove = 136, kDownBelow = 116;
// The hero walks within these bounds (tested before each step), design units.
constexpr float kMaxX = 1010, kMinX = 20, kMaxY = 640, kMinY = 100;
constexpr float kBallBoxBelow = 13;

}  // namespace

// Parts start at the same design point, and the walk sprite's place there is where the first step
// begins.
RefPtr<Sprite> HeroControl::makePart(const std::string& picture, float scale, int z, bool visible) {
    BattleLayer& b = battle_;
    auto sprite = Sprite::create(picture);
    sprite->setPosition(b.GetPosition(100, 350));
    sprite->setScale(scale * b.scaleMin);
    b.addChild(sprite, z);
    sprite->setVisible(visible);
    return sprite;
}

// Both boxes stay invisible, since only their bounding boxes are used. The saw is tested against
// hitBox_, so its 0.4 scale sets the saw's reach.
void HeroControl::buildHitBoxes() {
    hitBox_ = makePart("hide_dot_large.png", 0.4f, 0, false);
    ballHitBox_ = makePart("80*100.png", 1, 100, false);
    ballHitBox_->setPosition(battle_.GetPosition(100, 350 - kBallBoxBelow));
}

void HeroControl::buildHero() {
    const int hero = heroNumber(HeroIndex);
    idle_ = makePart(pictureName("H_%d_B_1.png", hero), 1, 10, true);
    buildHitBoxes();
    walk_ = makePart(pictureName("H_%d_Waking_1.png", hero), 1, 10, false);
    gun_ = makePart(pictureName("H_%d_G_%d.png", hero, gunNumber(GunIndex)), 1, 10, true);
    saw_ = makePart(pictureName("H_%d_Cutter_1.png", hero), 1, 10, false);
    killed_ = makePart(pictureName("H_%d_Killed_1.png", hero), 1, 10, false);
    // Runs on even while the idle body is hidden by walking, so restPose only has to show it
    // again.
    idle_->runAction(actions::repeatForever(
        actions::animate(Animation::createNumbered(pictureName("H_%d_B_", hero), 1, 4, ".png", 0.2f))));
}

Sprite* HeroControl::contactSprite() const {
    return battle_.plan().drawOrderAgainstWalkSprite ? walk_.get() : idle_.get();
}

void HeroControl::buildJoystick() {
    BattleLayer& b = battle_;
    base_ = Sprite::create("Joy_Strick_1_1-ipad.png");
    base_->setPosition(b.GetPositionMin(150, 125));
    base_->setScale(0.8f * b.scaleMin);
    b.addChild(base_, 50);
    knob_ = Sprite::create("Joy_Strick_1_2-ipad.png");
    knob_->setPosition(b.GetPositionMin(kKnobRest.x, kKnobRest.y));
    knob_->setScale(0.8f * b.scaleMin);
    b.addChild(knob_, 50);
}

void HeroControl::LoadAnimation() {
    idle_->setVisible(false);
    walk_->setVisible(true);
    // Called again on each grab and after a fire touch; without this a second walk cycle would run
    // beside the first.
    walk_->stopAllActions();
    walk_->runAction(actions::repeatForever(actions::animate(
        Animation::createNumbered(pictureName("H_%d_Waking_", heroNumber(HeroIndex)), 1, 9, ".png", 0.06f))));
}

bool HeroControl::grabJoystick(Vec2 point) {
    if (!knob_->boundingBox().containsPoint(point)) return false;
    joystickActive = 1;
    LoadAnimation();  // the walk cycle plays as soon as the knob is held
    return true;
}

void HeroControl::setFlipped(bool flipped) {
    for (Sprite* part : {idle_.get(), walk_.get(), gun_.get(), saw_.get(), killed_.get()}) {
        part->setFlippedX(flipped);
    }
}

// The box test looks at where the knob was, not at the finger, so one move can throw the knob far
// outside. Further moves then leave it there until checkStatus pulls it in. With scaleMin 1, a
// finger at x 300 takes the knob to 300, the next tick sets it to 178, and it follows again.
void HeroControl::touchMoved(Vec2 point) {
    if (joystickActive != 1) return;
    const float m = battle_.scaleMin;
    const Vec2 k = knob_->position();
    if (k.x >= kBoxLeft * m && k.x <= kBoxRight * m && k.y >= kBoxBottom * m && k.y <= kBoxTop * m) {
        knob_->setPosition(point);
    }
    if (restartWalk == 1) {
        LoadAnimation();
        restartWalk = 0;
    }
    const Vec2 now = knob_->position();
    // The horizontal test comes first, so a diagonal pull walks sideways: a knob at (165, 156)
    // goes right, not up. Up and down leave facing and the flip as they were.
    if (now.x > kRightAbove * m) {
        moveRight = 1, moveLeft = 0, moveUp = 0, moveDown = 0;
        facing = 2;
        setFlipped(false);
    } else if (now.x < kLeftBelow * m) {
        moveRight = 0, moveLeft = 1, moveUp = 0, moveDown = 0;
        facing = 1;
        setFlipped(true);
    } else if (now.y > kUpAbove * m) {
        moveRight = 0, moveLeft = 0, moveUp = 1, moveDown = 0;
    } else if (now.y < kDownBelow * m) {
        moveRight = 0, moveLeft = 0, moveUp = 0, moveDown = 1;
    }
    // In the dead zone the hero keeps the direction it had.
}

void HeroControl::touchEnded() {
    // Ending a fire touch leaves the joystick held. The hero stops all the same, and restartWalk
    // makes the next joystick move show the walk cycle again.
    if (T_EndIndex) {
        T_EndIndex = false;
        restartWalk = 1;
    } else if (joystickActive == 1) {
        joystickActive = 0;
        knob_->setPosition(battle_.GetPositionMin(kKnobRest.x, kKnobRest.y));
    }
    // Only for the saw, because stopSaw silences every sound effect and freezes the gun sprite.
    if (GunIndex == Gun::Saw) stopSaw();
    stopWalking();
    restPose();
}

// Leaves the gun sprite's actions alone, so gun frames under way play to their end.
void HeroControl::restPose() {
    idle_->setVisible(true);
    walk_->setVisible(false);
    walk_->stopAllActions();
    saw_->stopAllActions();
    killed_->stopAllActions();
}

void HeroControl::stopWalking() {
    moveRight = moveLeft = moveUp = moveDown = 0;
}

void HeroControl::startSaw() {
    gun_->stopAllActions();
    sawCutting = 1;
    gun_->runAction(actions::repeatForever(actions::animate(
        Animation::createNumbered(pictureName("H_%d_Cutter_", heroNumber(HeroIndex)), 1, 8, ".png", 0.1f))));
}

void HeroControl::stopSaw() {
    gun_->stopAllActions();  // the gun sprite keeps the cutting frame it showed last
    sawCutting = 0;
    audio::stopAllEffects();
}

// With a step of 4 to the right from x 100, the bodies go to 104 and, where the parts lead, the
// gun and hit box go to 108. The lead does not grow, because each step starts from the walk sprite
// again.
void HeroControl::placeParts(Vec2 body, Vec2 step) {
    const Vec2 next = body + step;
    // Where the plan says so, the parts after the body take the body's new point and step once more, so
    // they walk one step ahead of it.
    const Vec2 lead = battle_.plan().heroPartsLeadByOneStep ? next + step : next;
    idle_->setPosition(next);
    walk_->setPosition(next);
    for (Sprite* part : {gun_.get(), saw_.get(), killed_.get(), hitBox_.get()}) part->setPosition(lead);
    ballHitBox_->setPosition(lead.x, lead.y - kBallBoxBelow * battle_.scaleY);
}

void HeroControl::checkStatus() {
    const float m = battle_.scaleMin, sx = battle_.scaleX, sy = battle_.scaleY;
    // Pulls the knob in on each axis by itself, so a knob past a corner comes back to just inside
    // that corner.
    Vec2 k = knob_->position();
    if (k.y >= kBoxTop * m) k.y = (kBoxTop - 2) * m;
    if (k.y <= kBoxBottom * m) k.y = (kBoxBottom + 2) * m;
    if (k.x >= kBoxRight * m) k.x = (kBoxRight - 2) * m;
    if (k.x <= kBoxLeft * m) k.x = (kBoxLeft + 2) * m;
    knob_->setPosition(k);

    const float step = static_cast<float>(heroStep);
    // The bound is tested before the step, so the hero can end up to one step past it: with scaleX
    // 1, from x 100 in steps of 4 it reaches 1008, still passes, and stops at 1012.
    if (moveRight == 1 && walk_->position().x <= kMaxX * sx) placeParts(walk_->position(), {step * sx, 0});
    if (moveLeft == 1 && walk_->position().x >= kMinX * sx) placeParts(walk_->position(), {-step * sx, 0});
    if (moveUp == 1 && walk_->position().y <= kMaxY * sy) placeParts(walk_->position(), {0, step * sy});
    if (moveDown == 1 && walk_->position().y >= kMinY * sy) placeParts(walk_->position(), {0, -step * sy});
}

void HeroControl::fallOver() {
    const std::initializer_list<Sprite*> parts{idle_.get(), walk_.get(), saw_.get(), gun_.get(),
                                               killed_.get()};
    // Comes first, so that no running cycle changes the pictures of the fallen hero.
    for (Sprite* part : parts) part->stopAllActions();
    if (battle_.plan().heroTipsOverWhenKilled) {
        for (Sprite* part : parts) {
            part->setAnchorPoint({0.8f, -0.2f});
            part->setRotation(-90);
        }
        return;
    }
    // Tipped over, the standing pictures would land up to a body's length to the left, out of the window
    // at the start point. The killed pose lies where the hero stood instead.
    for (Sprite* part : {idle_.get(), walk_.get(), saw_.get(), gun_.get()}) part->setVisible(false);
    // The walk sprite still gives the place where the hero stood, though it has just been hidden.
    layInView(*killed_, walk_->boundingBox());
    killed_->setVisible(true);
}

// Moves the body by the difference between two bounding boxes, so it works for whatever anchor the
// picture has. The picture must not be larger than the window, since std::clamp needs its lower
// bound not above the upper one. Standing at mid x 100, a picture 260 wide would start at -30 and
// is moved to 0.
void HeroControl::layInView(Sprite& body, const Rect& standing) const {
    const Rect lying = body.boundingBox();
    const Size window = battle_.winSize;
    const float left =
        std::clamp(standing.midX() - lying.size.width / 2, 0.0f, window.width - lying.size.width);
    const float bottom = std::clamp(standing.origin.y, 0.0f, window.height - lying.size.height);
    body.setPosition(body.position() + Vec2{left - lying.origin.x, bottom - lying.origin.y});
}
