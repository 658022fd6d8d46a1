/*
 * Runs a boss that patrols up and down a fixed column and stops in firing bands to shoot bursts of
 * five bullets. The patrol timer moves it and re-arms the shot, the attack tick fires once it is
 * inside a band, and the burst suspends the patrol until AttackB2 schedules it again. The sprite's
 * opacity holds the heading and its tag the hits left, while shotDone_ and midBandUsed_ limit the
 * bursts. Steps already waiting on the battle layer outlive the boss, so they test dead_ or a null
 * sprite_.
 */
#include "battle/bosses/second_boss.hpp"

#include "battle/battle_layer.hpp"
#include "battle/names.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"
#include "engine/platform_services.hpp"

using namespace eng;

namespace {

constexpr float kEntryAfter = 0.01f;
constexpr float kFirstPatrolAfter = 2.0f;
constexpr float kPatrolEvery = 0.9f;
constexpr float kPatrolAgainAfter = 4.0f;  // after a burst's start; its first step comes 0.9 s later
constexpr float kColumn = 900, kEntryY = 384, kTop = 580, kBottom = 150;
constexpr float kSecondsPer550 = 10;  // patrol speed: 550 design units in 10 s
constexpr int kBurstBullets = 5;
constexpr float kBulletDamage = 16.66f;
constexpr int kReward = 300;
// The heading is stored as the sprite's opacity, so a fade or another opacity on the live boss
// would break the patrol.
constexpr int kHeadingUp = 255, kHeadingDown = 250;

// The firing bands, bounds included (design y).
struct Band {
    float from, to;
};
// The patrol runs at 55 units a second, so a 0.9 s step covers 49.5 units. That is less than the
// 60 of the middle band, so a step falls inside it on the way through.
constexpr Band kBands[] = {{577, 580}, {340, 400}, {200, 207}};

bool touches(const Node& a, const Node& b) {
    return a.boundingBox().intersectsRect(b.boundingBox());
}

}  // namespace

float SecondBoss::hitPointValue() const {
    return Zom_B2_Tag;
}

// Only the entry uses a slot of the plan; the patrol timers are started from the entry and from
// each burst.
void SecondBoss::startTimer(Tick slot) {
    if (slot == Tick::BossEntry) {
        battle_.scheduleOnce(
            "ZombieBoss2Anim", [this](float) { ZombieBoss2Anim(); }, kEntryAfter);
    }
}

void SecondBoss::ZombieBoss2Anim() {
    BattleLayer& b = battle_;
    b.hud().showBossBar();
    sprite_ = Sprite::create("Boss_2_Run_1.png");
    sprite_->setPosition(b.GetPosition(1100, kEntryY));
    sprite_->setScale(0.8f * b.scaleMin);
    b.addChild(sprite_, 10);
    sprite_->setTag(static_cast<int>(Zom_B2_Tag));
    barStep_ = 100 / Zom_B2_Tag;
    ZombieBoss2Anim_Body(sprite_.get());
    sprite_->runAction(actions::moveTo(1.5f, b.GetPosition(kColumn, kEntryY)));
    // The run to the column takes 1.5 s and must be over by the first patrol step, which stops all
    // actions and from then on keeps the x it finds.
    b.scheduleOnce(
        "MoveZombieY", [this](float) { MoveZombieY(); }, kFirstPatrolAfter);
}

void SecondBoss::ZombieBoss2Anim_Body(Sprite* boss) {
    boss->runAction(actions::repeatForever(
        actions::animate(Animation::createNumbered("Boss_2_Run_", 1, 8, ".png", 0.09f))));
}

