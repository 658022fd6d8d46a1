#pragma once

#include <SDL.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Decodes picture files on worker threads, so that the thread that draws only has to upload them. A
// picture's size is read from its file's header at once (it decides the game's layout and hit boxes); its
// pixels follow. Whoever needs the pixels before a worker has them takes them with take(): a picture no
// worker has started yet is decoded right there, one a worker is busy with is waited for.
class PictureDecoder {
  public:
    struct Job;
    using JobPtr = std::shared_ptr<Job>;

    // Pictures without alpha come out as XBGR (SDL_PIXELFORMAT_BGR888), which every OpenGL renderer of
    // SDL takes as it is and Mesa's software OpenGL copies five times faster than XRGB; so uploading them
    // converts nothing on the thread that draws.
    //
    // Whether a picture is fully opaque, so that it may be drawn without blending, is found out here once:
    // its surface's blend mode is SDL_BLENDMODE_NONE when every pixel is opaque (no alpha channel, or one
    // that is full everywhere) and SDL_BLENDMODE_BLEND otherwise.
    explicit PictureDecoder(int threads);
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // The width and height a PNG or JPEG file's header gives; nothing for a missing file or another kind.
    static std::optional<SDL_Point> headerSize(const std::filesystem::path& file);
    // Decodes a file on this thread; null when it is missing or damaged.
    SDL_Surface* decodeNow(const std::filesystem::path& file) const;
    // Whether no pixel of a surface lets anything under it show through.
    static bool isOpaque(SDL_Surface* surface);

    // Queues a file for decoding.
    JobPtr decode(std::filesystem::path file);
    // Whether the pixels are there, so that take() would not wait.
    bool isReady(const JobPtr& job) const;
    // The pixels, now; the caller owns them. Null when the file is damaged. Once per job.
    SDL_Surface* take(const JobPtr& job);
    // The pixels are no longer wanted: a queued job is skipped, a finished one freed.
    void cancel(const JobPtr& job);

  private:
    void work();
    void finish(const JobPtr& job, SDL_Surface* surface);

    mutable std::mutex mutex_;
    std::condition_variable queued_, finished_;
    std::deque<JobPtr> queue_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
