#pragma once

#include "engine/label.hpp"
#include "engine/progress_bar.hpp"
#include "engine/sprite.hpp"

class BattleLayer;

// The level HUD: the banner that drops in with the level number, the health and ammo bars, the coin
// plate, the combo group with its one-second countdown, the red overlay that flashes when the hero is
// hurt, and in boss levels the boss health bar.
class Hud {
  public:
    explicit Hud(BattleLayer& battle) : battle_(battle) {}

    // The HUD is built in drawing order around the hero: the banner first, then (after the hero and the
    // joystick) the red overlay, the bars, and the coins and combo group.
    void buildBanner();
    void buildRedOverlay();
    void buildBars(bool withAmmo, bool withBossBar);
    void buildCoinsAndCombo();

    // Health and ammo in percent (the bars keep 0..100).
    float health() const { return healthBar_->percentage(); }
    void setHealth(float percent) { healthBar_->setPercentage(percent); }
    void lowerHealth(double percent);
    float ammo() const { return ammoBar_->percentage(); }
    void setAmmo(float percent) { ammoBar_->setPercentage(percent); }

    void showCoins(int coins);

    // The red overlay: a bite's flash lands with its damage (after 0.9 s), a hit's at once.
    void flashAfterBite();
    void flashNow();
    void clearFlash();

    // A kill that follows a kill: shows COMBO and restarts the one-second countdown.
    void DisplayCombo();
    void ComboProgress();

    // The boss health bar.
    void showBossBar();
    void hideBossBar();
    void lowerBossBar(float percent);

    eng::Label* coinLabel() const { return coinLabel_.get(); }

  private:
    BattleLayer& battle_;
    eng::RefPtr<eng::Sprite> banner_, redOverlay_, healthFrame_, ammoFrame_, coinPlate_;
    eng::RefPtr<eng::Sprite> comboPlate_, comboDigit_, comboLine_, bossPlate_, bossBack_;
    eng::RefPtr<eng::Label> bannerLabel_, coinLabel_;
    eng::RefPtr<eng::ProgressBar> healthBar_, ammoBar_, comboTimerBar_, bossBar_;
};
