// The scheduler and the director's step: whole steps, equal lengths, rescheduling, callbacks that change
// the timers they run among, pause after the step, and scene replacement.

#include <gtest/gtest.h>

#include <vector>

#include "engine/action.hpp"
#include "engine/director.hpp"
#include "engine/layer.hpp"
#include "harness/harness.hpp"

using namespace eng;

namespace {

// A running scene of the test's own, and a log of which step each callback ran in.
struct SchedulerTest : ::testing::Test {
    Harness h{{.startGame = false}};
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Node> node = Node::create();
    std::vector<std::pair<std::string, int>> log;
    int stepNo = 0;

    void SetUp() override {
        scene->addChild(node);
        h.run(scene);
    }
    Node::TimerFn note(std::string name) {
        return [this, name](float) { log.push_back({name, stepNo}); };
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            ++stepNo;
            h.step();
        }
    }
    std::vector<int> stepsOf(const std::string& name) const {
        std::vector<int> out;
        for (auto& [n, s] : log)
            if (n == name) out.push_back(s);
        return out;
    }
};

TEST_F(SchedulerTest, IntervalsCountInWholeStepsStartingWithTheNextStep) {
    struct Case {
        float seconds;
        int firstStep;
        int runsIn600Steps;
    };
    // 0.01 s is shorter than a step and runs once per step; 2.0 s is always 120 steps.
    const Case cases[] = {{0.01f, 1, 600}, {1.0f / 60, 1, 600}, {0.3f, 18, 33}, {0.5f, 30, 20},
                          {1.7f, 102, 5},  {2.0f, 120, 5},      {10.5f, 630, 0}};
    for (const Case& c : cases) {
        log.clear();
        std::string key = "every " + std::to_string(c.seconds);
        node->schedule(key, note("t"), c.seconds);
        int start = stepNo;
        steps(600);
        node->unschedule(key);
        auto runs = stepsOf("t");
        SCOPED_TRACE(key);
        ASSERT_EQ(int(runs.size()), c.runsIn600Steps);
        if (!runs.empty()) {
            EXPECT_EQ(runs.front() - start, c.firstStep);
        }
    }
}

TEST_F(SchedulerTest, OneShotsAndRepeatingTimersOfEqualLengthFallDueInTheSameStep) {
    node->schedule("bite", note("bite"), 0.5f);
    steps(7);
    node->scheduleOnce("release", note("release"), 0.5f);
    node->schedule("again", note("again"), 0.5f);
    steps(120);
    auto release = stepsOf("release"), again = stepsOf("again");
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(release[0], 37);
    EXPECT_EQ(again.front(), release[0]);
    EXPECT_EQ(stepsOf("bite"), (std::vector<int>{30, 60, 90, 120}));
}

TEST_F(SchedulerTest, SchedulingAgainChangesOnlyTheIntervalAndAPendingOneShotKeepsItsEnd) {
    node->schedule("tick", note("tick"), 1.0f);
    node->scheduleOnce("once", note("once"), 1.0f);
    steps(40);
    // 40 steps are counted already; the new interval of 0.5 s is due at once, the one-shot keeps step 60.
    node->schedule("tick", note("tick"), 0.5f);
    node->scheduleOnce("once", note("once"), 3.0f);
    node->schedule("once", note("once"), 0.1f);
    steps(100);
    EXPECT_EQ(stepsOf("tick"), (std::vector<int>{41, 71, 101, 131}));
    EXPECT_EQ(stepsOf("once"), (std::vector<int>{60}));
    EXPECT_FALSE(node->isScheduled("once"));
    // Unscheduling what is not scheduled does nothing.
    node->unschedule("never");
    EXPECT_TRUE(node->isScheduled("tick"));
}

