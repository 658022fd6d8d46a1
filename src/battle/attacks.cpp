/*
 * Applies the attack tick's rules to one list at a time: pass() is handed either a zombie kind,
 * whose behaviour picks the rules run on each of its zombies, or one of the ball, bullet and boss
 * lists. The state between ticks sits on the sprites and the battle: opacity tells a walking
 * zombie from a biting one, tag -1 marks one that has escaped, and attackReady gates the start of
 * a bite. The harm done here goes out through AttackBloodMinus, at once or by the delayed bite
 * timer, or through the hud's lowerHealth for an escape.
 */
#include "battle/attacks.hpp"

#include "battle/battle_layer.hpp"
#include "common/tables.hpp"
#include "engine/audio.hpp"

using namespace eng;

namespace {

bool touches(const Node& a, const Node& b) {
    return a.boundingBox().intersectsRect(b.boundingBox());
}

constexpr int kFrontOfHero = 12;
// Biters take this z behind the hero unless the level's rule names another; release and laneZ fall
// back on it too.
constexpr int kUsualBiteBehind = 9;

}  // namespace

template <class Charge>
void Attacks::bulletPass(SpriteList& bullets, const EnemyBulletZ& z, Charge&& charge) {
    HeroControl& hero = battle_.hero();
    bullets.forEach([&](Sprite* bullet) {
        if (touches(*bullet, *hero.walk())) {
            bullet->setZOrder(hero.walk()->position().y > bullet->position().y ? kFrontOfHero : z.behind);
        } else if (!z.freeLanes.empty() && bullet->opacity() == 255) {
            // Away from the hero a bullet follows its lane only while fully opaque, and its
            // present z goes in as the fallback for a bullet off every lane.
            bullet->setZOrder(laneZOf(z.freeLanes, bullet->position().y, battle_.scaleY, bullet->zOrder()));
        }
        if (touches(*bullet, *hero.ballHitBox())) {
            audio::playEffect(sound::Equip);
            bullet->setVisible(false);  // it flies on unseen to the end of its flight
            // Off the list before charge() runs, the bullet cannot hit again on a later tick, and
            // the return below skips the edge test that would erase it twice.
            bullets.erase(bullet);
            battle_.hud().flashNow();
            charge();
            return;
        }
        if (bullet->position().x <= 0) bullets.erase(bullet);
    });
}

// A pass with a kind ignores its list; one without a kind must carry a list, since it is
// dereferenced with no test.
void Attacks::pass(const AttackPass& pass) {
    if (pass.kind) {
        kindPass(*pass.kind);
        return;
    }
    Boss* boss = battle_.boss();
    switch (*pass.list) {
        case AttackList::Balls:
            ballPass();
            break;
        case AttackList::ZombieBullets:
            // Each bullet that reaches the hero costs one bite.
            bulletPass(battle_.shooterFire().bullets(), battle_.plan().bulletZ(ZombieKind::Shooter),
                       [this] { battle_.AttackBloodMinus(); });
            break;
        case AttackList::VolleyBullets:
            // So does each bullet of a volley.
            bulletPass(battle_.volleyFire().bullets(), battle_.plan().bulletZ(ZombieKind::Volley),
                       [this] { battle_.AttackBloodMinus(); });
            break;
        case AttackList::Boss:
            if (boss) boss->attackStep();
            break;
        case AttackList::BossBullets:
            if (boss && boss->bullets()) {
                // The kind is only a filler: bulletPass reads just `behind` and `freeLanes`, which
                // stay at their defaults here.
                static const EnemyBulletZ kBossBulletZ{.kind = ZombieKind::Basic};
                bulletPass(*boss->bullets(), kBossBulletZ, [boss] { boss->bulletReachedHero(); });
            }
            break;
    }
}

