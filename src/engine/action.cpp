/*
 * Changes nodes over time in whole steps of a sixtieth of a second. An action is first started,
 * which binds it to a node and records the values it begins from, and then stepped until step
 * returns true. Timed actions turn the steps done into a share from 0 to 1 and set the node from
 * it, while Sequence and Spawn drive their members through the same two calls. Progress is kept
 * inside the action object, so one object must not run in two places at once. Other code builds
 * actions through the functions in the actions namespace.
 */
#include "action.hpp"

#include <cmath>

#include "animation.hpp"
#include "node.hpp"
#include "progress_bar.hpp"
#include "sprite.hpp"

namespace eng {

// Overrides call this first, since their own start and every later step work on target_.
void Action::start(Node* target) {
    target_ = target;
}

namespace {

// Whole steps in dt (the director always passes one step; a zero dt is the instant of a zero-length
// action inside a sequence).
int stepsIn(float dt) {
    // A positive dt counts as at least one step, so an action always moves on: 1/60 gives 1 and
    // 0.05 gives 3.
    return dt <= 0 ? 0 : std::max(1, int(std::lround(dt * 60.0f)));
}
// Rounds instead of cutting off, because 0.7f times 60 comes out just below 42. A short but
// positive time such as 0.005 still takes one step; only zero or less takes none.
int stepsOf(float seconds) {
    return seconds <= 0 ? 0 : std::max(1, int(std::lround(double(seconds) * 60.0)));
}

// An action that takes a fixed number of whole steps and sets its target from the share of them done.
class TimedAction : public Action {
  public:
    explicit TimedAction(float seconds) : seconds_(seconds), steps_(stepsOf(seconds)) {}
    float duration() const override { return seconds_; }
    // Resetting the count lets the same object run again, which a repeat relies on.
    void start(Node* target) override {
        Action::start(target);
        elapsed_ = 0;
    }
    bool step(float dt) override {
        // Counted before update is called, so the first share is 1/steps and not 0. The limit
        // keeps a large dt from passing the end.
        elapsed_ = std::min(steps_, elapsed_ + stepsIn(dt));
        bool done = elapsed_ >= steps_;
        // Testing done first makes the last share exactly 1 and avoids dividing by zero when the
        // action has no steps. With ten steps, the third call passes 0.3.
        update(done ? 1.0f : float(elapsed_) / float(steps_));
        return done;
    }

  protected:
    virtual void update(float t) = 0;
    int elapsedSteps() const { return elapsed_; }
    float seconds_;
    int steps_;

  private:
    int elapsed_ = 0;
};

// The starting point is read in start and not in the constructor, so inside a sequence the move
// begins where the earlier members left the node.
class MoveTo : public TimedAction {
  public:
    MoveTo(float s, Vec2 to) : TimedAction(s), to_(to) {}
    void start(Node* t) override {
        TimedAction::start(t);
        from_ = t->position();
    }
    void update(float t) override {
        // The end lands exactly; an axis that does not change is left alone, so it keeps its value bit for
        // bit (and whatever else placed it).
        Vec2 p = target_->position();
        if (to_.x != from_.x) p.x = t >= 1 ? to_.x : from_.x + (to_.x - from_.x) * t;
        if (to_.y != from_.y) p.y = t >= 1 ? to_.y : from_.y + (to_.y - from_.y) * t;
        target_->setPosition(p);
    }

