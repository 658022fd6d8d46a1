#pragma once

// LevelPlan: everything that makes one level different from another, as data a designer can read.
//
// A field named for a behaviour holds the usual value as its default, so a level names only where it
// differs. Shared battle code reads the plan and never asks which level it is.

#include <chrono>
#include <optional>
#include <vector>

#include "battle/zombie_kinds.hpp"
#include "common/game_state.hpp"
#include "common/tables.hpp"

using Seconds = std::chrono::duration<double>;
using namespace std::chrono_literals;

// One spawner of a wave: a kind sent every `interval` from the wave's start, or once after it.
struct Spawn {
    ZombieKind kind;
    double interval;  // seconds
    bool repeats;
};
inline Spawn every(Seconds interval, ZombieKind kind) {
    return {kind, interval.count(), true};
}
inline Spawn once(Seconds after, ZombieKind kind) {
    return {kind, after.count(), false};
}

// A wave: its spawners (scheduled in this order), its length and the pause before the next wave. The last
// wave's end tells the win test that everything has been sent.
struct Wave {
    std::vector<Spawn> spawns;
    Seconds length;
    Seconds pause{0};
};

// A pattern of waves played `times` times in a row.
inline std::vector<Wave> repeated(const std::vector<Wave>& pattern, int times) {
    std::vector<Wave> waves;
    for (int i = 0; i < times; ++i) waves.insert(waves.end(), pattern.begin(), pattern.end());
    return waves;
}

// The background.
enum class Scenery {
    Factory,  // "PB_2_BG_1.jpg"
    Yard,     // "PB_2_BG_2.jpg"
    Street,   // "PB_2_BG_3.jpg"
};

// Stars of a won level: 3 when the kills are above `three`, 2 when above `two`, else 1.
struct StarThresholds {
    int three;
    int two;
};

// The repeating timers of the battle layer. They are scheduled on the one layer in the plan's order, and
// a node runs its timers in the order they were scheduled, so this order decides who acts first within a
// frame (who takes a bullet, whether a last escape loses or wins). Hit points (CheckGunPower) are computed
// just before the hit tick is scheduled.
enum class Tick {
    Waves,      // the wave machine's first wave (its timers join here)
    Movement,   // checkStatus (checkStatus1 for the mech hero)
    Attack,     // CheckAttack
    Resolver,   // Check_Z_Order, the draw order against the boss
    Hit,        // CheckUpdate
    BossChase,  // the boss's repeating steps (chase, patrol), if it has them
    BossEntry,  // the boss's entry
    BossGun,    // the boss's gun timer, if it has one
};

enum class BossKind { None, First, Second, Third };

// The lists of the attack tick that are not a zombie kind's: the enemies' projectiles and the boss's own
// step.
enum class AttackList {
    Balls,          // the ball throwers' balls
    ZombieBullets,  // the shooters' bullets
    VolleyBullets,  // the volley zombies' bullets
    Boss,           // the boss's own step (draw order against the hero, bite or burst, release)
    BossBullets,    // the boss's bullets
};

// One pass of the attack tick: over the zombies of a kind, or over one of the other lists.
struct AttackPass {
    AttackPass(ZombieKind kind) : kind(kind) {}
    AttackPass(AttackList list) : list(list) {}
    std::optional<ZombieKind> kind;
    std::optional<AttackList> list;
};

// A quest the level pays when it is won, by the quest rule, optionally only with a weapon or hero.
struct LevelQuest {
    Quest quest;
    Gun withGun = Gun::None;     // None: any weapon
    Hero withHero = Hero::Mech;  // Mech: any hero (the mech never earns the hero quests)
    bool anyHero = true;
};

// Where a level draws a kind otherwise than usual. Empty or 0 fields keep the kind's usual values:
// walking by lane at its spawn z, released by lane at its spawn z, touching the idle hero sprite from
// above at the kind's row value, and biting from above at 9.
struct ZRule {
    ZombieKind kind;
    std::vector<Lane> walk = {};        // the attack tick's lane z while it walks, by lane y
    std::vector<Lane> release = {};     // the lane z a released biter gets, by lane y
    int touchingBehind = 0;             // z while it touches the idle hero sprite from above
    int biteBehind = 0;                 // z of a bite that starts from above
    bool biteBehindIsLane = false;      // a bite from above keeps the walking lane z instead
    std::vector<Lane> spawn = {};       // the lane z a new zombie gets, by lane y
    bool keepsZWhileWalking = false;    // no lane z while it walks: it keeps the z it last got
    bool againstWalkSprite = false;     // its draw order is tested against the hero walk sprite
    bool releaseLanesUnscaled = false;  // the release compares its y with the lane y as it stands
    int behindBoss = 0;                 // the resolver's z behind the boss (0: the plan's resolverZ.behind)
    bool releaseKeepsZ = false;         // a release sets z 9 and no lane z (the next draw-order step does)
};