// One patrol step: restarts the run pictures, heads for the end of the column and decides whether
// the next band may be fired in. The target lies at the far end, so the boss keeps moving between
// steps.
void SecondBoss::MoveZombieY() {
    BattleLayer& b = battle_;
    // Comes before the sprite test, so the attack tick starts even if the boss is already dead.
    // The flag keeps later steps from starting it again.
    if (!attackTickStarted_) {
        attackTickStarted_ = true;
        b.startAttackTick();
    }
    if (!sprite_) return;
    const float sy = b.scaleY, x = sprite_->position().x, y = sprite_->position().y;
    sprite_->stopAllActions();
    ZombieBoss2Anim_Body(sprite_.get());
    const bool inMiddleBand = y > 340 * sy && y < 400 * sy;
    if (sprite_->opacity() == kHeadingUp) {
        // The time is worked out anew from the distance left, which keeps the speed constant: from
        // y 305 at scaleY 1 it is (580 - 305) / 550 * 10 = 5 seconds.
        sprite_->runAction(actions::moveTo((kTop * sy - y) / (550 * sy) * kSecondsPer550, {x, kTop * sy}));
        // Re-arms the shot once per pass. After the burst the boss is still inside the band, and
        // without midBandUsed_ the next step would make it fire there again.
        if (inMiddleBand && !midBandUsed_) {
            midBandUsed_ = true;
            shotDone_ = false;
        } else if (y >= 578 * sy) {  // the top turn: the move up still completes
            midBandUsed_ = false;
            shotDone_ = false;
            sprite_->setOpacity(kHeadingDown);
        }
    } else if (sprite_->opacity() == kHeadingDown) {
        sprite_->runAction(
            actions::moveTo((y - kBottom * sy) / (550 * sy) * kSecondsPer550, {x, kBottom * sy}));
        log("Pos-%f", y);
        if (inMiddleBand && !midBandUsed_) {
            midBandUsed_ = true;
            shotDone_ = false;
        } else if (y < 207 * sy) {  // the bottom turn: the move down goes on until the next step
            // Re-arming here also covers a turn below the lowest band: a boss turning at 180 fires
            // when it climbs back through 200 to 207.
            midBandUsed_ = false;
            shotDone_ = false;
            sprite_->setOpacity(kHeadingUp);
        }
    }
}

// The bands are in design units and the sprite's y is in window units, so at scaleY 2 the middle
// band reaches from 680 to 800.
bool SecondBoss::inFiringBand(float y) const {
    const float sy = battle_.scaleY;
    for (const Band& band : kBands) {
        if (y >= band.from * sy && y <= band.to * sy) return true;
    }
    return false;
}

void SecondBoss::attackStep() {
    if (!sprite_) return;
    BattleLayer& b = battle_;
    Sprite* walk = b.hero().walk();
    if (touches(*sprite_, *walk)) {
        // With the boss at y 400 and scaleY 1, a hero at 375 or lower counts as nearer the viewer
        // and the boss drops to 9.
        const bool heroBelow = walk->position().y <= sprite_->position().y - 25 * b.scaleY;
        sprite_->setZOrder(heroBelow ? 9 : bossOverlap ? 11 : 12);
    }
    if (!shotDone_ && inFiringBand(sprite_->position().y)) burst();
}

// Marks the shot as done first, so the next attack tick does not start a second burst, and halts
// the patrol, whose step would stop the gun pictures and move the boss away from the muzzle point
// fixed below.
void SecondBoss::burst() {
    BattleLayer& b = battle_;
    const float m = b.scaleMin;
    shotDone_ = true;
    b.unschedule("MoveZombieY");
    sprite_->stopAllActions();

    // As a child of the boss the flash is placed in the boss's own coordinates, and the kill
    // removes it together with the other children.
    RefPtr<Sprite> flash = Sprite::create("G_F_B_1.png");
    flash->setPosition(-40, 95);
    sprite_->addChild(flash);

    const Vec2 start{sprite_->position().x - 130 * m, sprite_->position().y - 40 * m};
    std::vector<RefPtr<Sprite>> shots;
    // All five bullets exist and are listed from the start, transparent, and each waits for its
    // own delay.
    for (int k = 0; k < kBurstBullets; ++k) {
        auto bullet = Sprite::create("BulletBoss2.png");
        b.addChild(bullet, 11);
        bullet->setScale(0.75f * m);
        bullet->setOpacity(0);
        bullets_.add(bullet);
        shots.push_back(bullet);
    }
    for (const auto& bullet : shots) bullet->setPosition(start);

    // The gun frames and the flash, once a second; these steps hold the boss and its flash, so they are
    // safe after its death, when they do nothing. The flash leaves the boss after its last showing.
    RefPtr<Sprite> boss = sprite_;
    for (int k = 0; k < kBurstBullets; ++k) {
        const bool last = k == kBurstBullets - 1;
        // These run on the battle layer because stopping the boss's actions at the kill would not
        // reach them there; the called methods check for death themselves.
        b.runAction(actions::sequence({actions::delay(static_cast<float>(k)),
                                       actions::call([this, boss] { AttackBoss2(boss.get()); })}));
        b.runAction(
            actions::sequence({actions::delay(static_cast<float>(k)),
                               actions::call([this, flash, last] { Boss2BulletAnim(flash.get(), last); })}));
    }

    SpriteList* list = &bullets_;
    for (int k = 0; k < kBurstBullets; ++k) {
        Sprite* self = shots[k].get();
        std::vector<RefPtr<Action>> steps;
        // Bullet k leaves after k seconds and flies for 2, so the last one starts at 4 s and is
        // gone at 6 s.
        if (k > 0) steps.push_back(actions::delay(static_cast<float>(k)));
        steps.push_back(actions::fadeIn(0));
        steps.push_back(actions::moveTo(2.0f, {start.x - 1100 * b.scaleX, start.y}));
        // A spent bullet leaves the list with the scene.
        steps.push_back(actions::call([list, self] { list->erase(self); }));
        steps.push_back(actions::removeSelf());
        self->runAction(actions::sequence(steps));
    }

    // The last gun pictures start at 4 s and take 0.4 s. The patrol is scheduled at 4 s but first
    // steps at 4.9 s, so it does not cut them off.
    b.scheduleOnce(
        "AttackB2", [this](float) { AttackB2(); }, kPatrolAgainAfter);
}

