#include "harness.hpp"

#include <cmath>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "common/game_state.hpp"
#include "engine/platform_services.hpp"

// The game's start-up hook, when the game provides one (engine tests run without it).
eng::Application* createGameApplication() __attribute__((weak));

namespace {

std::filesystem::path makeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenderfall-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the string must be writable and end with them.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

// Walks the tree depth first, a parent before its children. `visible` carries the ancestors' state
// down, so with `onlyVisible` a hidden node cuts off its whole subtree, while an opacity of 0
// leaves out just that sprite and its children are still searched.
void collect(eng::Node* node, bool visible, const std::string& name, bool onlyVisible,
             std::vector<eng::Sprite*>& out) {
    visible = visible && node->isVisible();
    if (onlyVisible && !visible) return;
    if (auto* sprite = dynamic_cast<eng::Sprite*>(node)) {
        bool shown = !onlyVisible || sprite->opacity() > 0;
        if (shown && sprite->texture() && sprite->texture()->name() == name) out.push_back(sprite);
    }
    for (auto& child : node->children()) collect(child.get(), visible, name, onlyVisible, out);
}

}  // namespace

Harness::Harness(Options options) : options_(options), renderer_(QF_ASSET_DIR, options.window) {
    sound_.setAssetFolder(QF_ASSET_DIR);
    folder_ = options.saveFolder;
    if (folder_.empty()) {
        folder_ = makeTemporaryFolder();
        ownFolder_ = true;
    }
    // The clock must be set before launch() opens the store.
    if (options.movedSaveClock) {
        saveClock_ = std::make_shared<MovedClock>();
        eng::Store::setClock(saveClock_);
    }
    launch();
}

