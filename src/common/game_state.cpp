/*
 * Defines the globals the screens share, each with its start value, and a reset that assigns those
 * values again. The initializers and the reset are two separate lists, so a new global or a
 * changed start value has to go into both.
 */
#include "common/game_state.hpp"

Hero HeroIndex = Hero::Hero1;
Gun GunIndex = Gun::Saw;
Popup AlertIndex = Popup::None;
PopupReply RingIndex = PopupReply::None;
bool SpentStatus = false;
bool ShopAlertOpen = false;
bool L1_Alert = false;
int CoinVal = 0;
int Star = 0;
LevelEnd Comp_Index = LevelEnd::Playing;
int score = 0;
int ZombieCount = 0;
int COMBO = 0;
bool CheckComboStatus = false;
bool GunReloadIndex = false;
bool BulletDelayIndex = false;
bool T_EndIndex = false;
float Zom_Tag = 0;
float Zom_2_Tag = 0;
float Zom_3_Tag = 0;
float Zom_4_Tag = 0;
float Zom_5_Tag = 0;
float Zom_6_Tag = 0;
float Zom_7_Tag = 0;
float Zom_B1_Tag = 0;
float Zom_B2_Tag = 0;
float Zom_B3_Tag = 0;

// A const pointer at namespace scope is local to its source file by default; the extern
// declaration in the included header makes this one visible to others.
const char* const HostActivityClassPath = "org/quenderfall/game/GameActivity";

void resetGameState() {
    HeroIndex = Hero::Hero1;
    GunIndex = Gun::Saw;
    AlertIndex = Popup::None;
    RingIndex = PopupReply::None;
    SpentStatus = false;
    ShopAlertOpen = false;
    L1_Alert = false;
    CoinVal = 0;
    Star = 0;
    Comp_Index = LevelEnd::Playing;
    score = 0;
    ZombieCount = 0;
    COMBO = 0;
    CheckComboStatus = false;
    GunReloadIndex = false;
    BulletDelayIndex = false;
    T_EndIndex = false;
    Zom_Tag = Zom_2_Tag = Zom_3_Tag = Zom_4_Tag = Zom_5_Tag = Zom_6_Tag = Zom_7_Tag = 0;
    Zom_B1_Tag = Zom_B2_Tag = Zom_B3_Tag = 0;
}
