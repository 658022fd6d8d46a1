#pragma once

#include "battle/bosses/boss.hpp"
#include "battle/zombie_kinds.hpp"

// The chasing shared by the bosses that run at the hero: a move straight to the target, timed by the
// horizontal distance alone (1024 design units per `secondsPer1024`), facing the way it runs. A boss level
// with the hero (not the vertical difference) decides the time, so a boss exactly at the hero's height
// re-aims by the same rule.
void reAim(eng::Sprite& boss, eng::Vec2 target, float scaleX, float secondsPer1024);

// A boss that runs at the hero (the first and the third boss). It enters once, is re-aimed at the hero
// hit box by its chase timer, and in the attack tick is drawn against the hero, bites on the hero hit box
// while no other attack runs (its chase waits meanwhile) and, released, chases again at once. Hits lower
// the boss bar; the kill pays once and stays outside the combo. Each boss names its pictures, times and
// reward; any further attack is its own.
class ChasingBoss : public Boss {
  public:
    struct Moves {
        Frames run;            // the run cycle, repeated forever
        Frames bite;           // played once at a bite
        float rearmAfter;      // seconds from a bite's start to AttackTrue
        const char* chaseKey;  // the chase timer on the battle layer
        float chaseEvery;      // the chase's interval from the start and after a release
        Frames death;          // played once at the kill, then the sprite fades and goes
        int reward;
        const char* rewardPicture;
        bool bulletKillBooksLevelCoinsFirst;  // the order of the two coin bookings after a bullet kill
    };

    eng::Sprite* body() const override { return sprite_.get(); }
    void attackStep() override { contactStep(); }
    void sawHit() override;
    void bulletHit(SpriteList& bullets, eng::Sprite* bullet) override;

  protected:
    ChasingBoss(BattleLayer& battle, Moves moves) : Boss(battle), moves_(moves) {}

    // The boss enters at design x 1100 on one of the five lanes and runs at the hero hit box's point of
    // this moment for `approachSeconds`, until the first chase step replaces that move.
    void enter(const char* picture, float scale, int tag, float approachSeconds);
    // The chase timer (repeating) and one chase step: stop, run cycle from its first frame, re-aim.
    void scheduleChase(float every);
    void chase();
    void runCycle();
    // The boss's part of the attack tick: draw order against the hero, bite start, release.
    void contactStep();

    eng::RefPtr<eng::Sprite> sprite_;
    Moves moves_;

  private:
    int zAgainstHero(float heroY) const;
    void biteStart();
    void release();
    void hit(bool bySaw);
    void kill(bool bySaw);
    void playDeath();

    float barStep_ = 0;
};
