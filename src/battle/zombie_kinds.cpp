/*
 * Keeps the fixed data of the zombie kinds and answers questions about them. kindRow hands out a
 * row of a constant table, while hitPointValue reads a global, because that number changes with
 * the weapon during the run. laneZOf uses neither: it works on whatever lane list the caller
 * passes, so a list other than the row's own can be searched the same way.
 */
#include "battle/zombie_kinds.hpp"

#include <map>

namespace {

// The seven kinds, one row each.
const std::map<ZombieKind, KindRow>& table() {
    // Built once, at the first call. The map key and the kind field are written separately and
    // have to agree. Fields a row leaves out keep their KindRow defaults, so the runner has a null
    // sawPool, and empty braces for bite or throwing give Frames whose empty() is true. Lane z
    // falls as y grows: the basic zombie's 170, 275, 380, 485 and 590 get 9, 8, 7, 6 and 5. The
    // order of lanes matters because a random index picks one, and the order of deaths matters
    // where poolFollowsDeath is set.
    static const std::map<ZombieKind, KindRow> rows = {
        {ZombieKind::Basic,
         {.kind = ZombieKind::Basic,
          .name = "basic zombie",
          .behaviour = Behaviour::Bite,
          .lanes = {{170, 9}, {380, 7}, {590, 5}, {275, 8}, {485, 6}},
          .scale = 0.75f,
          .walkTime = 25,
          .walk = {"Z_Body_R_", 1, 9, ".png", 0.1f},
          .bite = {"Z_1_Attack_W_Hand_", 1, 10, ".png", 0.09f},
          .rearmAfter = 0.9f,
          .throwing = {},
          .deaths = {{"Z_Death_1_", 1, 15, ".png", 0.09f},
                     {"Z_Death_2_", 1, 16, ".png", 0.09f},
                     {"Z_Death_3_", 1, 16, ".png", 0.09f}},
          .reward = 10,
          .rewardPicture = "10_ipad.png",
          .touchingBehindZ = 9,
          .poolFollowsDeath = true}},
        {ZombieKind::BallThrower,
         {.kind = ZombieKind::BallThrower,
          .name = "ball thrower",
          .behaviour = Behaviour::Throw,
          .lanes = {{520, 5}, {360, 7}, {150, 9}},
          .scale = 0.75f,
          .walkTime = 11,
          .walk = {"Z_2_Bady_R_", 1, 8, ".png", 0.1f},
          .bite = {},
          .rearmAfter = 0,
          .throwing = {"Z_2_Attack_Ball_", 1, 11, ".png", 0.1f},
          .deaths = {{"Z_2_Death_1_", 1, 16, ".png", 0.09f},
                     {"Z_2_Death_2_", 1, 16, ".png", 0.09f},
                     {"Z_2_Death_3_", 1, 16, ".png", 0.09f}},
          .reward = 15,
          .rewardPicture = "15_ipad.png",
          .touchingBehindZ = 9,
          .poolFollowsDeath = true}},
        {ZombieKind::Runner,
         {.kind = ZombieKind::Runner,
          .name = "runner",
          .behaviour = Behaviour::Bite,
          .lanes = {{600, 4}, {400, 6}, {200, 8}},
          .scale = 0.75f,
          .walkTime = 20,
          .walk = {"Z_3_Running_", 1, 15, ".png", 0.08f},
          .bite = {"Z_3_Attack_", 1, 11, ".png", 0.09f},
          .rearmAfter = 1.0f,
          .throwing = {},
          .deaths = {{"Z_3_Death_", 1, 13, ".png", 0.09f}},
          .reward = 20,
          .rewardPicture = "20_ipad.png",
          .touchingBehindZ = 8}},
        {ZombieKind::Volley,
         {.kind = ZombieKind::Volley,
          .name = "volley zombie",
          .behaviour = Behaviour::Volley,
          .lanes = {{500, 5}, {400, 6}, {300, 7}},
          .scale = 1.0f,
          .walkTime = 15,
          .walk = {"Z_4_Bady_Run_", 1, 7, ".png", 0.08f},
          .bite = {},
          .rearmAfter = 0,
          .throwing = {},
          .deaths = {{"Z_4_Death_1_", 1, 13, ".png", 0.07f}, {"Z_4_Death_2_", 1, 21, ".png", 0.07f}},
          .reward = 15,
          .rewardPicture = "15_ipad.png",
          .touchingBehindZ = 7,
          .sawPool = "B_1.png",
          .mainBulletLeavesNoPool = true,
          .otherBulletReward = 20,
          .otherBulletRewardPicture = "20_ipad.png"}},
        {ZombieKind::Shooter,
         {.kind = ZombieKind::Shooter,
          .name = "shooter",
          .behaviour = Behaviour::Shoot,
          .lanes = {{500, 5}, {400, 6}, {300, 7}},
          .scale = 1.0f,
          .walkTime = 15,
          .walk = {"Runing_Body_6_", 1, 8, "-ipad.png", 0.08f},
          .bite = {},
          .rearmAfter = 0,
          .throwing = {},
          .deaths = {{"Death_Body_5_2_", 1, 17, "-ipad.png", 0.07f}},
          .reward = 15,
          .rewardPicture = "15_ipad.png",
          .touchingBehindZ = 7,
          .sawPool = "B_1.png",
          .mainBulletLeavesNoPool = true,
          .otherBulletReward = 20,
          .otherBulletRewardPicture = "20_ipad.png"}},
        {ZombieKind::Walker,
         {.kind = ZombieKind::Walker,
          .name = "walker",
          .behaviour = Behaviour::WalkOnly,
          .lanes = {{500, 5}, {400, 6}, {300, 7}},
          .scale = 1.0f,
          .walkTime = 15,
          .walk = {"Running_Body_6_", 1, 9, "-ipad.png", 0.08f},
          .bite = {},
          .rearmAfter = 0,
          .throwing = {},
          .deaths = {{"Death_Body_6_2_", 1, 16, "-ipad.png", 0.07f}},
          .reward = 15,
          .rewardPicture = "15_ipad.png",
          .touchingBehindZ = 7,
          .sawPool = "B_1.png"}},
        {ZombieKind::Bomber,
         {.kind = ZombieKind::Bomber,
          .name = "bomber",
          .behaviour = Behaviour::Blast,
          .lanes = {{600, 4}, {400, 6}, {200, 8}},
          .scale = 1.0f,
          .walkTime = 15,
          .walk = {"Running_7_", 1, 8, "-ipad.png", 0.08f},
          .bite = {},
          .rearmAfter = 0,
          .throwing = {},
          .deaths = {{"Death_7_3_", 1, 16, "-ipad.png", 0.07f}},
          .reward = 10,
          .rewardPicture = "10_ipad.png",
          .touchingBehindZ = 8}},
    };
    // A bite's frames and its rearmAfter are separate numbers to keep in step: the basic bite
    // lasts 10 times 0.09, or 0.9 seconds, equal to its rearmAfter, and the runner's 0.99 stays
    // just under 1.0.
    return rows;
}

}  // namespace