void Attacks::kindPass(ZombieKind kind) {
    SpriteList& zombies = battle_.horde().list(kind);
    switch (kindRow(kind).behaviour) {
        case Behaviour::Bite:
            zombies.forEach([&](Sprite* zombie) {
                // drawOrder runs first so that a z set by bite or release is the one left
                // standing, and escape last because it can take the zombie off the list.
                drawOrder(zombie, kind);
                bite(zombie, kind);
                release(zombie, kind);
                escape(zombie, kind);
            });
            break;
        case Behaviour::Throw:
            zombies.forEach([&](Sprite* thrower) {
                drawOrder(thrower, kind);
                throwRule(thrower);
                escape(thrower, kind);
            });
            break;
        case Behaviour::Blast:
            zombies.forEach([&](Sprite* bomber) {
                drawOrder(bomber, kind);
                // A bomber that blasts is gone: it cannot escape as well.
                if (!blast(bomber)) escape(bomber, kind);
            });
            break;
        case Behaviour::Shoot:
            zombies.forEach([&](Sprite* shooter) {
                drawOrder(shooter, kind);
                battle_.shooterFire().shots(shooter);
                escape(shooter, kind);
            });
            break;
        case Behaviour::Volley:
            zombies.forEach([&](Sprite* zombie) {
                drawOrder(zombie, kind);
                battle_.volleyFire().shots(zombie);
                escape(zombie, kind);
            });
            break;
        case Behaviour::WalkOnly:
            zombies.forEach([&](Sprite* zombie) {
                drawOrder(zombie, kind);
                escape(zombie, kind);
            });
            break;
    }
}

int Attacks::laneZ(Sprite* zombie, ZombieKind kind, bool released) const {
    const LevelPlan& plan = battle_.plan();
    const ZRule* rule = plan.zRule(kind);
    // Where the plan says so, a walking zombie takes its lane z only left of a line.
    if (plan.laneZOnlyLeftOf > 0 && zombie->position().x > plan.laneZOnlyLeftOf * battle_.scaleX) {
        // The line is scaled to the screen: with laneZOnlyLeftOf 600 and scaleX 1.5, a zombie at x
        // 950 is right of 900 and keeps its z.
        return zombie->zOrder();
    }
    // The kind's own lanes are the default, and a level's rule replaces them only with a list that
    // is not empty.
    const std::vector<Lane>* lanes = &kindRow(kind).lanes;
    if (rule && !released && !rule->walk.empty()) lanes = &rule->walk;
    if (rule && released && !rule->release.empty()) lanes = &rule->release;
    if (released && rule && rule->releaseLanesUnscaled) {
        // Compared with the lane y as it stands; off every lane it keeps the z 9 of its release.
        return laneZOf(*lanes, zombie->position().y, 1, kUsualBiteBehind);
    }
    return laneZOf(*lanes, zombie->position().y, battle_.scaleY, zombie->zOrder());
}

// A zero in the rule counts as unset, so the kind's own value is used.
int Attacks::touchingBehind(ZombieKind kind) const {
    const ZRule* rule = battle_.plan().zRule(kind);
    return rule && rule->touchingBehind ? rule->touchingBehind : kindRow(kind).touchingBehindZ;
}

void Attacks::drawOrder(Sprite* zombie, ZombieKind kind) {
    const ZRule* rule = battle_.plan().zRule(kind);
    Sprite* hero = rule && rule->againstWalkSprite ? battle_.hero().walk() : battle_.hero().contactSprite();
    if (touches(*zombie, *hero)) {
        zombie->setZOrder(hero->position().y > zombie->position().y ? battle_.plan().frontOfHeroZ
                                                                    : touchingBehind(kind));
        return;
    }
    if (rule && rule->keepsZWhileWalking) return;
    const bool bossHoldsLaneZ = battle_.boss() && battle_.boss()->holdsLaneZ();
    if (zombie->opacity() == Horde::kWalking && !bossHoldsLaneZ)
        zombie->setZOrder(laneZ(zombie, kind, false));
}

void Attacks::bite(Sprite* zombie, ZombieKind kind) {
    Sprite* hitBox = battle_.hero().hitBox();
    if (!touches(*zombie, *hitBox) || !battle_.attackReady) return;
    // Until attackReady is set again, no other zombie can start a bite, however many touch the
    // hero.
    battle_.attackReady = false;
    audio::playEffect(sound::Equip);
    int behind = kUsualBiteBehind;
    if (const ZRule* rule = battle_.plan().zRule(kind)) {
        if (rule->biteBehindIsLane)
            behind = laneZ(zombie, kind, false);
        else if (rule->biteBehind)
            behind = rule->biteBehind;
    }
    zombie->setZOrder(hitBox->position().y > zombie->position().y ? battle_.plan().frontOfHeroZ : behind);
    // The opacity doubles as the state: release and escape look for kBiting, and the walk actions
    // stop so the zombie stays where it bites.
    zombie->setOpacity(Horde::kBiting);
    zombie->stopAllActions();
    battle_.horde().Zombie_Attack(zombie, kind);
    battle_.hud().flashAfterBite();
    battle_.scheduleBiteDamage();
}