  private:
    Vec2 to_, from_;
};

// Moves relative to where the node is. When something else also moves the node meanwhile, that change is
// kept, so moves add up; left alone, the node lands exactly on start + by.
class MoveBy : public TimedAction {
  public:
    MoveBy(float s, Vec2 by) : TimedAction(s), by_(by) {}
    void start(Node* t) override {
        TimedAction::start(t);
        base_ = last_ = t->position();
    }
    void update(float t) override {
        Vec2 p = target_->position();
        if (by_.x != 0) {
            // The gap between the node's place and what this action last wrote is movement from
            // elsewhere, and it is added to the base. Starting at 10 with by = 100 over four
            // steps, the first step writes 35; if something then shifts the node to 40, the base
            // becomes 15, the second step writes 65 and the move ends at 115.
            base_.x += p.x - last_.x;
            p.x = base_.x + (t >= 1 ? by_.x : by_.x * t);
        }
        if (by_.y != 0) {
            base_.y += p.y - last_.y;
            p.y = base_.y + (t >= 1 ? by_.y : by_.y * t);
        }
        // Must hold exactly what is written to the node, or the next step would take this action's
        // own movement for someone else's.
        last_ = p;
        target_->setPosition(p);
    }

  private:
    Vec2 by_, base_, last_;
};

class ScaleTo : public TimedAction {
  public:
    ScaleTo(float s, float sx, float sy) : TimedAction(s), toX_(sx), toY_(sy) {}
    void start(Node* t) override {
        TimedAction::start(t);
        fromX_ = t->scaleX();
        fromY_ = t->scaleY();
    }
    void update(float t) override {
        // The last step writes the wanted scale itself, as the interpolated sum could miss it by a
        // rounding error.
        target_->setScaleX(t >= 1 ? toX_ : fromX_ + (toX_ - fromX_) * t);
        target_->setScaleY(t >= 1 ? toY_ : fromY_ + (toY_ - fromY_) * t);
    }

  private:
    float toX_, toY_;
    float fromX_ = 1, fromY_ = 1;
};

class RotateTo : public TimedAction {
  public:
    RotateTo(float s, float degrees) : TimedAction(s), degrees_(degrees) {}
    void start(Node* t) override {
        TimedAction::start(t);
        from_ = t->rotation();
        // The short way round.
        float diff = std::fmod(degrees_ - from_, 360.0f);
        if (diff > 180) diff -= 360;
        if (diff < -180) diff += 360;
        to_ = from_ + diff;
    }
    void update(float t) override {
        if (t < 1) return target_->setRotation(from_ + (to_ - from_) * t);
        // Ends on the angle that was asked for and not on to_, so 370 is stored as 10 and repeated
        // turns do not pile up.
        target_->setRotation(degrees_);
    }

  private:
    float degrees_;
    float from_ = 0, to_ = 0;
};

class FadeTo : public TimedAction {
  public:
    FadeTo(float s, int to) : TimedAction(s), to_(to) {}
    void start(Node* t) override {
        TimedAction::start(t);
        from_ = t->opacity();
    }
    // Rounds to the nearest whole opacity, so halfway from 255 to 0 is 128. The end needs no case
    // of its own, since these small whole numbers come out exactly.
    void update(float t) override { target_->setOpacity(int(std::lround(from_ + (to_ - from_) * t))); }

  private:
    int to_, from_ = 255;
};

// Only the counting of steps in the base class matters here; the node is left alone.
class Delay : public TimedAction {
  public:
    using TimedAction::TimedAction;
    void update(float) override {}
};

class ProgressTo : public TimedAction {
  public:
    ProgressTo(float s, float to) : TimedAction(s), to_(to) {}
    void start(Node* t) override {
        TimedAction::start(t);
        // On a node that is not a progress bar the pointer stays null: nothing is drawn, but the
        // action still takes its full time, so a sequence around it keeps its timing.
        bar_ = dynamic_cast<ProgressBar*>(t);
        if (bar_) from_ = bar_->percentage();
    }
    void update(float t) override {
        if (bar_) bar_->setPercentage(t >= 1 ? to_ : from_ + (to_ - from_) * t);
    }

