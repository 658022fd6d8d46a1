// Actions, frame animations and drawing: exact landings, zero-length members, side-by-side order, the
// sizes animation frames give, what children inherit, bars and the texture cache.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "engine/action.hpp"
#include "engine/animation.hpp"
#include "engine/director.hpp"
#include "engine/layer.hpp"
#include "engine/progress_bar.hpp"
#include "engine/sprite.hpp"
#include "harness/harness.hpp"

using namespace eng;

namespace {

struct ActionTest : ::testing::Test {
    Harness h{{.startGame = false}};
    RefPtr<Scene> scene = Scene::create();

    void SetUp() override {
        h.renderer().addPicture("wide.png", {40, 20});
        h.renderer().addPicture("tall.png", {10, 50});
        h.renderer().addPicture("square.png", {30, 30});
        h.run(scene);
    }
    RefPtr<Sprite> sprite(const std::string& picture, Vec2 at = {}) {
        RefPtr<Sprite> s = Sprite::create(picture);
        s->setPosition(at);
        scene->addChild(s);
        return s;
    }
    // The draw calls of one frame that show a picture.
    std::vector<HeadlessRenderer::DrawCall> drawn(const std::string& picture) {
        h.draw();
        std::vector<HeadlessRenderer::DrawCall> out;
        for (auto& call : h.renderer().drawCalls())
            if (call.name == picture) out.push_back(call);
        return out;
    }
};

TEST_F(ActionTest, MovesLandExactlyOnTheirLastStepAndAHorizontalMoveKeepsYBitForBit) {
    struct Case {
        float seconds;
        Vec2 start, by;
        int steps;
    };
    const Case cases[] = {{1.0f, {0, 0}, {100, 50}, 60},
                          {0.7f, {12.345f, 123.456f}, {333.3f, 0}, 42},
                          {2.3f, {-7.1f, 300.01f}, {-1024.7f, 0}, 138},
                          {0.35f, {1.1f, 2.2f}, {0, -0.3f}, 21}};
    for (const Case& c : cases) {
        for (bool relative : {false, true}) {
            RefPtr<Sprite> s = sprite("square.png", c.start);
            Vec2 target{c.start.x + c.by.x, c.start.y + c.by.y};
            s->runAction(relative ? actions::moveBy(c.seconds, c.by) : actions::moveTo(c.seconds, target));
            SCOPED_TRACE(std::to_string(c.seconds) + (relative ? " by" : " to"));
            for (int i = 1; i < c.steps; ++i) {
                h.step();
                if (c.by.y == 0) {
                    ASSERT_EQ(std::bit_cast<uint32_t>(s->position().y), std::bit_cast<uint32_t>(c.start.y));
                }
                ASSERT_EQ(s->numberOfRunningActions(), 1) << "finished early, at step " << i;
            }
            h.step();
            EXPECT_EQ(s->position(), target);
            EXPECT_EQ(s->numberOfRunningActions(), 0);
        }
    }
}

TEST_F(ActionTest, ZeroLengthMembersCostNoStepAndActionsRunSideBySideInTheOrderStarted) {
    RefPtr<Sprite> s = sprite("square.png");
    std::vector<std::string> calls;
    int stepNo = 0;
    auto mark = [&](std::string name) {
        return actions::call([&, name] { calls.push_back(name + "@" + std::to_string(stepNo)); });
    };
    s->runAction(actions::sequence({mark("a"), actions::moveTo(0, {5, 5}), mark("b"), actions::delay(0.5f),
                                    mark("c"), actions::delay(0.5f), actions::delay(0), mark("d")}));
    s->runAction(mark("second"));
    s->runAction(actions::repeat(actions::sequence({actions::delay(0.25f), mark("r")}), 2));
    // Two fades on one node both set its opacity until each ends.
    s->runAction(actions::fadeTo(0.5f, 0));
    s->runAction(actions::fadeTo(1.0f, 255));
    for (stepNo = 1; stepNo <= 61; ++stepNo) {
        h.step();
        if (stepNo == 1) {
            EXPECT_EQ(s->position(), (Vec2{5, 5}));
        }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"a@1", "b@1", "second@1", "r@15", "c@30", "r@30", "d@60"}));
    EXPECT_EQ(s->opacity(), 255);
}

