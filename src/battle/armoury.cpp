#include "battle/armoury.hpp"

#include "battle/battle_layer.hpp"
#include "battle/names.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"

using namespace eng;

namespace {

// Where a shot's bullets start (design units times scaleMin, ahead of the gun sprite by the facing and
// below it) and where its muzzle flash sits (the gun picture's own units, facing right / left).
struct ShotLayout {
    float ahead;
    std::array<float, 3> below;  // per bullet list, for the first `bullets` lists
    int bullets;
    Vec2 flashRight, flashLeft;
};

ShotLayout layoutOf(Gun gun, Hero hero) {
    switch (gun) {
        case Gun::Pistol:
            if (hero == Hero::Hero3) return {20, {33, 0, 0}, 1, {140, 75}, {20, 75}};
            return {50, {33, 0, 0}, 1, {170, 75}, {-10, 75}};
        case Gun::Shotgun:
            return {50, {33, 0, 0}, 1, {170, 75}, {-10, 75}};
        case Gun::BlueGun:
            return {50, {41, 0, 0}, 1, {170, 60}, {-10, 60}};
        case Gun::VioletGun:
            return {50, {23, 63, 0}, 2, {170, 62}, {-10, 62}};
        case Gun::Destroyer:
            return {50, {45, 5, 85}, 3, {170, 58}, {-10, 58}};
        default:
            return {50, {33, 0, 0}, 1, {170, 75}, {-10, 75}};
    }
}

bool isHandGun(Gun gun) {
    return toInt(gun) >= 1 && toInt(gun) <= 5;
}

}  // namespace

float Armoury::fireDelayFor(int upgrade) const {
    for (const GunDelay& delay : battle_.plan().fireDelays) {
        if (delay.gun == GunIndex) return delay.byUpgrade[upgrade >= 1 && upgrade <= 6 ? upgrade : 0];
    }
    return fireDelay(GunIndex, upgrade);
}

void Armoury::CheckGunPower() {
    if (GunIndex != Gun::Saw && GunIndex != Gun::TwinGuns && !isHandGun(GunIndex)) return;
    if (GunIndex == Gun::TwinGuns && !battle_.plan().playsMech) return;  // no twin guns before Level 8
    const int upgrade = upgradeLevel(GunIndex);
    // The saw and the twin guns have no fire delay and no reload timer of their own.
    const bool timed = isHandGun(GunIndex);
    if (timed) {
        // A fire delay that is still pending keeps its end (scheduling it again changes only its interval).
        battle_.scheduleOnce(
            "ChangeBulletIndex", [this](float) { ChangeBulletIndex(); }, fireDelayFor(upgrade));
    }
    const HitPoints hp = weaponHitPoints(GunIndex, upgrade);
    Zom_Tag = hp.kind[1];
    Zom_2_Tag = hp.kind[2];
    Zom_3_Tag = hp.kind[3];
    Zom_4_Tag = hp.kind[4];
    Zom_5_Tag = hp.kind[5];
    Zom_6_Tag = hp.kind[6];
    Zom_7_Tag = hp.kind[7];
    Zom_B1_Tag = hp.boss[1];
    Zom_B2_Tag = hp.boss[2];
    Zom_B3_Tag = hp.boss[3];
    if (timed && battle_.hud().ammo() <= 1) {
        battle_.scheduleOnce(
            "ChangeReloadIndex", [this](float) { ChangeReloadIndex(); }, reloadTime(GunIndex, upgrade));
    }
}

void Armoury::ChangeBulletIndex() {
    BulletDelayIndex = false;
}

void Armoury::ChangeReloadIndex() {
    GunReloadIndex = false;
    battle_.hud().setAmmo(100);
}

void Armoury::fire() {
    if (isSaw()) {
        audio::stopAllEffects();
        audio::playEffect(sound::Saw, true);
        battle_.hero().startSaw();
        return;
    }
    if (battle_.hero().fireOwnGuns()) return;  // the mech hero's twin guns
    if (GunReloadIndex || BulletDelayIndex) return;
    shoot();
}

void Armoury::shoot() {
    Hud& hud = battle_.hud();
    HeroControl& hero = battle_.hero();
    const WeaponRow& weapon = weaponRow(GunIndex);
    if (hud.ammo() > 1) {
        BulletDelayIndex = true;
        CheckGunPower();
    }
    audio::playEffect(weapon.shotSound);
    hud.setAmmo(static_cast<float>(static_cast<double>(hud.ammo()) - weapon.ammoCost));

    const int h = heroNumber(HeroIndex), g = gunNumber(GunIndex);
    hero.gun()->runAction(actions::animate(
        Animation::create({pictureName("H_%d_G_%d_1.png", h, g), pictureName("H_%d_G_%d.png", h, g)}, 0.1f)));

    const float s = hero.facing == 2 ? 1.0f : -1.0f;
    const ShotLayout layout = layoutOf(GunIndex, HeroIndex);
    const Vec2 gun = hero.gun()->position();
    const float m = battle_.scaleMin;

    // The main bullet is made first, then the flash; the further bullets start their flights before it.
    auto main = Sprite::create("Bullet.png");
    battle_.addChild(main, 11);
    main->setScale(m);
    bullets[0].add(main);

    auto flash = Sprite::create("R_Bullet_Fire_2_1.png");
    hero.gun()->addChild(flash);
    flash->setFlippedX(hero.facing == 1);
    flash->setPosition(hero.facing == 2 ? layout.flashRight : layout.flashLeft);
    BulleteAnim(flash.get());

    for (int list = 1; list < layout.bullets; ++list) {
        addBullet(list, {gun.x + s * layout.ahead * m, gun.y - layout.below[list] * m}, s);
    }
    main->setPosition(gun.x + s * layout.ahead * m, gun.y - layout.below[0] * m);
    fly(0, main.get(), s);
}

void Armoury::addBullet(int list, Vec2 start, float direction) {
    auto bullet = Sprite::create("Bullet.png");
    battle_.addChild(bullet, 11);
    bullet->setScale(battle_.scaleMin);
    bullets[list].add(bullet);
    bullet->setPosition(start);
    fly(list, bullet.get(), direction);
}

void Armoury::fly(int list, Sprite* bullet, float direction) {
    const Vec2 from = bullet->position();
    SpriteList* owner = &bullets[list];
    // A bullet that hit nothing leaves its list when its flight ends, so it can never hit later.
    bullet->runAction(
        actions::sequence({actions::moveTo(1.0f, {from.x + direction * 1100 * battle_.scaleX, from.y}),
                           actions::call([owner, bullet] { owner->erase(bullet); }), actions::removeSelf()}));
}

void Armoury::BulleteAnim(Sprite* flash) {
    flash->runAction(actions::sequence(
        {actions::animate(Animation::createNumbered("R_Bullet_Fire_2_", 1, 5, ".png", 0.04f)),
         actions::removeSelf()}));
}

void Armoury::reloadIfEmpty() {
    if (battle_.hud().ammo() > 1 || GunReloadIndex) return;
    if (battle_.hero().reloadOwnGuns()) return;  // the mech hero's twin guns
    if (isSaw()) return;
    GunReloadIndex = true;
    Sprite* gun = battle_.hero().gun();
    gun->stopAllActions();
    CheckGunPower();
    const int h = heroNumber(HeroIndex), g = gunNumber(GunIndex);
    const std::string fire = pictureName("H_%d_G_%d_1.png", h, g), rest = pictureName("H_%d_G_%d.png", h, g);
    gun->runAction(actions::animate(Animation::create({fire, rest, fire, rest}, 0.25f)));
    audio::playEffect(sound::Reload);
}
