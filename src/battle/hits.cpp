/*
 * Finds overlaps between the hero's weapons and the zombies or boss, and turns each into a hit or
 * a kill. A zombie's node tag holds its remaining hit points: a hit above 0 lowers it, a hit at 0
 * kills, and -1 marks a dead one. Both passes walk the horde's lists in the plan's order, and a
 * kill or a spent bullet leaves its list in the middle of the walk. CheckComboStatus links hits to
 * later kills, since a hit that does not kill keeps the next kill out of the combo.
 */
#include "battle/hits.hpp"

#include <algorithm>

#include "battle/battle_layer.hpp"
#include "battle/names.hpp"
#include "common/tables.hpp"
#include "engine/action.hpp"
#include "engine/audio.hpp"
#include "engine/platform_services.hpp"

using namespace eng;

namespace {

bool touches(const Node& a, const Node& b) {
    return a.boundingBox().intersectsRect(b.boundingBox());
}

HitSource sourceOf(int list) {
    return list == 0 ? HitSource::MainBullet : list == 1 ? HitSource::SecondBullet : HitSource::ThirdBullet;
}

}  // namespace

void Hits::sawPass() {
    BattleLayer& b = battle_;
    HeroControl& hero = b.hero();
    // Kept as a lambda because the plan decides whether the boss is tested before or after the
    // zombies; just one of the two calls below runs.
    auto bossPass = [&] {
        if (Boss* boss = b.boss(); boss && boss->body()) {
            if (touches(*boss->body(), *hero.hitBox()) && hero.sawCutting == 1) boss->sawHit();
        }
    };
    if (b.plan().bossTakesHitsFirst) bossPass();
    for (ZombieKind kind : b.plan().order(b.plan().sawOrder)) {
        SpriteList& zombies = b.horde().list(kind);
        zombies.forEach([&](Sprite* zombie) {
            // Spawning sets the tag to the kind's hit point value cut to a whole number, so a new
            // zombie passes. One whose tag has been set higher is left alone.
            if (static_cast<float>(zombie->tag()) > hitPointValue(kind)) return;
            if (!touches(*zombie, *hero.hitBox()) || hero.sawCutting != 1) return;
            // A tag of 0 still needs one more hit, so a zombie spawned with tag 3 dies on the
            // fourth.
            if (zombie->tag() == 0) {
                kill(zombie, kind, HitSource::Saw, nullptr, nullptr);
            } else {
                hit(zombie, nullptr, nullptr);
            }
        });
    }
    if (!b.plan().bossTakesHitsFirst) bossPass();
}

void Hits::bulletPass() {
    BattleLayer& b = battle_;
    auto& bullets = b.armoury().bullets;
    auto bossPass = [&] {
        Boss* boss = b.boss();
        if (!boss) return;
        for (int list = 0; list < 3; ++list) {
            bullets[list].forEach([&](Sprite* bullet) {
                // Once killed the boss has left the boss list: the other bullets of the shot fly on.
                if (boss->body() && touches(*boss->body(), *bullet)) boss->bulletHit(bullets[list], bullet);
            });
        }
    };
    if (b.plan().bossTakesHitsFirst) bossPass();
    for (ZombieKind kind : b.plan().order(b.plan().bulletOrder)) {
        SpriteList& zombies = b.horde().list(kind);
        // The callback can erase the zombie and several bullets, so SpriteList::forEach has to
        // cope with entries leaving during the loop.
        zombies.forEach([&](Sprite* zombie) {
            if (static_cast<float>(zombie->tag()) > hitPointValue(kind)) return;
            for (int list = 0; list < 3; ++list) {
                // Several bullets can count against one zombie in a single pass: with tag 1, the
                // first lowers it to 0 and the second kills. A spent bullet has left its list, so
                // it cannot strike the next zombie.
                bullets[list].forEach([&](Sprite* bullet) {
                    if (!touches(*zombie, *bullet)) return;
                    // A zombie killed earlier in this pass lets the bullet fly on.
                    if (zombie->tag() == 0) {
                        kill(zombie, kind, sourceOf(list), &bullets[list], bullet);
                    } else if (zombie->tag() > 0) {
                        hit(zombie, &bullets[list], bullet);
                    }
                });
            }
        });
    }
    if (!b.plan().bossTakesHitsFirst) bossPass();
}

void Hits::hit(Sprite* zombie, SpriteList* bullets, Sprite* bullet) {
    // Breaks the combo chain: the next kill is not counted, but it sets the flag again, so a
    // second kill straight after it is.
    CheckComboStatus = false;
    audio::playEffect(sound::Equip);
    zombie->setTag(zombie->tag() - 1);
    // The saw passes null for both the bullet and its list.
    if (bullet) {
        bullet->setVisible(false);
        bullets->erase(bullet);
    }
    bloodSplash({zombie->position().x + 20 * battle_.scaleMin, zombie->position().y});
}

