#pragma once

// The full progress reset behind the reset-confirm popup. It clears the stars of every level first, and
// only while the save can be written; only when that worked does it clear the purchases, upgrades, quests,
// level completions and counters, so a failure leaves the progress whole instead of half reset. It keeps the
// coins, the lifetime kills, "CompleteLevel15", the hero-3 marks "Comp_L_1" to "Comp_L_5" (so "BonusLevel"
// can pay again), the sound setting, "LevelNumber", "Level_Coin", the first-run markers and the chosen hero
// and gun.
//
// Returns false when the save cannot be written or the stars could not be cleared; then nothing has changed.
bool resetAllProgress();
