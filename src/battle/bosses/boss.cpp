#include "battle/bosses/boss.hpp"

#include "battle/battle_layer.hpp"
#include "battle/bosses/first_boss.hpp"

using namespace eng;

std::unique_ptr<Boss> makeBoss(BossKind kind, BattleLayer& battle) {
    switch (kind) {
        case BossKind::First:
            return std::make_unique<FirstBoss>(battle);
        case BossKind::None:
        case BossKind::Second:  // added with Level 10
        case BossKind::Third:   // added with Level 15
            return nullptr;
    }
    return nullptr;
}

void Boss::resolveDrawOrder() {
    Sprite* boss = body();
    if (!boss) return;
    BattleLayer& b = battle_;
    Sprite* idle = b.hero().idle();
    const ResolverZ& z = b.plan().resolverZ;
    const bool bossTouchesHero = boss->boundingBox().intersectsRect(idle->boundingBox());
    for (ZombieKind kind : b.plan().kindsSent()) {
        const std::vector<Lane>& lanes = kindRow(kind).lanes;
        b.horde().list(kind).forEach([&](Sprite* zombie) {
            if (zombie->boundingBox().intersectsRect(boss->boundingBox())) {
                bossOverlap = true;
                // More than 20 units lower than the boss: in front of it.
                zombie->setZOrder(boss->position().y - 20 * b.scaleMin > zombie->position().y ? z.front
                                                                                              : z.behind);
            } else if (!zombie->boundingBox().intersectsRect(idle->boundingBox()) && !bossTouchesHero) {
                bossOverlap = false;
                zombie->setZOrder(laneZOf(lanes, zombie->position().y, b.scaleY, zombie->zOrder()));
            }
        });
    }
}
