#pragma once

#include <functional>

#include "engine/layer.hpp"

// Makes the scene of level N (1 to 15): the level's own create(), which sets the level up completely.
using LevelFactory = std::function<eng::RefPtr<eng::Layer>()>;

// The factory of a level, or an empty one when that level is not part of this build.
LevelFactory levelFactory(int level);