Harness::~Harness() {
    // Quitting comes first: it flushes and closes the store while the clock, platform and folder
    // are still there.
    quit();
    eng::Director::get().textureCache().removeAllTextures();
    eng::Director::get().setPlatform(nullptr, nullptr, nullptr);
    eng::setRandomSource({});
    if (saveClock_) eng::Store::setClock(nullptr);
    if (ownFolder_) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

void Harness::launch() {
    resetGameState();
    eng::Director& director = eng::Director::get();
    director.end();
    director.setPlatform(&renderer_, &sound_, &host_);
    eng::setWritablePath(folder_.string());
    eng::setAssetFolder(QF_ASSET_DIR);
    // Shared, because the std::function holding it may be copied, and copies must draw from one
    // sequence. Each launch seeds it anew, so a restart repeats the same numbers.
    auto generator = std::make_shared<std::mt19937>(options_.seed);
    eng::setRandomSource([generator] { return uint32_t((*generator)()); });
    eng::Store::get().open(folder_);
    // Only the game, where it is launched, keeps work of its own along with the save.
    eng::Store::keepAlong({});
    // The weak function's address is null when no game is linked in.
    if (options_.startGame && createGameApplication) {
        app_.reset(createGameApplication());
        app_->didFinishLaunching();
    }
}

void Harness::quit() {
    eng::Store::get().flush();
    eng::Director::get().end();
    app_.reset();
    eng::Store::get().close();
    eng::Director::get().textureCache().removeUnusedTextures();
}

// The folder stays, so the new launch opens the save that the old one left.
void Harness::restart() {
    quit();
    eng::Director::get().textureCache().removeAllTextures();
    sound_.clear();
    host_.messages.clear();
    launch();
}

void Harness::enterBackground() {
    if (app_) app_->didEnterBackground();
    // After the app's own hook, so that changes made there are committed too.
    eng::Store::get().commitNow();
}

void Harness::enterForeground() {
    if (app_) app_->willEnterForeground();
}

std::set<std::string> Harness::missingAssets() const {
    std::set<std::string> all = renderer_.missingAssets();
    all.insert(sound_.missingAssets().begin(), sound_.missingAssets().end());
    return all;
}

void Harness::run(eng::RefPtr<eng::Scene> scene) {
    eng::Director::get().runWithScene(std::move(scene));
}

void Harness::step(int steps) {
    for (int i = 0; i < steps; ++i) {
        // One sixtieth of a second, moved before the step so that the step sees the new time.
        if (saveClock_) saveClock_->advance(std::chrono::microseconds(16'667));
        eng::Director::get().step();
        afterCommit();
    }
}

void Harness::afterCommit() {
    if (options_.waitForSave) eng::Store::get().settle();
}

void Harness::seconds(double s) {
    // Rounds to the nearest step: 0.5 s gives 30, 0.008 s gives none.
    step(int(std::lround(s * 60.0)));
}

// Passes time for the save alone, with no director step. The last turn is a whole one: 1 s in
// turns of 300 ms makes four, 1.2 s on the clock. `turn` must be above zero, or the loop never
// ends.
void Harness::heldFor(double s, std::chrono::milliseconds turn) {
    for (auto left = std::chrono::duration<double>(s); left.count() > 0; left -= turn) {
        if (saveClock_) saveClock_->advance(turn);
        eng::Store::get().commit();
        afterCommit();
    }
}

void Harness::draw() {
    eng::Director::get().drawFrame();
}

eng::Vec2 Harness::toWindow(eng::Vec2 design) const {
    eng::Size w = renderer_.windowSize();
    return {design.x * w.width / 1024.0f, design.y * w.height / 768.0f};
}

eng::Vec2 Harness::toDesign(eng::Vec2 window) const {
    eng::Size w = renderer_.windowSize();
    return {window.x * 1024.0f / w.width, window.y * 768.0f / w.height};
}

namespace {
// The dispatcher takes window points with the origin at the top left, as a window reports them.
std::vector<std::pair<int, eng::Vec2>> finger(const HeadlessRenderer& r, int id, eng::Vec2 window) {
    // Turns the y axis over: in a window 768 high, y 700 becomes 68.
    return {{id, {window.x, r.windowSize().height - window.y}}};
}
}  // namespace

void Harness::touchDown(int id, eng::Vec2 design) {
    eng::Director::get().eventDispatcher().touchesBegan(finger(renderer_, id, toWindow(design)));
    afterCommit();
}

void Harness::touchMove(int id, eng::Vec2 design) {
    eng::Director::get().eventDispatcher().touchesMoved(finger(renderer_, id, toWindow(design)));
    afterCommit();
}

void Harness::touchUp(int id, eng::Vec2 design) {
    eng::Director::get().eventDispatcher().touchesEnded(finger(renderer_, id, toWindow(design)));
    afterCommit();
}

void Harness::tap(eng::Vec2 design, int id) {
    touchDown(id, design);
    touchUp(id, design);
}

// Hidden sprites count too; the first in tree order is taken, or null when none fits.
eng::Sprite* Harness::findSprite(const std::string& pictureName) const {
    auto all = sprites(pictureName);
    return all.empty() ? nullptr : all.front();
}

std::vector<eng::Sprite*> Harness::sprites(const std::string& pictureName) const {
    std::vector<eng::Sprite*> out;
    if (scene()) collect(scene(), true, pictureName, false, out);
    return out;
}

std::vector<eng::Sprite*> Harness::visibleSprites(const std::string& pictureName) const {
    std::vector<eng::Sprite*> out;
    if (scene()) collect(scene(), true, pictureName, true, out);
    return out;
}

eng::Rect Harness::worldBox(const eng::Node* node) const {
    // All four corners are needed, since a turned node's extremes may lie at any of them: 100 by
    // 50 after a quarter turn gives a box 50 by 100.
    eng::Affine t = node->nodeToWorldTransform();
    eng::Size s = node->contentSize();
    eng::Vec2 a = t.apply({0, 0}), b = t.apply({s.width, s.height});
    eng::Vec2 c = t.apply({0, s.height}), d = t.apply({s.width, 0});
    float minX = std::min({a.x, b.x, c.x, d.x}), maxX = std::max({a.x, b.x, c.x, d.x});
    float minY = std::min({a.y, b.y, c.y, d.y}), maxY = std::max({a.y, b.y, c.y, d.y});
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

// The result is in design units, so it can be passed straight to tap().
eng::Vec2 Harness::designCentre(const eng::Node* node) const {
    eng::Rect box = worldBox(node);
    return toDesign({box.midX(), box.midY()});
}
