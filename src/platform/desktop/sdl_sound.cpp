/*
 * Plays one piece of music at a time and up to 32 effects at once through SDL_mixer, reading files
 * from the assets folder. The constructor sets open_ when the device opens, and the playback calls
 * test it, so without a device they do nothing. An effect's file is loaded on its first request
 * and kept until the destructor, while channelEffect_ ties the ids handed to callers to the
 * channels that play them.
 */
#include "sdl_sound.hpp"

#include <algorithm>
#include <cmath>

#include "engine/platform_services.hpp"

namespace {
constexpr int kChannels = 32;
// Out of range volumes are clamped before scaling to the mixer's 0 to 128: 0.5 gives 64, 1.7 gives
// 128.
int mixerVolume(float v) {
    return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}
}  // namespace

SdlSound::SdlSound(std::filesystem::path assets) : assets_(std::move(assets)) {
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        eng::log("No sound device (%s); the game runs silent.", Mix_GetError());
        return;
    }
    open_ = true;
    Mix_AllocateChannels(kChannels);
    channelEffect_.assign(kChannels, 0);
}

SdlSound::~SdlSound() {
    if (!open_) return;
    // Everything is halted before it is freed, as channels play straight from the chunks' memory.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [name, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
}

// Right after a failed load: SDL's reason when the file does not open, the mixer's when it does not load.
void SdlSound::reportMissing(const std::string& fileName) {
    if (!reported_.insert(fileName).second) return;
    const char* reason = Mix_GetError();
    eng::log("Missing or damaged sound: %s (%s)", fileName.c_str(),
             reason && *reason ? reason : "no reason given");
}

void SdlSound::playMusic(const std::string& fileName, bool loop) {
    if (!open_) return;
    // The same file again restarts from the loaded music; a file that failed left music_ null, so
    // it is loaded anew.
    if (fileName != musicName_ || !music_) {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        SDL_ClearError();
        music_ = Mix_LoadMUS((assets_ / fileName).string().c_str());
        musicName_ = fileName;
    }
    if (!music_) return reportMissing(fileName);
    Mix_PlayMusic(music_, loop ? -1 : 1);
}

void SdlSound::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void SdlSound::resumeMusic() {
    if (open_) Mix_ResumeMusic();
}

void SdlSound::stopMusic() {
    if (open_) Mix_HaltMusic();
}

bool SdlSound::isMusicPlaying() const {
    // The mixer counts paused music as playing, hence the second test.
    return open_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void SdlSound::setMusicVolume(float volume) {
    if (open_) Mix_VolumeMusic(mixerVolume(volume));
}

Mix_Chunk* SdlSound::effect(const std::string& fileName) {
    if (auto it = chunks_.find(fileName); it != chunks_.end()) return it->second;
    auto failed = failed_.find(fileName);
    if (failed != failed_.end() && failed->second.wait > 0) {
        --failed->second.wait;
        return nullptr;
    }
    SDL_ClearError();
    SDL_RWops* file = SDL_RWFromFile((assets_ / fileName).string().c_str(), "rb");
    if (Mix_Chunk* chunk = file ? Mix_LoadWAV_RW(file, 1) : nullptr) {
        if (failed != failed_.end()) failed_.erase(failed);
        return chunks_.emplace(fileName, chunk).first->second;
    }
    reportMissing(fileName);
    // The first failure leaves wait at 0, so the next request tries again. The second makes
    // spacing 2 and skips one request, the third makes it 4 and skips three, up to 255 skipped
    // between tries.
    if (failed == failed_.end())
        failed = failed_.emplace(fileName, Retry{}).first;
    else
        failed->second.spacing = std::min(2 * failed->second.spacing, kMaxRetrySpacing);
    failed->second.wait = failed->second.spacing - 1;
    return nullptr;
}

// The mixer cannot change an effect's pitch; the game only ever plays effects at their own.
int SdlSound::playEffect(const std::string& fileName, bool loop, float /*pitch*/, float pan, float gain) {
    if (!open_) return 0;
    Mix_Chunk* chunk = effect(fileName);
    if (!chunk) return 0;
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    // With every channel busy the mixer returns -1, and the caller gets 0, which is no effect's
    // id.
    if (channel < 0 || channel >= kChannels) return 0;
    Mix_Volume(channel, mixerVolume(gain * effectsVolume_));
    // Pan runs from -1 (left) to 1 (right): 0 gives 127 on both sides, 1 gives 0 and 254.
    float right = std::clamp((pan + 1) / 2, 0.0f, 1.0f);
    Mix_SetPanning(channel, Uint8(std::lround((1 - right) * 254)), Uint8(std::lround(right * 254)));
    int id = nextId_++;
    channelEffect_[size_t(channel)] = id;
    return id;
}

void SdlSound::stopEffect(int id) {
    // Id 0 must stop here: channels that have not played yet hold 0 and would match.
    if (!open_ || id == 0) return;
    // Only if the channel still plays that effect: channels are reused.
    for (int channel = 0; channel < kChannels; ++channel)
        if (channelEffect_[size_t(channel)] == id) Mix_HaltChannel(channel);
}

void SdlSound::stopAllEffects() {
    if (open_) Mix_HaltChannel(-1);
}

void SdlSound::pauseAllEffects() {
    if (open_) Mix_Pause(-1);
}

void SdlSound::resumeAllEffects() {
    if (open_) Mix_Resume(-1);
}

void SdlSound::setEffectsVolume(float volume) {
    effectsVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) Mix_Volume(-1, mixerVolume(effectsVolume_));
}
