/*
 * Drives a boss that runs at the hero, from its entry through bites and hits to its death. A
 * repeating timer re-aims the run, while the attack tick starts a bite on contact, which stops
 * that timer, and a release starts it again. The sprite itself carries the state: its tag counts
 * the hits left and its opacity marks a bite in progress. After the kill sprite_ is null, which
 * the timer and the attack tick test before they touch it.
 */
#include "battle/bosses/chase.hpp"

#include <array>

#include "battle/battle_layer.hpp"
#include "battle/names.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"
#include "engine/platform_services.hpp"

using namespace eng;

namespace {

constexpr std::array<float, 5> kLanes = {170, 380, 590, 275, 485};

bool touches(const Node& a, const Node& b) {
    return a.boundingBox().intersectsRect(b.boundingBox());
}

}  // namespace

// Adds a move without stopping an earlier one, so callers stop the sprite's actions first. With
// scaleX 2 and 20 seconds per 1024, a horizontal distance of 1024 is 1024 / 2048 * 20 = 10
// seconds, the same as 512 at scaleX 1.
void reAim(eng::Sprite& boss, eng::Vec2 target, float scaleX, float secondsPer1024) {
    const eng::Vec2 at = boss.position();
    // The pictures face left; running right they are mirrored.
    const bool right = at.x <= target.x;
    boss.setFlippedX(right);
    const float distance = right ? target.x - at.x : at.x - target.x;
    boss.runAction(eng::actions::moveTo(distance / (1024 * scaleX) * secondsPer1024, target));
}

void ChasingBoss::enter(const char* picture, float scale, int tag, float approachSeconds) {
    BattleLayer& b = battle_;
    b.hud().showBossBar();
    // One hit takes one step off the bar: a value of 20 gives steps of 5, so 20 hits take 100.
    barStep_ = 100 / hitPointValue();
    const float y = kLanes[eng::random() % kLanes.size()];
    sprite_ = Sprite::create(picture);
    sprite_->setPosition(b.GetPosition(1100, y));
    sprite_->setScale(scale * b.scaleMin);
    b.addChild(sprite_, 10);
    sprite_->setTag(tag);
    runCycle();
    sprite_->runAction(actions::moveTo(approachSeconds, b.hero().hitBox()->position()));
}

// Repeats until stopped; starting it again without stopAllActions would run two cycles on one
// sprite.
void ChasingBoss::runCycle() {
    sprite_->runAction(actions::repeatForever(actions::animate(animationOf(moves_.run))));
}

void ChasingBoss::scheduleChase(float every) {
    battle_.schedule(
        moves_.chaseKey, [this](float) { chase(); }, every);
}

// The kill does not unschedule this timer, so a step can come when there is no sprite.
void ChasingBoss::chase() {
    if (!sprite_) return;
    sprite_->stopAllActions();
    runCycle();
    reAim(*sprite_, battle_.hero().hitBox()->position(), battle_.scaleX,
          static_cast<float>(battle_.plan().walkTime(ZombieKind::Basic)));
}

// A boss at y 400 with scaleY 1 compares the hero with 375: a hero at 380 stands further back and
// the boss gets 12, or 10 during an overlap; a hero at 370 gives 9.
int ChasingBoss::zAgainstHero(float heroY) const {
    if (heroY > sprite_->position().y - 25 * battle_.scaleY) return bossOverlap ? 10 : 12;
    return 9;
}

// Draw order follows the contact sprite, biting follows the hit box. A boss that stays on the hit
// box bites again as soon as attackReady returns; the opacity test limits the release to a boss
// that was biting.
void ChasingBoss::contactStep() {
    if (!sprite_) return;
    HeroControl& hero = battle_.hero();
    Sprite* contact = hero.contactSprite();
    if (touches(*sprite_, *contact)) sprite_->setZOrder(zAgainstHero(contact->position().y));
    const bool onHitBox = touches(*sprite_, *hero.hitBox());
    if (onHitBox && battle_.attackReady) {
        biteStart();
    } else if (!onHitBox && sprite_->opacity() <= Horde::kBiting) {
        release();
    }
}