// How a level draws a shooting kind's bullets against the hero: while one touches the hero's contact
// sprite it is drawn in front when the hero stands higher, else at `behind`; while it touches nothing and
// is fully shown it takes the z of the lane it flies on (no lanes: it keeps its z).
struct EnemyBulletZ {
    ZombieKind kind;
    int behind = 9;
    std::vector<Lane> freeLanes = {};
};

// The draw order against a boss: a zombie overlapping the boss more than 20 units lower is drawn in
// front, otherwise behind.
struct ResolverZ {
    int front = 11;
    int behind = 8;
};

struct GunDelay {
    Gun gun;
    std::array<float, 7> byUpgrade;  // index 1 to 6, index 0 for any other upgrade level
};

struct KindWalkTime {
    ZombieKind kind;
    int seconds;  // the spawn walk; a released biter walks on at its kind's usual speed
};

struct SawDivisor {
    Hero hero;
    float divisor;  // this hero's bite divisor while the saw is the weapon
};

struct LevelPlan {
    int number = 0;
    Scenery scenery = Scenery::Factory;
    StarThresholds stars{};
    std::vector<Wave> waves;

    // Health at or below which the level is lost.
    float defeatAtHealth = 1;
    // Level 1's welcome popup, and its poll that also resumes the game loop.
    bool welcomePopup = false;
    bool pollResumesGameLoop = false;

    std::vector<Tick> tickOrder = {Tick::Waves, Tick::Movement, Tick::Attack, Tick::Hit};

    // Kind orders of the hit tick's saw pass and its bullet pass. Empty: the kinds that the waves send, by
    // kind number.
    std::vector<ZombieKind> sawOrder, bulletOrder;
    // The passes of the attack tick. Empty: the kinds that the waves send, by kind number, a thrower's
    // balls right after the throwers and a shooter's bullets right after the shooters, the boss last.
    std::vector<AttackPass> attackOrder;
    // The hit tick tests the boss before the zombie lists instead of after them.
    bool bossTakesHitsFirst = false;
    // The kinds of the resolver's walk (empty: the kinds sent, by kind number).
    std::vector<ZombieKind> resolverOrder;

    std::vector<ZRule> zRules;
    std::vector<KindWalkTime> walkTimes;
    std::vector<GunDelay> fireDelays;
    std::vector<SawDivisor> sawDivisors;

    // The hero's gun, saw and killed sprites and both hit boxes are placed one step ahead of the body
    // while it walks (they take the body's new point and step once more).
    bool heroPartsLeadByOneStep = false;
    // At the defeat the hero's pictures tip over where they stand, rather than giving way to its killed pose.
    bool heroTipsOverWhenKilled = false;
    // An escaping basic zombie costs one bite instead of the escape damage.
    bool basicEscapeCostsOneBite = false;
    // A ball that has flown past the left edge (x 0 or less) leaves the ball list before its flight ends.
    bool ballsLeaveAtLeftEdge = true;
    // Every spawn logs "Zom=%d" with its number in the level.
    bool logsSpawnCount = false;
    // The draw order of the shooting kinds' bullets (kinds not named: behind 9, no lanes).
    std::vector<EnemyBulletZ> enemyBulletZ;

    // Draw order against the hero is tested against the hero walk sprite (not the idle sprite).
    bool drawOrderAgainstWalkSprite = false;
    // The z of a zombie drawn in front of the hero, on contact and at a bite.
    int frontOfHeroZ = 12;
    // A walking zombie takes its lane z only at or left of this design x (0: anywhere).
    float laneZOnlyLeftOf = 0;
    // Kinds whose kill by a bullet of the main list leaves a blood pool here although it usually does not.
    std::vector<ZombieKind> mainBulletPools;

    // The mech hero plays this level (when HeroIndex is the mech), and the defeat logs its kill count.
    bool playsMech = false;
    bool logsMechCountAtDefeat = false;
    // A win after the bullet pass logs the sizes of the zombie and boss lists.
    bool logsListSizesAtWin = false;

    BossKind boss = BossKind::None;
    ResolverZ resolverZ{};

    std::vector<LevelQuest> quests;

    // Kinds the waves send, by kind number.
    std::vector<ZombieKind> kindsSent() const;
    const ZRule* zRule(ZombieKind kind) const;
    const EnemyBulletZ& bulletZ(ZombieKind kind) const;
    int walkTime(ZombieKind kind) const;
    // A chosen kind order, or the kinds sent when none was chosen.
    std::vector<ZombieKind> order(const std::vector<ZombieKind>& chosen) const;
    // The attack tick's passes: the chosen ones, or the usual ones.
    std::vector<AttackPass> attackPasses() const;
};

const char* sceneryPicture(Scenery scenery);
