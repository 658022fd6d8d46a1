// Touches: menus claim what lands on their visible, enabled items before any listener, a cancelled finger
// acts on nothing, and the mend for fingers that lift while a listener is off.

#include <gtest/gtest.h>

#include "engine/director.hpp"
#include "engine/layer.hpp"
#include "engine/menu.hpp"
#include "engine/touch.hpp"
#include "harness/harness.hpp"

using namespace eng;

namespace {

struct TouchTest : ::testing::Test {
    Harness h{{.startGame = false}};
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Layer> layer = make<Layer>();
    RefPtr<TouchListener> listener = TouchListener::create();
    std::vector<std::string> events;  // "began 3", "ended 3", ...

    void SetUp() override {
        h.renderer().addPicture("button.png", {100, 50});
        h.renderer().addPicture("button_down.png", {100, 50});
        scene->addChild(layer);
        h.run(scene);
        auto record = [this](const char* what) {
            return [this, what](const std::vector<Touch*>& touches) {
                for (Touch* t : touches) events.push_back(std::string(what) + " " + std::to_string(t->id));
            };
        };
        listener->onTouchesBegan = record("began");
        listener->onTouchesMoved = record("moved");
        listener->onTouchesEnded = record("ended");
        Director::get().eventDispatcher().addListener(listener, layer.get());
    }
    RefPtr<MenuItemImage> button(Menu* menu, Vec2 at, int* presses) {
        auto item =
            MenuItemImage::create("button.png", "button_down.png", [presses](MenuItem*) { ++*presses; });
        item->setPosition(at);
        menu->addItem(item);
        return item;
    }
};

TEST_F(TouchTest, MenusClaimTouchesOnTheirVisibleEnabledItemsBeforeListeners) {
    RefPtr<Menu> menu = Menu::create();
    layer->addChild(menu, 10);
    int pressed = 0, hidden = 0, onTop = 0;
    auto item = button(menu.get(), {200, 200}, &pressed);
    auto invisible = button(menu.get(), {600, 200}, &hidden);
    invisible->setVisible(false);

    // Held on the button it looks pressed; lifting on it presses it. The listener sees nothing.
    h.touchDown(1, {200, 200});
    EXPECT_TRUE(item->isSelected());
    h.touchUp(1, {249, 224});
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(events.empty());

    struct Case {
        const char* what;
        Vec2 down, up;
        int presses;
        bool listenerSees;
    };
    const Case cases[] = {
        {"lifted off the button", {200, 200}, {400, 200}, 1, false},
        {"beside the button", {300, 200}, {300, 200}, 1, true},
        {"on a hidden button", {600, 200}, {600, 200}, 1, true},
        {"on the box edge", {250, 225}, {250, 225}, 2, false},
    };
    for (const Case& c : cases) {
        events.clear();
        h.touchDown(2, c.down);
        h.touchUp(2, c.up);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pressed, c.presses);
        EXPECT_EQ(events.empty(), !c.listenerSees);
    }
    EXPECT_EQ(hidden, 0);

    // A disabled menu or item takes no touch.
    events.clear();
    menu->setEnabled(false);
    h.tap({200, 200}, 3);
    menu->setEnabled(true);
    item->setEnabled(false);
    h.tap({200, 200}, 4);
    EXPECT_EQ(pressed, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"began 3", "ended 3", "began 4", "ended 4"}));

    // The topmost of two overlapping items takes the touch: the one drawn last.
    item->setEnabled(true);
    RefPtr<Menu> upper = Menu::create();
    layer->addChild(upper, 20);
    button(upper.get(), {220, 200}, &onTop);
    h.tap({210, 200});
    EXPECT_EQ(onTop, 1);
    EXPECT_EQ(pressed, 2);
}

