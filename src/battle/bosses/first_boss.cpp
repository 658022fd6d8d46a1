#include "battle/bosses/first_boss.hpp"

#include "battle/battle_layer.hpp"
#include "battle/bosses/chase.hpp"
#include "battle/names.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"
#include "engine/platform_services.hpp"

using namespace eng;

namespace {

constexpr float kChaseEvery = 1.7f;
constexpr float kEntryAfter = 2.0f;
constexpr int kApproachSeconds = 18;
constexpr int kReward = 100;
constexpr std::array<float, 5> kLanes = {170, 380, 590, 275, 485};

bool touches(const Node& a, const Node& b) {
    return a.boundingBox().intersectsRect(b.boundingBox());
}

}  // namespace

float FirstBoss::hitPointValue() const {
    return Zom_B1_Tag;
}

void FirstBoss::startTimer(Tick slot) {
    if (slot == Tick::BossChase) {
        battle_.schedule(
            "BossChase", [this](float) { CreateZombie(); }, kChaseEvery);
    } else if (slot == Tick::BossEntry) {
        battle_.scheduleOnce(
            "BossEntry", [this](float) { ZombieAnim(); }, kEntryAfter);
    }
}

void FirstBoss::ZombieAnim() {
    BattleLayer& b = battle_;
    b.hud().showBossBar();
    const float y = kLanes[eng::random() % kLanes.size()];
    sprite_ = Sprite::create("Boss_1_Run_1.png");
    sprite_->setPosition(b.GetPosition(1100, y));
    sprite_->setScale(b.scaleMin);
    b.addChild(sprite_, 10);
    sprite_->setTag(static_cast<int>(Zom_B1_Tag));
    barStep_ = 100 / Zom_B1_Tag;
    ZombieAnim_Body();
    sprite_->runAction(actions::moveTo(kApproachSeconds, b.hero().hitBox()->position()));
}

void FirstBoss::ZombieAnim_Body() {
    sprite_->runAction(actions::repeatForever(
        actions::animate(Animation::createNumbered("Boss_1_Run_", 1, 17, ".png", 0.1f))));
}

void FirstBoss::CreateZombie() {
    if (!sprite_) return;
    sprite_->stopAllActions();
    ZombieAnim_Body();
    reAim(*sprite_, battle_.hero().hitBox()->position(), battle_.scaleX,
          static_cast<float>(battle_.plan().walkTime(ZombieKind::Basic)));
}

void FirstBoss::Zombie_Attack() {
    sprite_->runAction(actions::animate(Animation::createNumbered("Boss_1_Attack_", 1, 14, ".png", 0.1f)));
    battle_.scheduleOnce(
        "AttackTrue", [this](float) { battle_.AttackTrue(); }, 1.4f);
}

void FirstBoss::ZombieDeath_anim1() {
    sprite_->runAction(
        actions::sequence({actions::animate(Animation::createNumbered("Boss_1_Death_", 1, 13, ".png", 0.09f)),
                           actions::delay(0.5f), actions::fadeOut(0.5f), actions::removeSelf()}));
}

int FirstBoss::zAgainstHero(float heroY) const {
    if (heroY > sprite_->position().y - 25 * battle_.scaleY) return bossOverlap ? 10 : 12;
    return 9;
}

void FirstBoss::attackStep() {
    if (!sprite_) return;
    BattleLayer& b = battle_;
    HeroControl& hero = b.hero();
    if (touches(*sprite_, *hero.idle())) sprite_->setZOrder(zAgainstHero(hero.idle()->position().y));
    const bool onHitBox = touches(*sprite_, *hero.hitBox());
    if (onHitBox && b.attackReady) {
        b.attackReady = false;
        audio::playEffect(sound::Equip);
        sprite_->setZOrder(zAgainstHero(hero.hitBox()->position().y));
        sprite_->setOpacity(253);
        sprite_->stopAllActions();
        Zombie_Attack();
        b.hud().flashAfterBite();
        b.scheduleBiteDamage();
        b.unschedule("BossChase");  // it stays where it bites
    } else if (!onHitBox && sprite_->opacity() <= 253) {
        b.schedule(
            "BossChase", [this](float) { CreateZombie(); }, kChaseEvery);
        sprite_->setOpacity(255);
        sprite_->setZOrder(10);
        sprite_->stopAllActions();
        ZombieAnim_Body();
        b.hud().clearFlash();
        b.cancelBiteDamage();
        reAim(*sprite_, hero.hitBox()->position(), b.scaleX,
              static_cast<float>(b.plan().walkTime(ZombieKind::Basic)));
    }
}

void FirstBoss::sawHit() {
    if (sprite_->tag() == 0) {
        kill(true);
    } else {
        hit(true);
    }
}

void FirstBoss::bulletHit(SpriteList& bullets, Sprite* bullet) {
    const bool lastHit = sprite_->tag() == 0;
    if (lastHit) {
        kill(false);
    } else {
        hit(false);
    }
    bullet->setVisible(false);
    bullets.erase(bullet);
}

void FirstBoss::hit(bool bySaw) {
    BattleLayer& b = battle_;
    b.hud().lowerBossBar(barStep_);
    audio::playEffect(sound::Equip);
    sprite_->setTag(sprite_->tag() - 1);
    const bool flipped = sprite_->isFlippedX();
    const float offset = bySaw ? 60 * b.scaleMin : 40;  // the bullet's offset is in window units
    const Vec2 at = sprite_->position();
    b.hits().bloodSplash({flipped ? at.x - offset : at.x + offset, at.y}, flipped);
}

void FirstBoss::kill(bool bySaw) {
    BattleLayer& b = battle_;
    b.hud().hideBossBar();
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
    ZombieDeath_anim1();
    // Dead and out of the boss list: the other bullets of the same shot cannot kill or pay it again.
    sprite_->setTag(-1);
    sprite_ = nullptr;
    b.hits().rewardPicture({at.x, at.y + 100 * b.scaleMin}, "100_ipad.png");
    b.payKill(kReward);
}
