/*
 * Runs the boss on timers of the battle layer: a delayed entry, a repeating chase and a repeating
 * burst tick. Entry and chase come from ChasingBoss, while the burst is built here and takes the
 * chase over for a while. CheckGunAttack sets chaseSuspended_, clears attackReady and stops the
 * chase timer; the re-arm that ends the burst reaches onAttackReady, which starts the chase again.
 * Bullets and flashes are all queued as delayed actions when the burst begins.
 */
#include "battle/bosses/third_boss.hpp"

#include <array>

#include "battle/battle_layer.hpp"
#include "battle/names.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"

using namespace eng;

namespace {

constexpr float kEntryAfter = 1.0f;
constexpr float kChaseEvery = 1.5f;
constexpr float kChaseAfterBurst = 1.7f;
constexpr float kBurstEvery = 12.0f;
// As long as the gun frames: 17 frames of 0.2 s make 3.4 s. Change the two together, and keep this
// above the last shot time and below kBurstEvery.
constexpr float kBurstSeconds = 3.4f;
constexpr float kApproachSeconds = 18;
constexpr std::array<float, 4> kShotTimes = {1.0f, 1.4f, 1.8f, 2.2f};
constexpr float kBulletFlight = 2.0f;
constexpr double kBulletDamage = 16.66;

// The burst unschedules the chase by chaseKey, so the key must be the one the chase is scheduled
// under.
const ChasingBoss::Moves kMoves{
    .run = {"B_3_Body_Run_", 1, 15, ".png", 0.1f},
    .bite = {"B_3_Attack_W_Hand_", 1, 16, ".png", 0.1f},
    .rearmAfter = 1.4f,
    .chaseKey = "CheckMoveBoss",
    .chaseEvery = kChaseEvery,
    .death = {"Boss_3_Death_", 1, 13, ".png", 0.09f},
    .reward = 500,
    .rewardPicture = "500_ipad.png",
    .bulletKillBooksLevelCoinsFirst = true,
};

}  // namespace

ThirdBoss::ThirdBoss(BattleLayer& battle) : ChasingBoss(battle, kMoves) {}

float ThirdBoss::hitPointValue() const {
    return Zom_B3_Tag;
}

void ThirdBoss::startTimer(Tick slot) {
    switch (slot) {
        case Tick::BossEntry:
            battle_.scheduleOnce(
                "CreateBoss3", [this](float) { CreateBoss3(); }, kEntryAfter);
            break;
        case Tick::BossChase:
            scheduleChase(kChaseEvery);
            break;
        case Tick::BossGun:
            battle_.schedule(
                "CheckGunAttack", [this](float) { CheckGunAttack(); }, kBurstEvery);
            break;
        default:
            break;
    }
}

void ThirdBoss::CreateBoss3() {
    enter("B_3_Body_Run_1.png", 1.3f, static_cast<int>(Zom_B3_Tag), kApproachSeconds);
}

void ThirdBoss::CheckGunAttack() {
    // A burst tick that comes during another attack is dropped, not put off: the next chance is 12
    // s later.
    if (!sprite_ || !battle_.attackReady) return;
    BattleLayer& b = battle_;
    const float m = b.scaleMin;
    chaseSuspended_ = true;
    b.attackReady = false;
    b.unschedule(moves_.chaseKey);
    // Must come before BossAtteckGun, or it would stop the gun frames as well as the run.
    sprite_->stopAllActions();
    BossAtteckGun();

    auto flash = Sprite::create("G_F_B_1.png");
    flash->setPosition(40, 155);
    sprite_->addChild(flash);
    flash->setScale(0.6f);
    flash->setOpacity(0);
    const bool right = sprite_->isFlippedX();
    if (right) {
        flash->setPosition(180, 155);
        flash->setFlippedX(true);
    }
    const Vec2 at = sprite_->position();
    // Taken once for all four bullets, which fits because the boss stands still. Facing right at x
    // 500 with scaleMin 1, the muzzle is at x 540.
    const Vec2 muzzle{at.x + (right ? 40 : -40) * m, at.y + 45 * m};
    for (float after : kShotTimes) fireBullet(muzzle, right ? 1.0f : -1.0f, after);

    // The flashes are the layer's: they come due even when the boss has died meanwhile, and then find
    // the flash gone with the boss's other children.
    for (float after : kShotTimes) {
        b.runAction(actions::sequence(
            {actions::delay(after), actions::call([this, flash] { Boss2BulletAnim(flash); })}));
    }
}

// The last bullet leaves at 2.2 s and flies for 2 s, so it is still in the air 0.8 s after the
// re-arm at 3.4 s. The bullet's action keeps a plain pointer to bullets_, so the boss object must
// outlive the flight.
void ThirdBoss::fireBullet(Vec2 from, float direction, float after) {
    BattleLayer& b = battle_;
    auto bullet = Sprite::create("Bullet_Z4.png");
    b.addChild(bullet, 11);
    bullet->setScale(0.75f * b.scaleMin);
    bullet->setOpacity(0);
    bullets_.add(bullet);
    bullet->setPosition(from);
    SpriteList* list = &bullets_;
    Sprite* self = bullet.get();
    // It waits at the muzzle, unseen but able to hit, then flies level; spent, it leaves list and scene.
    bullet->runAction(
        actions::sequence({actions::delay(after), actions::fadeIn(0),
                           actions::moveTo(kBulletFlight, {from.x + direction * 1100 * b.scaleX, from.y}),
                           actions::call([list, self] { list->erase(self); }), actions::removeSelf()}));
}

void ThirdBoss::BossAtteckGun() {
    std::vector<std::string> frames;
    for (int i = 1; i <= 17; ++i) {
        // Picture i shows from (i - 1) * 0.2 s, so 6, 8 and 10 come up at 1.0, 1.4 and 1.8 s, with
        // the first three shots.
        const bool shooting = i == 6 || i == 8 || i == 10;
        frames.push_back(pictureName(shooting ? "B_3_Gun_Shoot_%d_Shoot.png" : "B_3_Gun_Shoot_%d.png", i));
    }
    sprite_->runAction(actions::animate(Animation::create(frames, 0.2f)));
    BattleLayer& b = battle_;
    b.scheduleOnce(
        "AttackTrue", [&b](float) { b.AttackTrue(); }, kBurstSeconds);
}

void ThirdBoss::Boss2BulletAnim(const RefPtr<Sprite>& flash) {
    if (!flash->parent()) return;  // the boss's death has taken it
    // Four pictures of 0.04 s take 0.16 s, so one flash is over before the next shot 0.4 s later.
    flash->runAction(actions::sequence(
        {actions::fadeIn(0), actions::animate(Animation::createNumbered("G_F_B_", 1, 4, ".png", 0.04f)),
         actions::fadeOut(0)}));
}

void ThirdBoss::onAttackReady() {
    // Without a burst there is no stopped chase to restart, so other re-arms change nothing here.
    if (!chaseSuspended_) return;
    chaseSuspended_ = false;
    chase();
    scheduleChase(kChaseAfterBurst);
}

void ThirdBoss::bulletReachedHero() {
    // A flat share, whoever the hero is; a bite's pending damage still lands.
    battle_.hud().lowerHealth(kBulletDamage);
}
