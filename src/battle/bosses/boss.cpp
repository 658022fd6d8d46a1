/*
 * Picks the boss object for a plan and settles which sprite is drawn over which while zombies
 * crowd around the boss. The resolver compares bounding boxes: a zombie on the boss goes in front
 * of or behind it by height, and one clear of boss and hero returns to its lane z. The bosses read
 * the resulting bossOverlap when they choose their own z against the hero.
 */
#include "battle/bosses/boss.hpp"

#include "battle/battle_layer.hpp"
#include "battle/bosses/first_boss.hpp"
#include "battle/bosses/second_boss.hpp"
#include "battle/bosses/third_boss.hpp"

using namespace eng;

std::unique_ptr<Boss> makeBoss(BossKind kind, BattleLayer& battle) {
    switch (kind) {
        case BossKind::First:
            return std::make_unique<FirstBoss>(battle);
        case BossKind::Second:
            return std::make_unique<SecondBoss>(battle);
        case BossKind::Third:
            return std::make_unique<ThirdBoss>(battle);
        case BossKind::None:
            return nullptr;
    }
    return nullptr;
}

void Boss::resolveDrawOrder() {
    Sprite* boss = body();
    if (!boss) return;
    BattleLayer& b = battle_;
    Sprite* idle = b.hero().contactSprite();
    const ResolverZ& z = b.plan().resolverZ;
    const bool bossTouchesHero = boss->boundingBox().intersectsRect(idle->boundingBox());
    for (ZombieKind kind : b.plan().order(b.plan().resolverOrder)) {
        const std::vector<Lane>& lanes = kindRow(kind).lanes;
        const ZRule* rule = b.plan().zRule(kind);
        // A kind's own behindBoss wins when set; 0 counts as unset and falls back to the plan's
        // common value.
        const int behind = rule && rule->behindBoss ? rule->behindBoss : z.behind;
        b.horde().list(kind).forEach([&](Sprite* zombie) {
            if (zombie->boundingBox().intersectsRect(boss->boundingBox())) {
                bossOverlap = true;
                // More than 20 units lower than the boss: in front of it.
                zombie->setZOrder(boss->position().y - 20 * b.scaleMin > zombie->position().y ? z.front
                                                                                              : behind);
            } else if (!zombie->boundingBox().intersectsRect(idle->boundingBox()) && !bossTouchesHero) {
                // The flag is overwritten zombie by zombie, so the last one to reach either branch
                // decides it.
                bossOverlap = false;
                zombie->setZOrder(laneZOf(lanes, zombie->position().y, b.scaleY, zombie->zOrder()));
            }
        });
    }
}
