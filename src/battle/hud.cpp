/*
 * Builds the level's HUD on the battle layer and changes it while the level runs. Health, ammo and
 * boss health are held as the percentages of their bars, so the build methods have to run before
 * anything reads or lowers them. Plates are placed at design points through GetPosition, while
 * their children use the plate's own units and scale with it. The combo countdown is a timer on
 * the battle layer that DisplayCombo starts and ComboProgress ends.
 */
#include "battle/hud.hpp"

#include "battle/battle_layer.hpp"
#include "battle/names.hpp"
#include "common/persisted_keys.hpp"
#include "engine/action.hpp"
#include "save/store.hpp"

using namespace eng;

namespace {

constexpr const char* kFont = "LobsterTwo-Bold.otf";
constexpr float kFontSize = 28;

// Midpoint x 0 with change rate {1, 0} pins the bar's left edge and lets only its width follow the
// percentage, so it empties from right to left. It starts full.
RefPtr<ProgressBar> makeBar(const char* picture) {
    auto bar = ProgressBar::create(picture);
    bar->setMidpoint({0, 0});
    bar->setBarChangeRate({1, 0});
    bar->setPercentage(100);
    return bar;
}

// The parent keeps the new sprite alive, so a caller that never changes it, as with the black bar
// backs, can drop the result.
RefPtr<Sprite> child(Node& parent, const char* picture, Vec2 at) {
    auto sprite = Sprite::create(picture);
    sprite->setPosition(at);
    parent.addChild(sprite);
    return sprite;
}

}  // namespace

void Hud::buildBanner() {
    BattleLayer& b = battle_;
    banner_ = Sprite::create("Level_Bord-ipad.png");
    banner_->setPosition(b.GetPosition(512, 950));
    banner_->setScale(b.scaleMin);
    b.addChild(banner_, 50);
    bannerLabel_ = Label::create(pictureName("%d", Store::get().getInt(key::LevelNumber)), kFont, kFontSize);
    bannerLabel_->setPosition(195, 38);
    banner_->addChild(bannerLabel_);
    // Drops in, shows the level number for 1.5 s and goes back up above the screen.
    banner_->runAction(
        actions::sequence({actions::moveTo(0.5f, b.GetPosition(512, 550)), actions::delay(1.5f),
                           actions::moveTo(0.5f, b.GetPosition(512, 900))}));
}

// Scaled by x and y separately, unlike the plates, so that it stretches with the screen in both
// directions. It stays in the scene at opacity 0 and a flash only changes that opacity.
void Hud::buildRedOverlay() {
    BattleLayer& b = battle_;
    redOverlay_ = Sprite::create("Hero_Killed.png");
    redOverlay_->setPosition(b.GetPosition(512, 384));
    redOverlay_->setScaleX(b.scaleX);
    redOverlay_->setScaleY(b.scaleY);
    redOverlay_->setOpacity(0);
    b.addChild(redOverlay_);
}

void Hud::buildBars(bool withAmmo, bool withBossBar) {
    BattleLayer& b = battle_;
    healthFrame_ = Sprite::create("Line_Heart-ipad.png");
    healthFrame_->setPosition(b.GetPosition(350, 70));
    healthFrame_->setScale(b.scaleMin);
    b.addChild(healthFrame_, 50);
    child(*healthFrame_, "Scrolbar_Black-ipad.png", {110, 43});
    healthBar_ = makeBar("Scrolbar_Red-ipad.png");
    healthBar_->setPosition(110, 43);
    healthFrame_->addChild(healthBar_);

    ammoFrame_ = Sprite::create("Gun_Life_line-ipad.png");
    ammoFrame_->setPosition(b.GetPosition(550, 70));
    ammoFrame_->setScale(b.scaleMin);
    b.addChild(ammoFrame_, 50);
    // Only hidden, not left out: ammo() and setAmmo() use ammoBar_ without a null check, so the
    // bar has to exist with every weapon.
    if (!withAmmo) ammoFrame_->setVisible(false);  // the saw has no ammo
    child(*ammoFrame_, "Scrolbar_Black-ipad.png", {110, 43});
    ammoBar_ = makeBar("Scrolbar_Green-ipad.png");
    ammoBar_->setPosition(110, 43);
    ammoFrame_->addChild(ammoBar_);

    // Without a boss bar these three pointers stay null, and the boss bar methods below must not
    // be called.
    if (withBossBar) {
        // Full but transparent until the boss enters.
        bossPlate_ = Sprite::create("Boss_bg-ipad.png");
        bossPlate_->setPosition(b.GetPosition(512, 680));
        bossPlate_->setScale(b.scaleMin);
        bossPlate_->setOpacity(0);
        b.addChild(bossPlate_);
        bossBack_ = child(*bossPlate_, "Boss_Line_Black-ipad.png", {158, 41});
        // Plate, back and bar each get their own opacity here, and showBossBar and hideBossBar
        // likewise fade all three.
        bossBack_->setOpacity(0);
        bossBar_ = makeBar("Boss_Line_Red-ipad.png");
        bossBar_->setOpacity(0);
        bossBar_->setPosition(158, 41);
        bossPlate_->addChild(bossBar_);
    }
}

