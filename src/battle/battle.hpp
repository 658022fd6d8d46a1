#pragma once

// The battle, and how a level is written.
//
// A level is a class of its own in src/levels/levelNN/ that derives from BattleLayer and hands it a
// LevelPlan: its waves, its star thresholds, its quests and the few places where it plays otherwise than
// the usual battle. Everything else (hero, weapons, zombies, hits, bites, the end of the level) is the
// shared battle's, written once.
//
//   // src/levels/level02/level2.hpp
//   class Level2 : public BattleLayer {
//   public:
//       static eng::RefPtr<Level2> create() { return createScreen<Level2>(); }
//       Level2();
//   };
//
//   // src/levels/level02/level2.cpp
//   // The first ball throwers.
//   const LevelPlan kLevel2{
//       .number = 2,
//       .stars = {.three = 41, .two = 39},
//       .waves = {
//           {.spawns = {every(2.0s, ZombieKind::Basic)}, .length = 10.5s, .pause = 5.0s},
//           {.spawns = {once(2.0s, ZombieKind::BallThrower)}, .length = 4.5s, .pause = 1.0s},
//           ...
//       },
//       .zRules = {{.kind = ZombieKind::Basic, .walk = {8, 7, 6, 5, 4}}},
//   };
//   Level2::Level2() : BattleLayer(kLevel2) {}
//
// Waves: every(t, kind) repeats from t after the wave's start, once(t, kind) sends one zombie at t; the
// spawners of a wave are scheduled in the order written, and asking for one kind twice in a wave changes
// only its interval (it sends from one timer). The last wave's end sets Comp_Index for the win test.
//
// What a plan may change, each with the usual value as its default (level_plan.hpp): the background, the
// defeat limit, the order of the ticks, the kind orders of the saw pass, the bullet pass and the attack
// tick, lane z-orders per kind, walk times, fire delays, bite divisors with the saw, whether the hero's
// gun and hit boxes lead the body by a step, what a basic zombie's escape costs, the boss and the draw
// order against it, and the quests paid at a win. Zombie kinds are rows of zombie_kinds.cpp, each with a
// behaviour (bite, throw, shoot, volley, walk-only, blast); bosses are classes in bosses/ behind Boss.
//
// Later levels add, on the same pattern: a field in LevelPlan named for the behaviour, read where the
// behaviour is written (never `if level == N`); a kind row and its behaviour's rules in Attacks; a Boss
// subclass; a HeroControl subclass for the mech hero.
//
// The attack tick walks its passes in the plan's attackOrder: a zombie kind's list, or one of the other
// lists (AttackList: the balls, the shooters' bullets, the boss's own step, the boss's bullets). The
// shooters' fire is ShooterFire; the mech hero (MechHero, where the plan sets playsMech) fires its own
// twin guns and reloads them through HeroControl's hooks, and books its kills at the level's end.

#include "battle/battle_layer.hpp"
#include "battle/level_plan.hpp"
#include "battle/zombie_kinds.hpp"