// A finger cancelled (taken from the scene, as when a message comes over it) acts on nothing: a button
// pressed is drawn released again and does not act, and nothing hears the finger's moves or lift afterwards.
TEST_F(TouchTest, ACancelledFingerActsOnNothing) {
    RefPtr<Menu> menu = Menu::create();
    layer->addChild(menu, 10);
    int pressed = 0;
    auto item = button(menu.get(), {200, 200}, &pressed);
    auto cancel = [](int finger, Vec2 design) {
        Director::get().eventDispatcher().touchesCancelled({{finger, {design.x, 768 - design.y}}});
    };

    h.touchDown(1, {200, 200});
    ASSERT_FALSE(h.visibleSprites("button_down.png").empty());
    cancel(1, {200, 200});
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(h.visibleSprites("button_down.png").empty());
    EXPECT_FALSE(h.visibleSprites("button.png").empty());
    h.touchMove(1, {400, 200});
    h.touchMove(1, {200, 200});
    h.touchUp(1, {200, 200});
    EXPECT_EQ(pressed, 0);
    EXPECT_FALSE(item->isSelected());

    // On the field: a listener with no cancel handler of its own hears the cancel as the finger's end, one
    // with a handler the cancel alone; neither hears the finger after it.
    h.touchDown(2, {600, 600});
    cancel(2, {600, 600});
    h.touchMove(2, {610, 600});
    h.touchUp(2, {610, 600});
    listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches) {
        for (Touch* t : touches) events.push_back("cancelled " + std::to_string(t->id));
    };
    h.touchDown(3, {600, 600});
    cancel(3, {600, 600});
    h.touchUp(3, {600, 600});
    EXPECT_EQ(events, (std::vector<std::string>{"began 2", "ended 2", "began 3", "cancelled 3"}));

    // The button takes a new finger as ever.
    h.tap({200, 200}, 4);
    EXPECT_EQ(pressed, 1);
}

TEST_F(TouchTest, AFingerThatLiftsWhileTheListenerIsOffHasItsEndDeliveredWhenItIsOnAgain) {
    h.touchDown(1, {100, 100});
    listener->setEnabled(false);
    h.touchMove(1, {120, 100});
    h.touchUp(1, {120, 100});
    // A finger that goes down and up while the listener is off stays unseen.
    h.touchDown(2, {500, 500});
    h.touchUp(2, {500, 500});
    h.touchDown(3, {700, 500});  // still held when the listener comes back
    h.step(10);
    EXPECT_EQ(events, (std::vector<std::string>{"began 1"}));

    listener->setEnabled(true);
    h.step();
    EXPECT_EQ(events, (std::vector<std::string>{"began 1", "ended 1"}));
    // The finger that began while it was off: its moves and end are not seen either.
    h.touchMove(3, {710, 500});
    h.touchUp(3, {710, 500});
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TouchTest, ListenersOfNodesDrawnOnTopHearFirstAndAllFingersOfAnEventComeTogether) {
    RefPtr<Layer> top = make<Layer>();
    layer->addChild(top, 5);
    RefPtr<TouchListener> upper = TouchListener::create();
    std::vector<size_t> batch;
    Vec2 first;
    upper->onTouchesBegan = [&](const std::vector<Touch*>& touches) {
        events.push_back("upper");
        batch.push_back(touches.size());
        first = touches[0]->location;
    };
    Director::get().eventDispatcher().addListener(upper, top.get());
    Director::get().eventDispatcher().touchesBegan({{1, {10, 10}}, {2, {20, 20}}});
    EXPECT_EQ(events, (std::vector<std::string>{"upper", "began 1", "began 2"}));
    EXPECT_EQ(batch, (std::vector<size_t>{2}));
    // The window reports points from the top left; listeners get drawing coordinates, from the bottom left.
    EXPECT_EQ(first, (Vec2{10, 768 - 10}));
    top->removeFromParent();
    top = nullptr;  // its listener goes with it
    events.clear();
    Director::get().eventDispatcher().touchesEnded({{1, {10, 10}}, {2, {20, 20}}});
    EXPECT_EQ(events, (std::vector<std::string>{"ended 1", "ended 2"}));
}

}  // namespace