  private:
    float to_;
    float from_ = 0;
    ProgressBar* bar_ = nullptr;
};

class Animate : public TimedAction {
  public:
    // The base is initialised before animation_, so the pointer is still readable there and is
    // moved from last. Five frames of 0.1 s in two loops last 1 s; a loop count below 1 is taken
    // as 1.
    explicit Animate(RefPtr<Animation> a)
        : TimedAction(a->delayPerFrame() * float(a->frames().size()) * float(std::max(1, a->loops()))),
          animation_(std::move(a)) {}
    void start(Node* t) override {
        TimedAction::start(t);
        sprite_ = dynamic_cast<Sprite*>(t);
        // No frame has the index -1, so the first update always sets a texture, also when the
        // action is run again.
        shown_ = -1;
        original_ = sprite_ ? RefPtr<Texture>(sprite_->texture()) : nullptr;
    }
    void update(float t) override {
        auto& frames = animation_->frames();
        if (!sprite_ || frames.empty()) return;
        int total = int(frames.size()) * std::max(1, animation_->loops());
        int index = total - 1;
        if (t < 1) {
            // The step just taken covers [elapsed - 1, elapsed): show the last frame due by its start.
            double due = double(elapsedSteps() - 1) / 60.0;
            // The small addition makes up for float rounding: with a delay of 0.05f the fourth
            // step is due at 3/60, and the quotient falls just below 1, which would show the
            // second frame one step late. A delay of zero never gets here, because such an action
            // has no steps and its first share is already 1.
            index = std::min(total - 1, int(std::floor(due / animation_->delayPerFrame() + 1e-6)));
        }
        // Without this flag the last frame stays on the sprite after the end.
        if (t >= 1 && animation_->restoreOriginalFrame) {
            sprite_->setTexture(original_);
            return;
        }
        // The texture is set only when the frame changes, so one set by other code in between
        // stays until the next frame is due.
        if (index == shown_) return;
        shown_ = index;
        // The index runs on through all loops and is wrapped here: with five frames, index 7 is
        // the third picture.
        sprite_->setTexture(frames[size_t(index) % frames.size()]);
    }

  private:
    RefPtr<Animation> animation_;
    Sprite* sprite_ = nullptr;
    RefPtr<Texture> original_;
    int shown_ = -1;
};

// A zero-length action that does one thing.
class Instant : public Action {
  public:
    explicit Instant(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    bool step(float) override {
        fn_(target_);
        return true;
    }

  private:
    std::function<void(Node*)> fn_;
};

// Runs the current member of a list with the step it is given; zero-length members run at once, so they
// never cost a step of their own. Sequence and repeat are both this walk over a list of members.
class Sequence : public Action {
  public:
    Sequence(std::vector<RefPtr<Action>> steps, int times) : steps_(std::move(steps)), times_(times) {
        for (auto& s : steps_) once_ += s->duration();
    }
    // A list repeated forever reports a very long time, so a list or spawn around it treats it as
    // lasting and not as instant.
    float duration() const override { return times_ < 0 ? 1e9f : once_ * float(times_); }
    void start(Node* t) override {
        Action::start(t);
        index_ = 0;
        round_ = 0;
        started_ = false;
    }
    // Each call lets at most one lasting member use the step. After a three-step move, a call and
    // a delay, the third step ends the move, runs the call and starts the delay; the delay counts
    // its first step in the next call.
    bool step(float dt) override {
        // An empty list is finished at once, or never when it repeats forever. Returning here also
        // keeps the code below from indexing an empty vector.
        if (steps_.empty()) return times_ >= 0;
        bool used = false;
        while (times_ < 0 || round_ < times_) {
            Action* current = steps_[index_].get();
            // The flag outlives the call, so a member started at the end of one step is not
            // started again, and its progress reset, in the next.
            if (!started_) {
                current->start(target_);
                started_ = true;
            }
            bool instant = current->duration() <= 0;
            if (!instant && used) return false;
            if (!instant) used = true;
            if (!current->step(instant ? 0 : dt)) return false;
            // Makes the next member get its start, or the same one again when the list begins a
            // new round.
            started_ = false;
            if (++index_ == steps_.size()) {
                index_ = 0;
                ++round_;
                // A forever-repeated list of zero-length members runs once per step.
                if (times_ < 0 && once_ <= 0) return false;
            }
        }
        return true;
    }

