#pragma once

#include "engine/sprite.hpp"

// The chasing shared by the bosses that run at the hero: a move straight to the target, timed by the
// horizontal distance alone (1024 design units per `secondsPer1024`), facing the way it runs. A boss level
// with the hero (not the vertical difference) decides the time, so a boss exactly at the hero's height
// re-aims by the same rule.
void reAim(eng::Sprite& boss, eng::Vec2 target, float scaleX, float secondsPer1024);
