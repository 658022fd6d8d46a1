#include "director.hpp"

#include <cmath>

#include "action_manager.hpp"
#include "platform_services.hpp"
#include "save/store.hpp"
#include "scheduler.hpp"

namespace eng {

Director& Director::get() {
    // Never destroyed: nodes and textures that die late in the process still find it.
    static auto* director = [] {
        Store::setMessages(messageBox, withdrawMessageBox);  // the save's messages, through the host
        return new Director;
    }();
    return *director;
}

void Director::setPlatform(Renderer* renderer, SoundDevice* sound, HostServices* host) {
    if (renderer != renderer_) textures_.reset();
    renderer_ = renderer;
    sound_ = sound;
    host_ = host;
}

Size Director::winSize() const {
    return renderer_ ? renderer_->windowSize() : Size{1024, 768};
}

void Director::runWithScene(RefPtr<Scene> scene) {
    if (running_) return replaceScene(std::move(scene));
    next_ = std::move(scene);
    swapScene();
}

void Director::replaceScene(RefPtr<Scene> scene) {
    if (!scene) return;
    // From now on nothing of the old scene runs; the switch itself waits until the step or touch event
    // that asked for it is over, so the old scene is not torn down under its own feet.
    next_ = std::move(scene);
    if (!inStep_ && touchDepth_ == 0) swapScene();
}

void Director::swapScene() {
    if (!next_) return;
    RefPtr<Scene> old = std::move(running_);
    running_ = std::move(next_);
    next_ = nullptr;
    if (old) {
        old->onExit();
        old->cleanupSubtree();
    }
    old = nullptr;
    running_->onEnter();
}

void Director::pause() {
    if (inStep_) {
        pendingPause_ = true;
        pendingResume_ = false;
    } else {
        paused_ = true;
    }
}

void Director::resume() {
    if (inStep_) {
        pendingResume_ = true;
        pendingPause_ = false;
    } else {
        paused_ = false;
    }
}

void Director::applyPendingPause() {
    if (pendingPause_) paused_ = true;
    if (pendingResume_) paused_ = false;
    pendingPause_ = pendingResume_ = false;
}

void Director::stopAnimation() {
    animating_ = false;
}

void Director::startAnimation() {
    animating_ = true;
    accumulator_ = 0;  // time in the background is not made up
}

void Director::tick(double realSeconds) {
    if (!animating_) return;
    runSteps(realSeconds);
    drawFrame();
}

void Director::runSteps(double realSeconds, const std::function<bool()>& stop) {
    accumulator_ += std::max(0.0, realSeconds);
    int steps = 0;
    // A little slack, so that a display ticking at exactly 60 Hz never loses a step to rounding.
    while (accumulator_ >= kStep - 1e-6 && steps < kMaxStepsPerTick && !(stop && stop())) {
        accumulator_ -= kStep;
        ++steps;
        step();
    }
    if (steps == kMaxStepsPerTick) accumulator_ = std::min(accumulator_, kStep);
    accumulator_ = std::max(accumulator_, 0.0);
}

void Director::step() {
    swapScene();
    ++steps_;
    inStep_ = true;
    if (running_ && !paused_) {
        auto replaced = [this] { return next_ != nullptr; };
        Scheduler::get().run(replaced);
        ActionManager::get().run(steps_, replaced);
    }
    dispatcher_.deliverPendingEnds();
    inStep_ = false;
    applyPendingPause();
    Store::get().commit();
    swapScene();
}

void Director::afterTouch() {
    dispatcher_.deliverPendingEnds();
    Store::get().commit();
    --touchDepth_;
    if (touchDepth_ == 0 && !inStep_) swapScene();
}

void Director::drawFrame() {
    if (!renderer_) return;
    renderer_->beginFrame();
    if (running_) running_->visit(*renderer_, Affine{});
    renderer_->endFrame();
}

void Director::end() {
    RefPtr<Scene> old = std::move(running_);
    running_ = nullptr;
    next_ = nullptr;
    if (old) {
        old->onExit();
        old->cleanupSubtree();
    }
    old = nullptr;
    dispatcher_.reset();
    paused_ = pendingPause_ = pendingResume_ = false;
    animating_ = true;
    accumulator_ = 0;
    hasPad_ = false;
}

}  // namespace eng
