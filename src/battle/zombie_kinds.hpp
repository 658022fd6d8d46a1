#pragma once

// The zombie kinds of the game: one row per kind, and one column that picks the kind's behaviour.
//
// The numbers are the kinds' own (they name the hit-point globals Zom_Tag, Zom_2_Tag .. Zom_7_Tag and the
// death selector of the animations). A row holds everything that is the same in every level that sends
// the kind: pictures, lanes, scale, walk time, reward and deaths. What a level changes (a faster walk, other
// z-orders) is a field of its LevelPlan.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "common/game_state.hpp"

enum class ZombieKind : int {
    Basic = 1,
    BallThrower = 2,
    Runner = 3,
    Volley = 4,
    Shooter = 5,
    Walker = 6,
    Bomber = 7,
};

// What a kind does when it reaches the hero (the attack tick's rules for it).
enum class Behaviour {
    Bite,      // stops at the hero hit box, bites, walks on when the hero has gone
    Throw,     // throws one ball at design x 800, then walks on
    Shoot,     // fires single bullets as it walks in
    Volley,    // fires volleys of three bullets as it walks in
    WalkOnly,  // never attacks; costs health only by escaping
    Blast,     // explodes on the hero hit box
};

// A frame animation by numbered files: prefix + i + suffix for i = first .. last.
struct Frames {
    const char* prefix = nullptr;
    int first = 1;
    int last = 0;
    const char* suffix = ".png";
    float delay = 0.1f;

    bool empty() const { return prefix == nullptr; }
    std::string file(int i) const { return std::string(prefix) + std::to_string(i) + suffix; }
};

// A lane: its design y and the z-order a zombie gets on it.
struct Lane {
    float y;
    int z;
};

struct KindRow {
    ZombieKind kind;
    const char* name;
    Behaviour behaviour;
    std::vector<Lane> lanes;     // in the order of arc4random() modulo lanes.size(); z is the spawn z
    float scale;                 // times scaleMin
    int walkTime;                // seconds from design x 1100 to x -200
    Frames walk;                 // repeated forever; its first picture is the spawn picture
    Frames bite;                 // Behaviour::Bite
    float rearmAfter;            // seconds until a bite re-arms attackReady
    Frames throwing;             // Behaviour::Throw
    std::vector<Frames> deaths;  // one is drawn at random when there are several
    int reward;                  // coins of a kill
    const char* rewardPicture;
    int touchingBehindZ;  // z while it touches the idle hero sprite and stands above the hero

    // Kills that differ by what killed the zombie (the usual kill leaves a "B_2.png" pool and pays the
    // reward whatever killed it).
    const char* sawPool = nullptr;        // the pool of a saw kill, when it is not "B_2.png"
    bool mainBulletLeavesNoPool = false;  // a kill by a bullet of the main list leaves no pool
    int otherBulletReward = 0;            // the pay of a kill by a second or third bullet, when it differs
    const char* otherBulletRewardPicture = nullptr;
    // The pool follows the death drawn (the basic zombie and the ball thrower: their second and third deaths
    // leave "B_1.png", the second 10 units further left); otherwise it follows what killed the zombie.
    bool poolFollowsDeath = false;
};

const KindRow& kindRow(ZombieKind kind);

// The hit-point value of a kind under the current weapon (Zom_Tag .. Zom_7_Tag).
float hitPointValue(ZombieKind kind);

// The z of the lane a y (window units) lies on, by exact comparison with lane y times scaleY; `keep` when
// it lies on none.
int laneZOf(const std::vector<Lane>& lanes, float windowY, float scaleY, int keep);
