/*
 * Passes each sound request to the sound device that the director holds at that moment. Every
 * function looks the device up again and tests it for null, so without one the commands do nothing
 * and the two functions with a result return a fixed value.
 */
#include "audio.hpp"

#include "director.hpp"

namespace eng::audio {

namespace {
// The host's sound device, or nothing: without one the game is silent.
SoundDevice* device() {
    return Director::get().soundDevice();
}
}  // namespace

void playBackgroundMusic(const std::string& fileName, bool loop) {
    if (auto* d = device()) d->playMusic(fileName, loop);
}
void pauseBackgroundMusic() {
    if (auto* d = device()) d->pauseMusic();
}
void resumeBackgroundMusic() {
    if (auto* d = device()) d->resumeMusic();
}
void stopBackgroundMusic() {
    if (auto* d = device()) d->stopMusic();
}
bool isBackgroundMusicPlaying() {
    auto* d = device();
    // False without a device; the null test must come first.
    return d && d->isMusicPlaying();
}
void setBackgroundMusicVolume(float volume) {
    if (auto* d = device()) d->setMusicVolume(volume);
}
int playEffect(const std::string& fileName, bool loop, float pitch, float pan, float gain) {
    auto* d = device();
    // Callers get 0 as the id when there is no device to start the effect.
    return d ? d->playEffect(fileName, loop, pitch, pan, gain) : 0;
}
void stopEffect(int id) {
    if (auto* d = device()) d->stopEffect(id);
}
void stopAllEffects() {
    if (auto* d = device()) d->stopAllEffects();
}
void pauseAllEffects() {
    if (auto* d = device()) d->pauseAllEffects();
}
void resumeAllEffects() {
    if (auto* d = device()) d->resumeAllEffects();
}
void setEffectsVolume(float volume) {
    if (auto* d = device()) d->setEffectsVolume(volume);
}

}  // namespace eng::audio
