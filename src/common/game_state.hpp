#pragma once

// The state that the screens share for one run of the process.
//
// Screens never hold pointers to each other. What one screen tells another lives in the plain globals
// below, under the names the whole game uses. Nothing here is saved: every launch starts from the values
// given in game_state.cpp (hero 1 and the saw, no popup request, no reply). Durable state lives in the
// key-value store (persisted_keys.hpp) and in the star database (star_database.hpp).
//
// For the popup and battle code: the protocol between an opener and the popup layer is
//   opener: AlertIndex = Popup::X; disable touches and menus; addChild(RingAlert::create(), 500)
//   popup closing in place: RingIndex = PopupReply::Closed; remove itself
//   opener's poll: on PopupReply::Closed enable touches and menus, RingIndex = PopupReply::None
// Every global is read and written on the engine's render thread only, so none is locked.

#include <type_traits>

// The chosen weapon. The numbers are the stored values (picture names such as "H_%d_G_%d.png" use them).
enum class Gun : int {
    None = 0,
    Pistol = 1,
    Shotgun = 2,
    Destroyer = 3,
    VioletGun = 4,
    BlueGun = 5,
    Saw = 6,
    TwinGuns = 7,  // the mech hero's
};

// The chosen hero. Heroes 1 to 5 are the five soldiers ("H_1_..." to "H_5_..." pictures); 7 is the mech
// hero, played only in Levels 8 to 15. 6 is never used.
enum class Hero : int {
    Hero1 = 1,
    Hero2 = 2,
    Hero3 = 3,
    Hero4 = 4,
    Hero5 = 5,
    Mech = 7,
};

// The popup request: the mode that the next RingAlert builds when it is created.
enum class Popup : int {
    None = 0,
    Shop = 1,  // also the pre-level loadout
    Quest = 2,
    Library = 3,
    Defeat = 4,
    Victory = 5,
    Pause = 6,
    Welcome = 7,  // the level-one welcome popup
    ResetConfirm = 8,
    Locked = 9,  // the level-locked popup
};

// The popup reply.
enum class PopupReply : int {
    None = 0,
    Closed = 1,        // a popup has just closed in place; the opener's poll consumes it
    DefeatShown = 20,  // the running level's defeat sequence has run (the defeat test runs only on None)
};

// The level-end handshake between a level and its victory popup.
enum class LevelEnd : int {
    Playing = 0,        // at level set-up, and again when the level announces its victory
    StarsRecorded = 2,  // the victory popup has done its star bookkeeping (only when it found Playing)
    LastWaveEnded = 5,  // StopZombie1 has ended the last wave
};

// The stored number of an enum value (for picture names, logs and the store).
template <class E>
constexpr int toInt(E value) requires std::is_enum_v<E> {
    return static_cast<int>(value);
}

// Picture-name helpers that only need the numbers.
constexpr int heroNumber(Hero h) {
    return toInt(h);
}
constexpr int gunNumber(Gun g) {
    return toInt(g);
}

extern Hero HeroIndex;         // hero 1 at start
extern Gun GunIndex;           // the saw at start
extern Popup AlertIndex;       // Popup::None at start; keeps its value until the next writer
extern PopupReply RingIndex;   // PopupReply::None at start
extern bool SpentStatus;       // the quest popup was opened by a level's quest gate (not the Quests button)
extern bool ShopAlertOpen;     // the level map opens the shop popup as soon as it is set up
extern bool L1_Alert;          // Level 1 shows its welcome popup when it starts
extern int CoinVal;            // coin balance in memory; every change is stored at once under key::Coins
extern int Star;               // the popup layer's copy of the spendable stars (key::StarValue)
extern LevelEnd Comp_Index;    // the level-end handshake
extern int score;              // stars (1 to 3) earned by the level just won; 0 at level set-up
extern int ZombieCount;        // kills in the running level, bomber blasts included
extern int COMBO;              // the combo count: 1 at level set-up, 50 wraps to 2
extern bool CheckComboStatus;  // the last hit event was a kill
extern bool GunReloadIndex;    // a reload runs (no fire)
extern bool BulletDelayIndex;  // the fire delay after a shot runs
extern bool T_EndIndex;        // the running touch is a fire touch rather than the joystick

// Hit-point values of zombie kinds 1 to 7 and of the three bosses under the current weapon and upgrade
// level, written by every level's CheckGunPower. A zombie survives `value` hits and dies at the next one.
extern float Zom_Tag;
extern float Zom_2_Tag;
extern float Zom_3_Tag;
extern float Zom_4_Tag;
extern float Zom_5_Tag;
extern float Zom_6_Tag;
extern float Zom_7_Tag;
extern float Zom_B1_Tag;
extern float Zom_B2_Tag;
extern float Zom_B3_Tag;

// The host activity's class, in the slash-separated form under which the host-activity bridge finds it.
extern const char* const HostActivityClassPath;

// Puts every global back to its value at process start (tests start each case from a fresh process state).
void resetGameState();