void Hits::kill(Sprite* zombie, ZombieKind kind, HitSource source, SpriteList* bullets, Sprite* bullet) {
    BattleLayer& b = battle_;
    const KindRow& row = kindRow(kind);
    const bool bySaw = source == HitSource::Saw;
    // Set before anything else, so bullets tested later in this pass see a dead zombie.
    zombie->setTag(-1);
    if (bySaw) {
        // Cuts all effects, so it must come before the death sound.
        audio::stopAllEffects();
        audio::playEffect(sound::Saw, true);  // the saw keeps sounding
    }
    audio::playEffect(sound::ZombieDeath);
    if (CheckComboStatus) {
        ++COMBO;
        b.hud().DisplayCombo();
    }
    CheckComboStatus = true;
    const Vec2 at = zombie->position();
    bloodSplash({at.x + (bySaw ? 70 : 20) * b.scaleMin, at.y});
    zombie->setZOrder(4);
    zombie->removeAllChildren();
    // Ends the walk, whose last step would remove the body. It has to come before playDeath, or
    // the death would be stopped too.
    zombie->stopAllActions();

    // One of the kind's deaths at random (the basic zombie has three, the volley zombie two).
    const int deaths = b.horde().deathCount(kind);
    // The remainder is taken only with two or more deaths, so it never divides by 0.
    const int variant = deaths > 1 ? static_cast<int>(eng::random() % static_cast<unsigned>(deaths)) : 0;
    b.horde().playDeath(zombie, kind, variant);
    const float poolY = at.y - 45 * b.scaleY;
    const auto& pools = b.plan().mainBulletPools;
    // A main bullet leaves no pool for some kinds, unless the plan lists the kind. The saw and the
    // other bullets leave one in any case.
    const bool leavesPool = source != HitSource::MainBullet || !row.mainBulletLeavesNoPool ||
                            std::find(pools.begin(), pools.end(), kind) != pools.end();
    // For kinds whose pool follows the death, variants 1 and 2 leave a pool whatever the weapon,
    // while variant 0 falls through to the usual rule.
    if (row.poolFollowsDeath && variant == 1) {
        bloodPool({at.x - 10, poolY}, "B_1.png");  // 10 window units, not scaled
    } else if (row.poolFollowsDeath && variant == 2) {
        bloodPool({at.x, poolY}, "B_1.png");
    } else if (leavesPool) {
        bloodPool({at.x, poolY}, bySaw && row.sawPool ? row.sawPool : "B_2.png");
    }

    // From here the body is out of reach of both passes and no longer counts in Horde::allEmpty,
    // though its death still plays.
    b.horde().list(kind).erase(zombie);
    if (bullet) {
        bullet->setVisible(false);
        bullets->erase(bullet);
    }
    // Some kinds pay more to a second or third bullet than to the saw or a main bullet.
    const bool otherBullet = source == HitSource::SecondBullet || source == HitSource::ThirdBullet;
    // A kind with no special reward has 0 here and pays the usual one. Picture and coins use the
    // same flag, so they agree.
    const bool paysMore = otherBullet && row.otherBulletReward > 0;
    rewardPicture({at.x, at.y + 100 * b.scaleMin},
                  paysMore ? row.otherBulletRewardPicture : row.rewardPicture);
    b.payKill(paysMore ? row.otherBulletReward : row.reward);
}

void Hits::bloodSplash(Vec2 at, bool flipped) {
    auto splash = Sprite::create("Blood_On_Body_1_1-ipad.png");
    splash->setPosition(at);
    splash->setScaleX(0.3f * battle_.scaleMin);
    splash->setScaleY(0.4f * battle_.scaleMin);
    splash->setFlippedX(flipped);
    battle_.addChild(splash, 0);
    // ZombieBloodAnim: the splash plays once and goes.
    splash->runAction(actions::sequence(
        {actions::animate(Animation::createNumbered("Blood_On_Body_1_", 1, 7, "-ipad.png", 0.1f)),
         actions::removeSelf()}));
}

// Stays on the battlefield: unlike the splash and the reward picture, its action does not end by
// removing it.
void Hits::bloodPool(Vec2 at, const char* picture) {
    auto pool = Sprite::create(picture);
    pool->setScale(battle_.scaleMin);
    battle_.addChild(pool, 0);
    pool->setOpacity(0);
    pool->setPosition(at);
    pool->runAction(actions::fadeIn(0.6f));
}

void Hits::rewardPicture(Vec2 at, const char* picture) {
    auto reward = Sprite::create(picture);
    reward->setPosition(at);
    reward->setScale(battle_.scaleMin);
    battle_.addChild(reward, 0);
    reward->runAction(actions::sequence(
        {actions::moveTo(1.0f, {at.x, at.y + 80 * battle_.scaleMin}), actions::removeSelf()}));
}
