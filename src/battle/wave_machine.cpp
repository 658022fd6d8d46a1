/*
 * Runs a level's waves as a chain of timers on the battle layer. CreateZombie starts the spawners
 * of the wave at waveIndex plus one end timer; StopZombie clears the spawners, advances waveIndex
 * and schedules CreateZombie again, while StopZombie1 closes the last wave by setting Comp_Index.
 */
#include "battle/wave_machine.hpp"

#include "battle/battle_layer.hpp"

// Starting and stopping a spawner both go through this key, so each kind needs its own. The digits
// are not the enum values: BallThrower is 2 but uses "Zombie1Anim".
const char* WaveMachine::spawnerKey(ZombieKind kind) {
    switch (kind) {
        case ZombieKind::Basic:
            return "ZombieAnim";
        case ZombieKind::BallThrower:
            return "Zombie1Anim";
        case ZombieKind::Runner:
            return "Zombie3Anim";
        case ZombieKind::Volley:
            return "Zombie4Anim";
        case ZombieKind::Shooter:
            return "Zombie5Anim";
        case ZombieKind::Walker:
            return "Zombie6Anim";
        case ZombieKind::Bomber:
            return "Zombie7Anim";
    }
    return "ZombieAnim";
}

void WaveMachine::CreateZombie() {
    const auto& waves = battle_.plan().waves;
    if (waveIndex < 0 || waveIndex >= static_cast<int>(waves.size())) return;
    const Wave& wave = waves[waveIndex];
    for (const Spawn& spawn : wave.spawns) {
        const ZombieKind kind = spawn.kind;
        auto send = [this, kind](float) { battle_.horde().spawn(kind); };
        // One timer per spawner: a wave that asks for a kind twice only changes that timer's interval.
        if (spawn.repeats) {
            battle_.schedule(spawnerKey(kind), send, static_cast<float>(spawn.interval));
        } else {
            battle_.scheduleOnce(spawnerKey(kind), send, static_cast<float>(spawn.interval));
        }
    }
    // With three waves, indexes 0 and 1 end in StopZombie and index 2 in StopZombie1.
    const bool last = waveIndex == static_cast<int>(waves.size()) - 1;
    if (last) {
        battle_.scheduleOnce(
            "StopZombie1", [this](float) { StopZombie1(); }, static_cast<float>(wave.length.count()));
    } else {
        battle_.scheduleOnce(
            "StopZombie", [this](float) { StopZombie(); }, static_cast<float>(wave.length.count()));
    }
}

void WaveMachine::unscheduleSpawners() {
    // Covers every kind, not just those of the ending wave, so a kind added to the enum must be
    // added here too or its spawner runs on into the pause.
    for (ZombieKind kind :
         {ZombieKind::Basic, ZombieKind::BallThrower, ZombieKind::Runner, ZombieKind::Volley,
          ZombieKind::Shooter, ZombieKind::Walker, ZombieKind::Bomber}) {
        battle_.unschedule(spawnerKey(kind));
    }
}

void WaveMachine::StopZombie() {
    unscheduleSpawners();
    const auto& waves = battle_.plan().waves;
    if (waveIndex < 0 || waveIndex >= static_cast<int>(waves.size()) - 1) return;
    // The pause belongs to the wave that has just ended, so it is read before the index moves on.
    const Seconds pause = waves[waveIndex].pause;
    ++waveIndex;
    battle_.scheduleOnce(
        "NextWave", [this](float) { CreateZombie(); }, static_cast<float>(pause.count()));
}

void WaveMachine::StopZombie1() {
    unscheduleSpawners();
    Comp_Index = LevelEnd::LastWaveEnded;
}
