#include "battle/mech_hero.hpp"

#include "battle/battle_layer.hpp"
#include "battle/names.hpp"
#include "common/persisted_keys.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"
#include "engine/platform_services.hpp"
#include "save/store.hpp"

using namespace eng;

namespace {

constexpr int kMechQuestKills = 600;
constexpr float kBallBoxBelow = 13;

// Where the twin guns' bullets start (design units times scaleMin from the body) and their flashes (the
// body's own units), by facing. The main list takes the left gun's bullet, the second list the right's.
struct TwinShot {
    Vec2 main, second, flashA, flashB;
};
constexpr TwinShot kFacingRight{{90, -20}, {50, -45}, {295, 130}, {215, 105}};
constexpr TwinShot kFacingLeft{{-90, -45}, {-50, -20}, {-25, 130}, {55, 105}};

}  // namespace

void MechHero::buildHero() {
    walk_ = makePart(pictureName("H_%d_Waking_1.png", heroNumber(Hero::Mech)), 1, 10, true);
    gun_ = Sprite::create("R_Gun_L_1.png");
    gun_->setPosition(131, 145);
    walk_->addChild(gun_);
    rightGun_ = Sprite::create("R_Gun_R_1.png");
    rightGun_->setPosition(131, 170);
    walk_->addChild(rightGun_, -1);  // behind the body
    buildHitBoxes();
}

void MechHero::LoadAnimation() {
    walk_->setVisible(true);
    walk_->stopAllActions();
    walk_->runAction(actions::repeatForever(actions::animate(Animation::createNumbered(
        pictureName("H_%d_Waking_", heroNumber(Hero::Mech)), 1, 15, ".png", 0.06f))));
}

void MechHero::restPose() {
    walk_->stopAllActions();  // the body stays on the frame it shows
}

void MechHero::setFlipped(bool flipped) {
    for (Sprite* part : {walk_.get(), gun_.get(), rightGun_.get()}) part->setFlippedX(flipped);
}

void MechHero::placeParts(Vec2 body, Vec2 step) {
    const Vec2 next = body + step;
    const Vec2 lead = battle_.plan().heroPartsLeadByOneStep ? next + step : next;
    walk_->setPosition(next);
    hitBox_->setPosition(lead);
    ballHitBox_->setPosition(lead.x, lead.y - kBallBoxBelow * battle_.scaleY);
}

void MechHero::fallOver() {
    walk_->stopAllActions();
    const Rect standing = walk_->boundingBox();
    walk_->setAnchorPoint({0.8f, -0.2f});
    walk_->setRotation(-90);  // the guns are its children and fall with it
    // Tipped about that point it would land a body's length to the left, out of the window at the start.
    layInView(*walk_, standing);
}

bool MechHero::fireOwnGuns() {
    BattleLayer& b = battle_;
    audio::playEffect(sound::Shot2);
    b.hud().setAmmo(b.hud().ammo() - kTwinGunsAmmoCost);
    gun_->runAction(actions::animate(Animation::createNumbered("R_Gun_L_", 1, 5, ".png", 0.1f)));
    rightGun_->runAction(actions::animate(Animation::createNumbered("R_Gun_R_", 1, 5, ".png", 0.1f)));

    const bool right = facing == 2;
    const TwinShot& shot = right ? kFacingRight : kFacingLeft;
    const float m = b.scaleMin, direction = right ? 1.0f : -1.0f;
    const Vec2 at = walk_->position();
    b.armoury().addBullet(0, {at.x + shot.main.x * m, at.y + shot.main.y * m}, direction);
    for (Vec2 point : {shot.flashA, shot.flashB}) {
        auto flash = Sprite::create("R_Bullet_Fire_2_1.png");
        walk_->addChild(flash);
        b.armoury().BulleteAnim(flash.get());
        flash->setFlippedX(!right);
        flash->setPosition(point);
    }
    b.armoury().addBullet(1, {at.x + shot.second.x * m, at.y + shot.second.y * m}, direction);
    return true;
}

bool MechHero::reloadOwnGuns() {
    BattleLayer& b = battle_;
    GunReloadIndex = true;
    // Every touch, joystick and fire alike, is off for the reload's second.
    b.TouchFalse();
    b.scheduleOnce(
        "TouchTrue",
        [&b](float) {
            // Touch stays off once the level has ended under its victory or defeat popup.
            if (!b.won() && !b.lost()) b.TouchTrue();
        },
        kTwinGunsReload);
    b.scheduleOnce(
        "ChangeReloadIndex", [&b](float) { b.armoury().ChangeReloadIndex(); }, kTwinGunsReload);
    audio::playEffect(sound::Reload);
    return true;
}

void MechHero::countKills(bool logCount) {
    Store& store = Store::get();
    store.setInt(key::MechCount, store.getInt(key::MechCount) + ZombieCount);
    if (logCount) log("Mech Count : %d", store.getInt(key::MechCount));
    if (completeQuest(Quest::Mech, store.getInt(key::MechCount) >= kMechQuestKills)) {
        battle_.hud().showCoins(CoinVal);
    }
}

void MechHero::onVictory() {
    countKills(false);
}

void MechHero::onDefeat() {
    Store::get().setBool(key::CommandoPurchase[6], false);  // the mech hero has to be bought again
    countKills(battle_.plan().logsMechCountAtDefeat);
}
