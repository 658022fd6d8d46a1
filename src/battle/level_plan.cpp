/*
 * Answers the battle code's questions about a level from the plan's data. Each lookup returns the
 * level's own entry if there is one and otherwise the usual value, and the default orders all
 * derive from the kinds that the waves send.
 */
#include "battle/level_plan.hpp"

#include <algorithm>

std::vector<ZombieKind> LevelPlan::kindsSent() const {
    std::vector<ZombieKind> kinds;
    for (const Wave& wave : waves) {
        for (const Spawn& spawn : wave.spawns) {
            // Keeps one entry per kind: waves sending kinds numbered 3, 1, 3 give 3, 1 here and 1,
            // 3 after the sort.
            if (std::find(kinds.begin(), kinds.end(), spawn.kind) == kinds.end()) kinds.push_back(spawn.kind);
        }
    }
    std::sort(kinds.begin(), kinds.end(), [](ZombieKind a, ZombieKind b) { return toInt(a) < toInt(b); });
    return kinds;
}

std::vector<ZombieKind> LevelPlan::order(const std::vector<ZombieKind>& chosen) const {
    return chosen.empty() ? kindsSent() : chosen;
}

std::vector<AttackPass> LevelPlan::attackPasses() const {
    // A chosen order is used as it stands; nothing is added, so it has to name the projectile and
    // boss passes itself.
    if (!attackOrder.empty()) return attackOrder;
    std::vector<AttackPass> passes;
    for (ZombieKind kind : kindsSent()) {
        passes.emplace_back(kind);
        if (kindRow(kind).behaviour == Behaviour::Throw) passes.emplace_back(AttackList::Balls);
        if (kindRow(kind).behaviour == Behaviour::Shoot) passes.emplace_back(AttackList::ZombieBullets);
        if (kindRow(kind).behaviour == Behaviour::Volley) passes.emplace_back(AttackList::VolleyBullets);
    }
    if (boss != BossKind::None) passes.emplace_back(AttackList::Boss);
    return passes;
}

// The first matching rule wins; null means the kind is drawn as usual. The pointer goes into
// zRules and lasts only while that vector is unchanged.
const ZRule* LevelPlan::zRule(ZombieKind kind) const {
    for (const ZRule& rule : zRules) {
        if (rule.kind == kind) return &rule;
    }
    return nullptr;
}

const EnemyBulletZ& LevelPlan::bulletZ(ZombieKind kind) const {
    for (const EnemyBulletZ& rule : enemyBulletZ) {
        if (rule.kind == kind) return rule;
    }
    // Shared by all kinds without a rule, so its kind field does not tell which kind was asked
    // for.
    static const EnemyBulletZ usual{.kind = ZombieKind::Basic};
    return usual;
}

int LevelPlan::walkTime(ZombieKind kind) const {
    for (const KindWalkTime& time : walkTimes) {
        if (time.kind == kind) return time.seconds;
    }
    return kindRow(kind).walkTime;
}

const char* sceneryPicture(Scenery scenery) {
    switch (scenery) {
        case Scenery::Factory:
            return "PB_2_BG_1.jpg";
        case Scenery::Yard:
            return "PB_2_BG_2.jpg";
        case Scenery::Street:
            return "PB_2_BG_3.jpg";
    }
    return "PB_2_BG_1.jpg";
}