void Attacks::release(Sprite* zombie, ZombieKind kind) {
    // Acts only on a zombie that was biting and no longer touches the hit box; a walking one has
    // an opacity above kBiting and is left alone.
    if (touches(*zombie, *battle_.hero().hitBox()) || zombie->opacity() > Horde::kBiting) return;
    zombie->setOpacity(Horde::kWalking);
    zombie->stopAllActions();
    battle_.horde().walkCycle(zombie, kind);
    battle_.hud().clearFlash();
    battle_.cancelBiteDamage();  // a bite released before it landed costs nothing
    battle_.horde().walkOn(zombie, kind);
    const ZRule* rule = battle_.plan().zRule(kind);
    zombie->setZOrder(rule && rule->releaseKeepsZ ? kUsualBiteBehind : laneZ(zombie, kind, true));
}

void Attacks::escape(Sprite* zombie, ZombieKind kind) {
    // The left line scales with the screen, x 100 at scaleX 2, and the tag makes sure one zombie
    // is charged once.
    if (zombie->position().x > 50 * battle_.scaleX || zombie->tag() < 0) return;
    audio::playEffect(sound::Equip);
    zombie->setTag(-1);
    battle_.horde().list(kind).erase(zombie);
    // Throwers also carry the kBiting opacity after a throw, hence the test on behaviour.
    if (zombie->opacity() <= Horde::kBiting && kindRow(kind).behaviour == Behaviour::Bite) {
        // It escaped in the middle of a bite: it walks off instead of standing there for good.
        zombie->setOpacity(Horde::kWalking);
        zombie->stopAllActions();
        battle_.horde().walkCycle(zombie, kind);
        battle_.horde().walkOn(zombie, kind);
    }
    battle_.hud().flashNow();
    // The one-bite price divides the damage by the hero's divisor: with escapeDamage 17 and
    // divisor 2 the hero loses 8.5, otherwise the full 17.
    if (kind == ZombieKind::Basic && battle_.plan().basicEscapeCostsOneBite) {
        battle_.AttackBloodMinus();
    } else {
        battle_.hud().lowerHealth(battle_.escapeDamage);
    }
}

void Attacks::throwRule(Sprite* thrower) {
    if (thrower->position().x > 800 * battle_.scaleX || thrower->opacity() != Horde::kWalking) return;
    // Leaving the walking opacity is what stops the same thrower from throwing again on the next
    // tick.
    thrower->setOpacity(Horde::kBiting);
    thrower->stopAllActions();
    battle_.horde().AttackBallAnim(thrower);
    battle_.horde().throwBall(thrower);
    battle_.scheduleOnce(
        "AttackBall", [this](float) { battle_.horde().AttackBall(); }, 1.1f);
}

void Attacks::ballPass() {
    HeroControl& hero = battle_.hero();
    SpriteList& balls = battle_.horde().balls();
    balls.forEach([&](Sprite* ball) {
        if (touches(*ball, *hero.walk())) {
            ball->setZOrder(hero.walk()->position().y > ball->position().y ? kFrontOfHero : 9);
        }
        if (touches(*ball, *hero.ballHitBox())) {
            audio::playEffect(sound::Equip);
            ball->setVisible(false);
            balls.erase(ball);
            battle_.hud().flashNow();
            battle_.AttackBloodMinus();  // also cancels a bite's damage that has not landed
            return;
        }
        if (battle_.plan().ballsLeaveAtLeftEdge && ball->position().x <= 0) balls.erase(ball);
    });
}

bool Attacks::blast(Sprite* bomber) {
    // While the saw is cutting, contact does not set the bomber off, and false lets kindPass go on
    // to escape.
    if (!touches(*bomber, *battle_.hero().hitBox()) || battle_.hero().sawCutting == 1) return false;
    audio::playEffect(sound::Equip);
    battle_.countKill();  // a blast counts for the stars and pays nothing
    bomber->setZOrder(5);
    bomber->stopAllActions();
    battle_.horde().playDeath(bomber, ZombieKind::Bomber, 0);
    battle_.horde().BlastAnim(bomber);
    battle_.horde().list(ZombieKind::Bomber).erase(bomber);
    battle_.hud().flashNow();
    battle_.AttackBloodMinus();
    return true;
}
