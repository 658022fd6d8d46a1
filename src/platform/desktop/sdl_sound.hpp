#pragma once

#include <SDL_mixer.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/renderer.hpp"

// Plays music and effects with SDL_mixer. Without a sound device it stays silent; a missing or damaged
// sound is logged once, by name and with the mixer's reason, and skipped. An effect that failed to load is
// tried again on later requests, ever more rarely, so that one that failed for a passing reason comes back
// and one that stays broken costs next to nothing.
class SdlSound : public eng::SoundDevice {
  public:
    explicit SdlSound(std::filesystem::path assets);
    ~SdlSound() override;
    bool isAvailable() const { return open_; }

    void playMusic(const std::string& fileName, bool loop) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void stopMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    int playEffect(const std::string& fileName, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;

  private:
    // Requests of an effect that failed to load, before it is tried again.
    struct Retry {
        int spacing = 1;  // doubles with each failure, up to kMaxRetrySpacing
        int wait = 0;     // requests still to skip
    };
    static constexpr int kMaxRetrySpacing = 256;

    Mix_Chunk* effect(const std::string& fileName);
    void reportMissing(const std::string& fileName);

    std::filesystem::path assets_;
    bool open_ = false;
    Mix_Music* music_ = nullptr;
    std::string musicName_;
    std::map<std::string, Mix_Chunk*> chunks_;  // each effect loaded
    std::map<std::string, Retry> failed_;       // each effect that did not load, while it does not
    std::set<std::string> reported_;
    std::vector<int> channelEffect_;  // the effect id each channel plays
    int nextId_ = 1;
    float effectsVolume_ = 1;
};