TEST_F(ActionTest, AnimationsSetAFrameOnlyWhenItFallsDueAndGiveTheSpriteItsSize) {
    RefPtr<Sprite> s = sprite("square.png");
    auto animation = Animation::create({"wide.png", "tall.png", "wide.png"}, 0.1f);
    s->runAction(actions::animate(animation));
    struct Expect {
        int step;
        Size size;
    };
    // Each frame shows for 6 steps; the last one stays.
    const Expect expected[] = {{1, {40, 20}},  {6, {40, 20}},  {7, {10, 50}},
                               {12, {10, 50}}, {13, {40, 20}}, {40, {40, 20}}};
    int stepNo = 0;
    for (const Expect& e : expected) {
        while (stepNo < e.step) {
            h.step();
            ++stepNo;
        }
        EXPECT_EQ(s->contentSize(), e.size) << "step " << e.step;
    }
    EXPECT_EQ(s->texture()->name(), "wide.png");
    EXPECT_EQ(s->numberOfRunningActions(), 0);

    // Between its frames an animation leaves the picture alone, so another change shows until the next one.
    s->runAction(actions::animate(Animation::create({"tall.png", "square.png"}, 0.5f)));
    h.step();
    s->setTexture("wide.png");
    h.step(28);
    EXPECT_EQ(s->texture()->name(), "wide.png");
    h.step(2);
    EXPECT_EQ(s->texture()->name(), "square.png");
}

TEST_F(ActionTest, ChildrenInheritTransformAndVisibilityButNotOpacityOrFlip) {
    RefPtr<Sprite> parent = sprite("wide.png", {100, 100});
    RefPtr<Sprite> child = Sprite::create("square.png");
    child->setPosition(60, 10);
    parent->addChild(child);
    RefPtr<Sprite> behind = Sprite::create("tall.png");
    parent->addChild(behind, -1);

    // Drawing order: negative z behind the parent, then the parent, then the child.
    h.draw();
    std::vector<std::string> order;
    for (auto& call : h.renderer().drawCalls()) order.push_back(call.name);
    EXPECT_EQ(order, (std::vector<std::string>{"tall.png", "wide.png", "square.png"}));

    // Positive angles turn clockwise: the child, right of the parent's centre, ends up below it.
    parent->setRotation(90);
    parent->setScale(2);
    Vec2 centre = child->convertToWorldSpace({15, 15});
    // The child's centre is 40 right of the parent's anchor; turned and doubled, it is 80 below.
    EXPECT_NEAR(centre.x, 100, 1e-3);
    EXPECT_NEAR(centre.y, 100 - 80, 1e-3);
    parent->setRotation(0);
    parent->setScale(1);

    // A transparent parent draws nothing itself; its child keeps its own opacity.
    parent->setOpacity(0);
    child->setOpacity(128);
    EXPECT_TRUE(drawn("wide.png").empty());
    ASSERT_EQ(drawn("square.png").size(), 1u);
    EXPECT_EQ(drawn("square.png")[0].vertices[0].color.a, 128);

    // Flip is the sprite's own: the parent's picture mirrors, the child's does not.
    parent->setOpacity(255);
    parent->setFlippedX(true);
    auto uMin = [](const HeadlessRenderer::DrawCall& call) { return call.vertices[0].uv.x; };
    EXPECT_EQ(uMin(drawn("wide.png")[0]), 1.0f);
    EXPECT_EQ(uMin(drawn("square.png")[0]), 0.0f);

    // Hidden: nothing of the subtree is drawn, but boxes and actions stay.
    parent->setVisible(false);
    child->runAction(actions::moveBy(1, {10, 0}));
    EXPECT_TRUE(drawn("square.png").empty());
    h.step(60);
    EXPECT_EQ(child->position(), (Vec2{70, 10}));
    EXPECT_EQ(child->boundingBox().size, (Size{30, 30}));
}

