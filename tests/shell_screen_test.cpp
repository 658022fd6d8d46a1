// The design space every screen lays itself out in, and the first-touch handling of the screen base.

#include <gtest/gtest.h>

#include "common/scene_manager.hpp"
#include "common/screen.hpp"
#include "engine/layer.hpp"
#include "harness/harness.hpp"

namespace {

// A screen that only remembers what reached it.
class ProbeScreen : public Screen {
  public:
    std::vector<eng::Vec2> began, ended;

  protected:
    bool build() override { return true; }
    void onTouchBegan(eng::Vec2 point) override { began.push_back(point); }
    void onTouchEnded(eng::Vec2 point) override { ended.push_back(point); }
};

// The factors are the window size over a 1024 x 768 design, so 1280 x 720 gives 1.25 and 0.9375,
// with 1.09375 as their mean. GetPosition scales the axes separately, while GetPositionMin uses
// the smaller factor for both, which puts x 512 at 640 and 480. The portrait window is the one
// case where the x factor is the smaller, so a minimum that just took scaleY would fail there.
TEST(ScreenTest, ScaleFactorsAndMappingsFollowTheWindow) {
    struct Case {
        eng::Size window;
        float scaleX, scaleY, scaleMin, scaleAvg;
        eng::Vec2 centre, centreMin;
    };
    const Case cases[] = {
        {{1024, 768}, 1, 1, 1, 1, {512, 384}, {512, 384}},
        {{1280, 720}, 1.25f, 0.9375f, 0.9375f, 1.09375f, {640, 360}, {480, 360}},
        {{2048, 1536}, 2, 2, 2, 2, {1024, 768}, {1024, 768}},
        {{2400, 1080}, 2.34375f, 1.40625f, 1.40625f, 1.875f, {1200, 540}, {720, 540}},
        {{768, 1024}, 0.75f, 1.3333334f, 0.75f, 1.0416667f, {384, 512}, {384, 288}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.window.width << " x " << c.window.height);
        Harness h({.window = c.window, .startGame = false});
        eng::RefPtr<ProbeScreen> screen = createScreen<ProbeScreen>();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->winSize, c.window);
        EXPECT_FLOAT_EQ(screen->scaleX, c.scaleX);
        EXPECT_FLOAT_EQ(screen->scaleY, c.scaleY);
        EXPECT_FLOAT_EQ(screen->scaleMin, c.scaleMin);
        EXPECT_FLOAT_EQ(screen->scaleAvg, c.scaleAvg);
        EXPECT_EQ(screen->GetPosition(512, 384), c.centre);
        EXPECT_EQ(screen->GetPositionMin(512, 384), c.centreMin);
    }
}

// The two touches end together as well, yet only one end may reach the probe. Its lists grow by
// one per handled event, so their sizes show what was ignored.
TEST(ScreenTest, OnlyTheFirstTouchOfAnEventCountsAndADisabledScreenHearsNothing) {
    Harness h({.window = {1280, 720}, .startGame = false});
    eng::RefPtr<ProbeScreen> screen = createScreen<ProbeScreen>();
    SceneManager::go(screen);
    h.step();

    // Two fingers in one event: only the first is stored and handled.
    eng::Director::get().eventDispatcher().touchesBegan({{1, {100, 720 - 200}}, {2, {900, 720 - 600}}});
    ASSERT_EQ(screen->began.size(), 1u);
    // The event carried y = 520, counted down from the top of the 720 high window, and the screen
    // reports 200, counted up from the bottom.
    EXPECT_EQ(screen->began[0], (eng::Vec2{100, 200}));
    EXPECT_EQ(screen->touchPoint, (eng::Vec2{100, 200}));
    eng::Director::get().eventDispatcher().touchesEnded({{1, {100, 720 - 200}}, {2, {900, 720 - 600}}});
    EXPECT_EQ(screen->ended.size(), 1u);

    // The count has to stay at 1 here and reach 2 after enabling, which shows that the earlier tap
    // was dropped and not held back.
    screen->TouchEnable(false);
    h.tap({300, 300});
    EXPECT_EQ(screen->began.size(), 1u);
    screen->TouchEnable(true);
    h.tap({512, 384});
    ASSERT_EQ(screen->began.size(), 2u);
    // touchPoint is in window coordinates, so the tapped design point has to be converted before
    // comparing.
    EXPECT_EQ(screen->touchPoint, h.toWindow({512, 384}));
}

}  // namespace
