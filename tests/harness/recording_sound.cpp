/*
 * Keeps a log of effects and music starts in place of sounding them, and answers the tests'
 * questions from that log.
 */
#include "recording_sound.hpp"

#include <algorithm>

void RecordingSound::check(const std::string& fileName) {
    // Without an asset folder nothing is looked up, so nothing counts as missing.
    if (!assets_.empty() && !std::filesystem::exists(assets_ / fileName)) missing_.insert(fileName);
}

void RecordingSound::playMusic(const std::string& fileName, bool loop) {
    check(fileName);
    music_ = fileName;
    musicPaused_ = false;
    musicStarts_.push_back(fileName);
}

int RecordingSound::playEffect(const std::string& fileName, bool loop, float pitch, float pan, float gain) {
    check(fileName);
    effects_.push_back({nextId_, fileName, loop, pitch, pan, gain});
    return nextId_++;
}

// The entry stays in the log and is only marked, so a stopped effect still counts as played.
void RecordingSound::stopEffect(int id) {
    for (auto& e : effects_)
        if (e.id == id) e.stopped = true;
}

void RecordingSound::stopAllEffects() {
    for (auto& e : effects_) e.stopped = true;
}

int RecordingSound::timesPlayed(const std::string& fileName) const {
    return int(std::count_if(effects_.begin(), effects_.end(), [&](auto& e) { return e.name == fileName; }) +
               std::count(musicStarts_.begin(), musicStarts_.end(), fileName));
}

int RecordingSound::loopingEffects() const {
    return int(std::count_if(effects_.begin(), effects_.end(), [](auto& e) { return e.loop && !e.stopped; }));
}

// Forgets looping effects as well, while the current music, the missing sounds and the id count
// carry on.
void RecordingSound::clear() {
    effects_.clear();
    musicStarts_.clear();
}
