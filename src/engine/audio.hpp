#pragma once

#include <string>

namespace eng {

// The game's sound: one background music track and any number of effects, by asset file name.
// Silent when the host has no sound device.
namespace audio {
void playBackgroundMusic(const std::string& fileName, bool loop);
void pauseBackgroundMusic();
void resumeBackgroundMusic();
void stopBackgroundMusic();
bool isBackgroundMusicPlaying();
void setBackgroundMusicVolume(float volume);
int playEffect(const std::string& fileName, bool loop = false, float pitch = 1, float pan = 0,
               float gain = 1);
void stopEffect(int id);
void stopAllEffects();
void pauseAllEffects();
void resumeAllEffects();
void setEffectsVolume(float volume);
}  // namespace audio

}  // namespace eng
