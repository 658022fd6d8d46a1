#pragma once

#include <memory>

#include "battle/armoury.hpp"
#include "battle/attacks.hpp"
#include "battle/bosses/boss.hpp"
#include "battle/hero_control.hpp"
#include "battle/hits.hpp"
#include "battle/horde.hpp"
#include "battle/hud.hpp"
#include "battle/level_plan.hpp"
#include "battle/shooter_fire.hpp"
#include "battle/wave_machine.hpp"
#include "common/screen.hpp"
#include "engine/menu.hpp"

// The one battle that every level plays. It owns the components (HUD, hero, armoury, wave machine,
// horde, boss), builds the scene from the level's plan and wires their timers in the plan's order: the
// movement tick checkStatus, the attack tick CheckAttack, the hit tick CheckUpdate and, in boss levels,
// the draw-order resolver Check_Z_Order. It also ends the level: the victory and the defeat sequences.
//
// A level derives from it and hands it its plan (see battle.hpp).
class BattleLayer : public Screen {
  public:
    ~BattleLayer() override;

    const LevelPlan& plan() const { return plan_; }
    Hud& hud() { return *hud_; }
    HeroControl& hero() { return *hero_; }
    Armoury& armoury() { return *armoury_; }
    Horde& horde() { return *horde_; }
    WaveMachine& waves() { return *waves_; }
    Hits& hits() { return *hits_; }
    ShooterFire& shooterFire() { return *shooterFire_; }
    ShooterFire& volleyFire() { return *volleyFire_; }
    Boss* boss() { return boss_.get(); }

    // The ticks.
    void checkStatus() { hero_->checkStatus(); }
    void CheckAttack();
    void CheckUpdate();
    void Check_Z_Order();
    void CheckGunPower() { armoury_->CheckGunPower(); }
    // Starts the attack tick where the set-up does not (a boss may start it).
    void startAttackTick();

    // A new touch: the joystick or a fire touch.
    void TouchOnSprite();

    // Buttons and touch switches.
    void OnBack();
    void OnPause();
    void OnPlay();
    void TouchTrue() { TouchEnable(true); }
    void TouchFalse() { TouchEnable(false); }
    void PauseTime();
    eng::Menu* menu() const { return menu_.get(); }

    // One bite's damage (a direct call also cancels a bite's damage that has not landed yet).
    void AttackBloodMinus();
    // Schedules the damage of a bite that has just started; a release cancels it.
    void scheduleBiteDamage();
    void cancelBiteDamage();
    void AttackTrue() {
        attackReady = true;
        if (boss_) boss_->onAttackReady();
    }
    // The bite divisor of the current hero and weapon; 0 when the hero takes no damage.
    float biteDivisor() const;

    // Pays a kill: ZombieCount, the coin balance and this level's coins, with their log lines (this
    // level's coins first where the caller says so).
    void payKill(int coins, bool levelCoinsFirst = false);
    void countKill();

    bool attackReady = true;
    int escapeDamage = 17;
    int levelCoins = 0;

    // The level has been won (a won level skips the defeat test) or lost.
    bool won() const { return won_; }
    bool lost() const { return lost_; }

    static constexpr int kPopupZ = 500;

  protected:
    explicit BattleLayer(const LevelPlan& plan);

    bool build() override;
    void onEnter() override;
    void onExit() override;

    void touchesBegan(const std::vector<eng::Touch*>& touches) override;
    void touchesMoved(const std::vector<eng::Touch*>& touches) override;
    void touchesEnded(const std::vector<eng::Touch*>& touches) override;

  private:
    void resetLevelState();
    void buildScenery();
    void buildMenu();
    void LoadAllItem();
    void startTick(Tick tick);
    void openPopup(Popup mode);
    void winTest();
    void victory();
    void defeatTest();
    void defeat();
    void payLevelQuests();
    void logListSizes();

    const LevelPlan& plan_;
    std::unique_ptr<Hud> hud_;
    std::unique_ptr<HeroControl> hero_;
    std::unique_ptr<Armoury> armoury_;
    std::unique_ptr<WaveMachine> waves_;
    std::unique_ptr<Horde> horde_;
    std::unique_ptr<Hits> hits_;
    std::unique_ptr<Attacks> attacks_;
    std::unique_ptr<ShooterFire> shooterFire_;
    std::unique_ptr<ShooterFire> volleyFire_;
    std::unique_ptr<Boss> boss_;
    std::vector<AttackPass> attackPasses_;
    eng::RefPtr<eng::Menu> menu_;
    eng::RefPtr<eng::MenuItemImage> pauseItem_, playItem_, backItem_;
    bool won_ = false;
    bool lost_ = false;
};