TEST_F(ActionTest, EqualZDrawsInTheOrderAddedAndBoxEdgesTouch) {
    RefPtr<Sprite> first = sprite("wide.png"), second = sprite("tall.png"), third = sprite("square.png");
    first->setZOrder(1);
    second->setZOrder(1);
    h.draw();
    std::vector<std::string> order;
    for (auto& call : h.renderer().drawCalls()) order.push_back(call.name);
    EXPECT_EQ(order, (std::vector<std::string>{"square.png", "wide.png", "tall.png"}));

    Rect a = first->boundingBox();  // 40 x 20 about (0, 0)
    EXPECT_TRUE(a.containsPoint({20, 10}));
    EXPECT_TRUE(a.containsPoint({-20, -10}));
    EXPECT_FALSE(a.containsPoint({20.01f, 0}));
    Rect touching{{20, -5}, {5, 5}};
    EXPECT_TRUE(a.intersectsRect(touching));
}

TEST_F(ActionTest, BarsClampTheirPercentageAndDrawOnlyTheShownShare) {
    RefPtr<ProgressBar> bar = ProgressBar::create("wide.png");
    bar->setPosition(200, 100);
    scene->addChild(bar);
    struct Case {
        float set, held;
    };
    for (Case c : {Case{-5, 0}, Case{150, 100}, Case{40, 40}, Case{0, 0}}) {
        bar->setPercentage(c.set);
        EXPECT_EQ(bar->percentage(), c.held);
    }
    bar->setPercentage(40);
    auto calls = drawn("wide.png");
    ASSERT_EQ(calls.size(), 1u);
    float minX = 1e9f, maxX = -1e9f, maxU = 0;
    for (auto& v : calls[0].vertices) {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
        maxU = std::max(maxU, v.uv.x);
    }
    // Left to right from the left edge: 40 % of the 40 pixel picture.
    EXPECT_FLOAT_EQ(minX, 180);
    EXPECT_FLOAT_EQ(maxX, 196);
    EXPECT_FLOAT_EQ(maxU, 0.4f);
    bar->runAction(actions::progressTo(0.5f, -20));
    h.step(30);
    EXPECT_EQ(bar->percentage(), 0);
    EXPECT_TRUE(drawn("wide.png").empty());
}

TEST_F(ActionTest, EmptyingTheTextureCacheKeepsTexturesInUseAndSharesThemAgain) {
    RefPtr<Sprite> shown = sprite("wide.png");
    Texture* texture = shown->texture();
    Director::get().textureCache().get("tall.png");  // loaded, then used by nobody
    size_t live = h.renderer().liveImages();
    Director::get().textureCache().removeAllTextures();
    EXPECT_EQ(h.renderer().liveImages(), live - 1);
    EXPECT_EQ(Director::get().textureCache().size(), 0u);
    RefPtr<Sprite> again = sprite("wide.png");
    EXPECT_EQ(again->texture(), texture);
    EXPECT_EQ(h.renderer().loads("wide.png"), 1);
    EXPECT_EQ(drawn("wide.png").size(), 2u);

    // Purging unused ones keeps what a node shows too.
    again->removeFromParent();
    again = nullptr;
    shown->setTexture("square.png");
    Director::get().textureCache().removeUnusedTextures();
    EXPECT_EQ(Director::get().textureCache().get("square.png").get(), shown->texture());
    EXPECT_EQ(h.renderer().loads("square.png"), 1);
}

TEST_F(ActionTest, AMissingPictureShowsNothingAndHasNoSize) {
    RefPtr<Sprite> missing = sprite("no such picture.png");
    EXPECT_EQ(missing->texture(), nullptr);
    EXPECT_EQ(missing->contentSize(), (Size{0, 0}));
    h.draw();
    EXPECT_TRUE(h.renderer().drawCalls().empty());
}

}  // namespace