// After the kill the sprite is still playing its death, and gun pictures would run over it.
void SecondBoss::AttackBoss2(Sprite* boss) {
    if (dead_) return;
    boss->runAction(actions::animate(Animation::createNumbered("Boss_2_Gun_Shoot_", 1, 4, ".png", 0.1f)));
}

void SecondBoss::Boss2BulletAnim(Sprite* flash, bool last) {
    if (dead_) return;
    // The fade-in undoes the fade-out that ended the previous showing of the same flash.
    std::vector<RefPtr<Action>> steps = {
        actions::fadeIn(0), actions::animate(Animation::createNumbered("G_F_B_", 1, 4, ".png", 0.04f)),
        actions::fadeOut(0)};
    // A burst's flash is done after its fifth showing: it goes, so that flashes do not pile up on the boss.
    if (last) steps.push_back(actions::removeSelf());
    flash->runAction(actions::sequence(steps));
}

// May fire after the boss has died; MoveZombieY then returns at its null test.
void SecondBoss::AttackB2() {
    battle_.schedule(
        "MoveZombieY", [this](float) { MoveZombieY(); }, kPatrolEvery);
}

void SecondBoss::bulletReachedHero() {
    battle_.hud().lowerHealth(kBulletDamage);
}

// The same count as for the chasing bosses: a hit at tag 0 kills, an earlier one lowers the tag.
void SecondBoss::sawHit() {
    if (sprite_->tag() == 0) {
        kill(true);
    } else {
        hit();
    }
}

void SecondBoss::bulletHit(SpriteList& bullets, Sprite* bullet) {
    if (sprite_->tag() == 0) {
        kill(false);
    } else {
        hit();
    }
    // Runs after a kill too, so the bullet is spent either way; sprite_ may be null here.
    bullet->setVisible(false);
    bullets.erase(bullet);
}

void SecondBoss::hit() {
    BattleLayer& b = battle_;
    b.hud().lowerBossBar(barStep_);
    audio::playEffect(sound::Equip);
    sprite_->setTag(sprite_->tag() - 1);
    // This boss is never mirrored, so the splash stays on its right.
    b.hits().bloodSplash({sprite_->position().x + 110 * b.scaleMin, sprite_->position().y});
}

void SecondBoss::kill(bool bySaw) {
    BattleLayer& b = battle_;
    b.hud().hideBossBar();
    // Turns the gun and flash steps still waiting from a burst into no-ops.
    dead_ = true;
    shotDone_ = false;
    sprite_->setTag(-1);
    if (bySaw) {
        audio::stopAllEffects();
        audio::playEffect(sound::Saw, true);
    }
    audio::playEffect(sound::BossDeath);
    // Copied while sprite_ is set, because the reward picture is placed after it has been cleared.
    const Vec2 at = sprite_->position();
    b.hits().bloodSplash({at.x + 110 * b.scaleMin, at.y});
    sprite_->setZOrder(bySaw ? 4 : 8);
    sprite_->removeAllChildren();
    sprite_->stopAllActions();
    if (bySaw) b.hits().bloodPool({at.x, at.y - 45 * b.scaleY}, "B_2.png");
    sprite_->runAction(
        actions::sequence({actions::animate(Animation::createNumbered("Boss_2_Death_", 1, 12, ".png", 0.09f)),
                           actions::delay(0.5f), actions::fadeOut(0.5f), actions::removeSelf()}));
    // Out of the boss list: no other bullet of the shot can kill or pay it again.
    sprite_ = nullptr;
    b.hits().rewardPicture({at.x, at.y + 100 * b.scaleMin}, "300_ipad.png");
    b.payKill(kReward, !bySaw);
}