// The reference stays valid until the program's static objects are destroyed, so callers may keep
// it. A kind without a row makes at() throw std::out_of_range.
const KindRow& kindRow(ZombieKind kind) {
    return table().at(kind);
}

// Reads the global at each call, so a result kept across a weapon change goes stale.
float hitPointValue(ZombieKind kind) {
    switch (kind) {
        case ZombieKind::Basic:
            return Zom_Tag;
        case ZombieKind::BallThrower:
            return Zom_2_Tag;
        case ZombieKind::Runner:
            return Zom_3_Tag;
        case ZombieKind::Volley:
            return Zom_4_Tag;
        case ZombieKind::Shooter:
            return Zom_5_Tag;
        case ZombieKind::Walker:
            return Zom_6_Tag;
        case ZombieKind::Bomber:
            return Zom_7_Tag;
    }
    // Reached only for a value that is none of the named kinds.
    return 0;
}

// The exact comparison holds only for a y that was itself computed as lane y times the same
// scaleY. With scaleY 1.5, the basic lane at 380 matches 570 and gives 7, while 571 matches
// nothing and returns keep. An empty list returns keep as well, and if two lanes share a y the
// first one wins.
int laneZOf(const std::vector<Lane>& lanes, float windowY, float scaleY, int keep) {
    for (const Lane& lane : lanes) {
        if (windowY == lane.y * scaleY) return lane.z;
    }
    return keep;
}