void Hud::buildCoinsAndCombo() {
    BattleLayer& b = battle_;
    coinPlate_ = Sprite::create("Score-ipad.png");
    coinPlate_->setPosition(b.GetPosition(910, 70));
    coinPlate_->setScale(b.scaleMin);
    b.addChild(coinPlate_, 50);
    coinLabel_ = Label::create(pictureName("%d", CoinVal), kFont, kFontSize);
    coinLabel_->setPosition(110, 28);
    coinLabel_->setTextColor({255, 255, 255, 255});
    coinPlate_->addChild(coinLabel_);

    comboPlate_ = Sprite::create("Combo-ipad.png");
    comboPlate_->setPosition(b.GetPosition(120, 650));
    comboPlate_->setScale(b.scaleMin);
    comboPlate_->setOpacity(0);
    b.addChild(comboPlate_);
    // The digit starts with the picture for the current COMBO but stays transparent until
    // DisplayCombo shows the group.
    comboDigit_ = child(*comboPlate_, pictureName("Co_%d.png", COMBO).c_str(), {250, 25});
    comboDigit_->setOpacity(0);
    comboLine_ = child(*comboPlate_, "Combo_line.png", {130, -20});
    comboLine_->setOpacity(0);
    comboTimerBar_ = makeBar("Combo_line_1.png");
    comboTimerBar_->setPosition(130, -20);
    comboTimerBar_->setOpacity(0);
    comboPlate_->addChild(comboTimerBar_);
}

// The subtraction is done in double and narrowed only for the bar: 100 less 2.5 leaves 97.5.
void Hud::lowerHealth(double percent) {
    healthBar_->setPercentage(static_cast<float>(healthBar_->percentage() - percent));
}

void Hud::showCoins(int coins) {
    coinLabel_->setString(pictureName("%d", coins));
}

void Hud::flashAfterBite() {
    // A fade-in of 0 s jumps to full opacity, so the red appears at once and then dies away over
    // 0.7 s.
    redOverlay_->runAction(
        actions::sequence({actions::delay(0.9f), actions::fadeIn(0), actions::fadeOut(0.7f)}));
}

void Hud::flashNow() {
    redOverlay_->runAction(actions::sequence({actions::fadeIn(0), actions::fadeOut(0.7f)}));
}

void Hud::clearFlash() {
    // Stopping comes first: a bite flash still waiting out its 0.9 s delay would otherwise turn
    // the screen red after the opacity was cleared.
    redOverlay_->stopAllActions();
    redOverlay_->setOpacity(0);
}

void Hud::DisplayCombo() {
    // Writes the wrapped value back to COMBO itself, so at 50 the picture is Co_2.png and counting
    // goes on from 2.
    if (COMBO == 50) COMBO = 2;
    comboDigit_->setTexture(pictureName("Co_%d.png", COMBO));
    comboTimerBar_->setPercentage(100);
    // Dropping the running timer before scheduling it again gives each new kill a whole countdown
    // from 100.
    battle_.unschedule("ComboProgress");
    for (Node* node : {static_cast<Node*>(comboPlate_.get()), static_cast<Node*>(comboDigit_.get()),
                       static_cast<Node*>(comboLine_.get()), static_cast<Node*>(comboTimerBar_.get())}) {
        // Both fades take no time, so the group ends fully opaque.
        node->runAction(actions::sequence({actions::fadeOut(0), actions::fadeIn(0)}));
    }
    battle_.schedule(
        "ComboProgress", [this](float) { ComboProgress(); }, 0.1f);
}

// One countdown step, run every 0.1 s: 100, 90, 80 and so on, reaching 0 on the tenth step, about
// a second after the last kill. That step stops the timer and fades the group.
void Hud::ComboProgress() {
    comboTimerBar_->setPercentage(comboTimerBar_->percentage() - 10);
    if (comboTimerBar_->percentage() > 0) return;
    battle_.unschedule("ComboProgress");
    comboPlate_->runAction(actions::fadeOut(0.5f));
    comboDigit_->runAction(actions::fadeOut(0.5f));
    // The timer bar gets no fade, since at 0 percent it has no width left to show.
    comboLine_->runAction(actions::fadeOut(0.5f));
}

void Hud::showBossBar() {
    for (Node* node : {static_cast<Node*>(bossPlate_.get()), static_cast<Node*>(bossBack_.get()),
                       static_cast<Node*>(bossBar_.get())}) {
        node->runAction(actions::fadeIn(0.5f));
    }
}

void Hud::hideBossBar() {
    for (Node* node : {static_cast<Node*>(bossPlate_.get()), static_cast<Node*>(bossBack_.get()),
                       static_cast<Node*>(bossBar_.get())}) {
        node->runAction(actions::fadeOut(0.5f));
    }
}

// Takes a loss in percent of the full bar, not in hit points.
void Hud::lowerBossBar(float percent) {
    bossBar_->setPercentage(bossBar_->percentage() - percent);
}
