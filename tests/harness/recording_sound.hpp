#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/renderer.hpp"

// A sound device that plays nothing and remembers everything it was asked to play.
class RecordingSound : public eng::SoundDevice {
  public:
    struct Effect {
        int id;
        std::string name;
        bool loop;
        float pitch, pan, gain;
        bool stopped = false;
    };

    void playMusic(const std::string& fileName, bool loop) override;
    void pauseMusic() override { musicPaused_ = true; }
    void resumeMusic() override { musicPaused_ = false; }
    void stopMusic() override { music_.clear(); }
    bool isMusicPlaying() const override { return !music_.empty() && !musicPaused_; }
    void setMusicVolume(float volume) override { musicVolume_ = volume; }
    int playEffect(const std::string& fileName, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override { ++effectPauses_; }
    void resumeAllEffects() override {}
    void setEffectsVolume(float volume) override { effectsVolume_ = volume; }

    // How many times a sound (effect or music) was started.
    int timesPlayed(const std::string& fileName) const;
    const std::vector<Effect>& effects() const { return effects_; }
    // Looped effects still sounding (such as the saw).
    int loopingEffects() const;
    const std::string& music() const { return music_; }
    bool isMusicPaused() const { return musicPaused_; }
    float musicVolume() const { return musicVolume_; }
    float effectsVolume() const { return effectsVolume_; }
    int effectPauses() const { return effectPauses_; }
    void clear();
    // Where the sound files lie: a sound asked for that is not there is remembered as missing.
    void setAssetFolder(std::filesystem::path folder) { assets_ = std::move(folder); }
    const std::set<std::string>& missingAssets() const { return missing_; }

  private:
    std::vector<Effect> effects_;
    std::vector<std::string> musicStarts_;
    std::string music_;
    bool musicPaused_ = false;
    float musicVolume_ = 1, effectsVolume_ = 1;
    int effectPauses_ = 0;
    int nextId_ = 1;
    std::filesystem::path assets_;
    std::set<std::string> missing_;

    void check(const std::string& fileName);
};