TEST_F(SchedulerTest, CallbacksMayScheduleUnscheduleAndRemoveAnythingThemselvesIncluded) {
    RefPtr<Node> other = Node::create();
    scene->addChild(other);
    int rearmed = 0;
    // A one-shot that sets itself again at once runs every 10 steps.
    std::function<void(float)> again = [&](float) {
        log.push_back({"again", stepNo});
        if (++rearmed < 3) node->scheduleOnce("again", again, 10.0f / 60);
    };
    node->scheduleOnce("again", again, 10.0f / 60);
    // A repeating timer that stops itself after its second run.
    int selfRuns = 0;
    node->schedule(
        "self",
        [&](float) {
            log.push_back({"self", stepNo});
            if (++selfRuns == 2) node->unschedule("self");
        },
        5.0f / 60);
    // In step 20, the first timer removes the other node, whose timer would have run later in that step,
    // and sets a new timer, which must not run in the step that set it.
    node->schedule(
        "killer",
        [&](float) {
            log.push_back({"killer", stepNo});
            other->removeFromParent();
            other = nullptr;
            node->unschedule("killer");
            node->schedule("born", note("born"), 1.0f / 60);
        },
        20.0f / 60);
    other->schedule("victim", note("victim"), 20.0f / 60);
    steps(40);
    EXPECT_EQ(stepsOf("again"), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(stepsOf("self"), (std::vector<int>{5, 10}));
    EXPECT_EQ(stepsOf("killer"), (std::vector<int>{20}));
    EXPECT_TRUE(stepsOf("victim").empty());
    EXPECT_EQ(stepsOf("born").front(), 21);
}

TEST_F(SchedulerTest, ANodesTimersRunInTheOrderScheduledAndOneScheduledAgainGoesLast) {
    node->schedule("a", note("a"), 1.0f / 60);
    node->schedule("b", note("b"), 1.0f / 60);
    node->schedule("c", note("c"), 1.0f / 60);
    steps(1);
    node->unschedule("a");
    node->schedule("a", note("a"), 1.0f / 60);
    log.clear();
    steps(1);
    std::vector<std::string> order;
    for (auto& [name, s] : log) order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(SchedulerTest, TimersSetDuringSetUpCountFromWhenTheSceneRuns) {
    steps(50);
    RefPtr<Scene> next = Scene::create();
    next->schedule("wave", note("wave"), 2.0f);
    steps(30);  // the new scene is not running yet: nothing counts
    Director::get().replaceScene(next);
    int start = stepNo;
    steps(200);
    ASSERT_FALSE(stepsOf("wave").empty());
    EXPECT_EQ(stepsOf("wave").front() - start, 120);
}

TEST_F(SchedulerTest, APauseTakesEffectAfterTheCurrentStep) {
    node->schedule(
        "pauser",
        [&](float) {
            log.push_back({"pauser", stepNo});
            Director::get().pause();
            node->unschedule("pauser");
        },
        3.0f / 60);
    node->schedule("tick", note("tick"), 1.0f / 60);
    node->runAction(actions::sequence({actions::delay(3.0f / 60), actions::call([&] {
                                           log.push_back({"action", stepNo});
                                       })}));
    steps(10);
    // In step 3 the timer after the pausing one and the due action still ran; then nothing until resumed.
    EXPECT_EQ(stepsOf("tick"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(stepsOf("action"), (std::vector<int>{3}));
    EXPECT_TRUE(Director::get().isPaused());
    Director::get().resume();
    steps(2);
    EXPECT_EQ(stepsOf("tick"), (std::vector<int>{1, 2, 3, 11, 12}));
}

TEST_F(SchedulerTest, OnceAReplacementIsAskedForNothingOfTheOldSceneRunsAgain) {
    RefPtr<Scene> next = Scene::create();
    next->schedule("new", note("new"), 1.0f / 60);
    node->schedule(
        "switcher",
        [&](float) {
            log.push_back({"switcher", stepNo});
            Director::get().replaceScene(next);
        },
        5.0f / 60);
    node->schedule("later", note("later"), 1.0f / 60);
    node->runAction(actions::repeatForever(actions::call([&] { log.push_back({"action", stepNo}); })));
    steps(10);
    EXPECT_EQ(stepsOf("switcher"), (std::vector<int>{5}));
    EXPECT_EQ(stepsOf("later"), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(stepsOf("action"), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(stepsOf("new"), (std::vector<int>{6, 7, 8, 9, 10}));
    EXPECT_EQ(Director::get().runningScene(), next.get());
    EXPECT_FALSE(node->isRunning());
    // The old scene's timers and actions were cleared, not merely left waiting.
    EXPECT_FALSE(node->isScheduled("later"));
    EXPECT_EQ(node->numberOfRunningActions(), 0);
}

TEST_F(SchedulerTest, TheClockRunsWholeStepsAndDoesNotMakeUpAStall) {
    struct Case {
        double hz;
        int frames;
        int expectedSteps;
    };
    // One second of frames at 50, 60 and 144 Hz is 60 steps; a 10 s stall is a few steps only.
    const Case cases[] = {{50, 50, 60}, {60, 60, 60}, {144, 144, 60}, {0.1, 1, Director::kMaxStepsPerTick}};
    for (const Case& c : cases) {
        uint64_t before = Director::get().stepCount();
        for (int i = 0; i < c.frames; ++i) Director::get().tick(1.0 / c.hz);
        SCOPED_TRACE(c.hz);
        EXPECT_NEAR(double(Director::get().stepCount() - before), c.expectedSteps, 1);
        Director::get().startAnimation();  // forgets the remainder
    }
}

}  // namespace