  private:
    std::vector<RefPtr<Action>> steps_;
    int times_;
    float once_ = 0;
    size_t index_ = 0;
    int round_ = 0;
    bool started_ = false;
};

class Spawn : public Action {
  public:
    explicit Spawn(std::vector<RefPtr<Action>> together) : together_(std::move(together)) {}
    // Lasts as long as its longest member.
    float duration() const override {
        float d = 0;
        for (auto& a : together_) d = std::max(d, a->duration());
        return d;
    }
    void start(Node* t) override {
        Action::start(t);
        done_.assign(together_.size(), false);
        for (auto& a : together_) a->start(t);
    }
    // Members that have finished are not stepped again, and the loop does not stop early, so the
    // others all advance in the same step. A half-second move beside a one-second fade is done
    // after 30 steps and the whole after 60. An empty list finishes at once.
    bool step(float dt) override {
        bool all = true;
        for (size_t i = 0; i < together_.size(); ++i) {
            if (!done_[i]) done_[i] = together_[i]->step(together_[i]->duration() <= 0 ? 0 : dt);
            all = all && done_[i];
        }
        return all;
    }

  private:
    std::vector<RefPtr<Action>> together_;
    std::vector<bool> done_;
};

}  // namespace

namespace actions {
RefPtr<Action> moveTo(float s, Vec2 to) {
    return make<MoveTo>(s, to);
}
RefPtr<Action> moveBy(float s, Vec2 by) {
    return make<MoveBy>(s, by);
}
RefPtr<Action> scaleTo(float s, float scale) {
    return make<ScaleTo>(s, scale, scale);
}
RefPtr<Action> scaleTo(float s, float sx, float sy) {
    return make<ScaleTo>(s, sx, sy);
}
RefPtr<Action> rotateTo(float s, float degrees) {
    return make<RotateTo>(s, degrees);
}
RefPtr<Action> fadeTo(float s, int opacity) {
    return make<FadeTo>(s, opacity);
}
// Starts from the node's current opacity, so a node that is already at 255 shows no change.
RefPtr<Action> fadeIn(float s) {
    return make<FadeTo>(s, 255);
}
RefPtr<Action> fadeOut(float s) {
    return make<FadeTo>(s, 0);
}
RefPtr<Action> delay(float s) {
    return make<Delay>(s);
}
RefPtr<Action> sequence(std::vector<RefPtr<Action>> steps) {
    return make<Sequence>(std::move(steps), 1);
}
RefPtr<Action> spawn(std::vector<RefPtr<Action>> together) {
    return make<Spawn>(std::move(together));
}
RefPtr<Action> repeat(RefPtr<Action> action, int times) {
    // A negative count would mean forever to Sequence, so it is raised to 0, which finishes
    // without running the action.
    return make<Sequence>(std::vector<RefPtr<Action>>{std::move(action)}, std::max(0, times));
}
RefPtr<Action> repeatForever(RefPtr<Action> action) {
    return make<Sequence>(std::vector<RefPtr<Action>>{std::move(action)}, -1);
}
RefPtr<Action> call(std::function<void()> fn) {
    // The node is ignored, and an empty function is accepted and does nothing.
    return make<Instant>([fn = std::move(fn)](Node*) {
        if (fn) fn();
    });
}
RefPtr<Action> removeSelf() {
    return make<Instant>([](Node* n) { n->removeFromParent(); });
}
RefPtr<Action> show() {
    return make<Instant>([](Node* n) { n->setVisible(true); });
}
RefPtr<Action> hide() {
    return make<Instant>([](Node* n) { n->setVisible(false); });
}
RefPtr<Action> animate(RefPtr<Animation> animation) {
    return make<Animate>(std::move(animation));
}
RefPtr<Action> progressTo(float s, float percent) {
    return make<ProgressTo>(s, percent);
}
}  // namespace actions

}  // namespace eng
