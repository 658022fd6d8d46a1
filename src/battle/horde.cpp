/*
 * Creates zombies, walks them from right to left and plays their bites, throws, blasts and deaths.
 * Each zombie is in the scene and also in the list of its kind, and the lists are what the hit
 * passes and allEmpty look at. Its tag carries hit points, and a ball thrower's opacity doubles as
 * a state that says whether it may walk on. Most motions are added without stopping earlier ones,
 * so a caller that changes what a zombie does must stop its old actions first.
 */
#include "battle/horde.hpp"

#include "battle/battle_layer.hpp"
#include "battle/names.hpp"
#include "engine/action.hpp"
#include "engine/platform_services.hpp"

using namespace eng;

// Balls in flight are not counted, and with no lists at all the answer is true.
bool Horde::allEmpty() const {
    for (const auto& [kind, list] : lists_) {
        if (!list.empty()) return false;
    }
    return true;
}

void Horde::spawn(ZombieKind kind) {
    BattleLayer& b = battle_;
    // Where the plan says so, every spawn is numbered in the log from 1.
    if (b.plan().logsSpawnCount) eng::log("Zom=%d", sent_ + 1);
    const KindRow& row = kindRow(kind);
    // The kind needs at least one lane, or the remainder would divide by 0.
    const Lane& lane = row.lanes[eng::random() % row.lanes.size()];
    auto zombie = Sprite::create(row.walk.file(row.walk.first));
    zombie->setPosition(b.GetPosition(1100, lane.y));
    zombie->setScale(row.scale * b.scaleMin);
    b.addChild(zombie, 9);
    zombie->setTag(static_cast<int>(hitPointValue(kind)));
    list(kind).add(zombie);
    walkCycle(zombie.get(), kind);
    // The walk covers 1300 design units, from x 1100 to -200, so a walk time of 26 s means 50
    // units a second.
    zombie->runAction(actions::sequence(
        {actions::moveTo(static_cast<float>(b.plan().walkTime(kind)), b.GetPosition(-200, lane.y)),
         actions::removeSelf()}));
    const ZRule* rule = b.plan().zRule(kind);
    const std::vector<Lane>& spawnLanes = rule && !rule->spawn.empty() ? rule->spawn : row.lanes;
    // Reads the zombie's y, so it must follow setPosition. The lanes that set the z may be the
    // plan's, while the lane walked is the kind's own.
    zombie->setZOrder(laneZOf(spawnLanes, zombie->position().y, b.scaleY, zombie->zOrder()));
    ++sent_;
}

void Horde::walkCycle(Sprite* zombie, ZombieKind kind) {
    zombie->runAction(actions::repeatForever(actions::animate(animationOf(kindRow(kind).walk))));
}

// Gives only the movement, not the walk pictures. With scaleX 1, a zombie at x 450 has 650 of 1300
// units left and takes half the walk time.
void Horde::walkOn(Sprite* zombie, ZombieKind kind) {
    const float sx = battle_.scaleX;
    const float x = zombie->position().x;
    // The share of the kind's usual walk that is left, so it keeps its usual speed.
    const float seconds = (x + 200 * sx) / (1300 * sx) * static_cast<float>(kindRow(kind).walkTime);
    zombie->runAction(actions::sequence(
        {actions::moveTo(seconds, {-200 * sx, zombie->position().y}), actions::removeSelf()}));
}

void Horde::Zombie_Attack(Sprite* zombie, ZombieKind kind) {
    const KindRow& row = kindRow(kind);
    // A kind without bite pictures returns before the re-arm is scheduled, so attackReady must not
    // be cleared on its behalf.
    if (row.bite.empty()) return;
    zombie->runAction(actions::animate(animationOf(row.bite)));
    // The re-arm is the layer's, so it comes even when the biter dies meanwhile.
    battle_.scheduleOnce(
        "AttackTrue", [this](float) { battle_.AttackTrue(); }, row.rearmAfter);
}

void Horde::AttackBallAnim(Sprite* thrower) {
    thrower->runAction(actions::animate(animationOf(kindRow(ZombieKind::BallThrower).throwing)));
}

// The ball is listed at once but stays unseen for 0.6 s. Its start point is fixed here, so it does
// not follow the thrower, and it flies left whichever way the hero lies.
void Horde::throwBall(Sprite* thrower) {
    BattleLayer& b = battle_;
    auto ball = Sprite::create("Ball.png");
    b.addChild(ball, 11);
    ball->setScale(0.75f * b.scaleMin);
    ball->setOpacity(0);
    balls_.add(ball);
    ball->setPosition(thrower->position().x - 30 * b.scaleMin, thrower->position().y);
    SpriteList* balls = &balls_;
    Sprite* self = ball.get();
    // A ball that missed leaves the ball list with the scene when its flight ends.
    ball->runAction(
        actions::sequence({actions::delay(0.6f), actions::fadeIn(0),
                           actions::moveTo(3.0f, {ball->position().x - 1100 * b.scaleX, ball->position().y}),
                           actions::call([balls, self] { balls->erase(self); }), actions::removeSelf()}));
}

void Horde::AttackBall() {
    SpriteList& throwers = list(ZombieKind::BallThrower);
    const float sx = battle_.scaleX;
    const int walkTime = kindRow(ZombieKind::BallThrower).walkTime;
    throwers.forEach([&](Sprite* thrower) {
        // Skips throwers still right of x 800 and those not in the kBiting state. Setting kThrown
        // below keeps the next tick from giving the same thrower a second walk.
        if (thrower->position().x > 800 * sx || thrower->opacity() != kBiting) return;
        thrower->setOpacity(kThrown);
        walkCycle(thrower, ZombieKind::BallThrower);
        // The whole walk time again from where it threw: it walks on more slowly than it came.
        thrower->runAction(actions::sequence(
            {actions::moveTo(static_cast<float>(walkTime), {-200 * sx, thrower->position().y}),
             actions::removeSelf()}));
    });
}

// The body is gone after 1.49 s: 0.49 s of pictures, 0.5 s lying and 0.5 s fading.
void Horde::BlastAnim(Sprite* bomber) {
    bomber->runAction(
        actions::sequence({actions::animate(Animation::createNumbered("Z_b_", 1, 14, ".png", 0.035f)),
                           actions::delay(0.5f), actions::fadeOut(0.5f), actions::removeSelf()}));
}

int Horde::deathCount(ZombieKind kind) const {
    return static_cast<int>(kindRow(kind).deaths.size());
}

void Horde::playDeath(Sprite* zombie, ZombieKind kind, int variant) {
    const KindRow& row = kindRow(kind);
    // An unknown variant, or a kind without deaths, starts nothing, and then the body is not
    // removed here either.
    if (variant < 0 || variant >= static_cast<int>(row.deaths.size())) return;
    zombie->runAction(
        actions::sequence({actions::animate(animationOf(row.deaths[variant])), actions::delay(0.5f),
                           actions::fadeOut(0.5f), actions::removeSelf()}));
}