// Clearing attackReady keeps further attacks waiting until AttackTrue. The chase timer has to go
// as well, since its next step would cut the bite pictures short and restart the run.
void ChasingBoss::biteStart() {
    BattleLayer& b = battle_;
    b.attackReady = false;
    audio::playEffect(sound::Equip);
    sprite_->setZOrder(zAgainstHero(b.hero().hitBox()->position().y));
    sprite_->setOpacity(Horde::kBiting);
    sprite_->stopAllActions();
    sprite_->runAction(actions::animate(animationOf(moves_.bite)));
    b.scheduleOnce(
        "AttackTrue", [&b](float) { b.AttackTrue(); }, moves_.rearmAfter);
    b.hud().flashAfterBite();
    b.scheduleBiteDamage();
    b.unschedule(moves_.chaseKey);  // it stays where it bites
}

// Aims at once because the rescheduled timer fires only after chaseEvery. A bite whose damage has
// not landed by now costs the hero nothing.
void ChasingBoss::release() {
    BattleLayer& b = battle_;
    scheduleChase(moves_.chaseEvery);
    sprite_->setOpacity(Horde::kWalking);
    sprite_->setZOrder(10);
    sprite_->stopAllActions();
    runCycle();
    b.hud().clearFlash();
    b.cancelBiteDamage();
    reAim(*sprite_, b.hero().hitBox()->position(), b.scaleX,
          static_cast<float>(b.plan().walkTime(ZombieKind::Basic)));
}

// Needs a live sprite. The tag is tested before it is lowered, so a boss entering with tag 20
// survives 20 hits and dies at the next.
void ChasingBoss::sawHit() {
    if (sprite_->tag() == 0) {
        kill(true);
    } else {
        hit(true);
    }
}

void ChasingBoss::bulletHit(SpriteList& bullets, Sprite* bullet) {
    if (sprite_->tag() == 0) {
        kill(false);
    } else {
        hit(false);
    }
    bullet->setVisible(false);
    bullets.erase(bullet);
}

void ChasingBoss::hit(bool bySaw) {
    BattleLayer& b = battle_;
    b.hud().lowerBossBar(barStep_);
    audio::playEffect(sound::Equip);
    sprite_->setTag(sprite_->tag() - 1);
    const bool flipped = sprite_->isFlippedX();
    const float offset = bySaw ? 60 * b.scaleMin : 40;  // the bullet's offset is in window units
    const Vec2 at = sprite_->position();
    b.hits().bloodSplash({flipped ? at.x - offset : at.x + offset, at.y}, flipped);
}

void ChasingBoss::kill(bool bySaw) {
    BattleLayer& b = battle_;
    b.hud().hideBossBar();
    // The stop silences every effect, so the saw is started again and the death sound must follow
    // it.
    if (bySaw) {
        audio::stopAllEffects();
        audio::playEffect(sound::Saw, true);
    }
    audio::playEffect(sound::BossDeath);
    const bool flipped = sprite_->isFlippedX();
    const Vec2 at = sprite_->position();
    const float left = 60 * b.scaleMin, right = bySaw ? 60 * b.scaleMin : 40;
    b.hits().bloodSplash({flipped ? at.x - left : at.x + right, at.y}, flipped);
    sprite_->setZOrder(bySaw ? 4 : 8);
    sprite_->removeAllChildren();
    sprite_->stopAllActions();
    if (bySaw) b.hits().bloodPool({at.x, at.y - 45 * b.scaleY}, "B_2.png");
    // Has to run while sprite_ is still set, because it reaches the sprite through it.
    playDeath();
    // Dead and out of the boss list: the other bullets of the same shot cannot kill or pay it again.
    sprite_->setTag(-1);
    sprite_ = nullptr;
    b.hits().rewardPicture({at.x, at.y + 100 * b.scaleMin}, moves_.rewardPicture);
    b.payKill(moves_.reward, !bySaw && moves_.bulletKillBooksLevelCoinsFirst);
}

void ChasingBoss::playDeath() {
    sprite_->runAction(actions::sequence({actions::animate(animationOf(moves_.death)), actions::delay(0.5f),
                                          actions::fadeOut(0.5f), actions::removeSelf()}));
}
