#include "picture_decoder.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <utility>

struct PictureDecoder::Job {
    enum class State { Queued, Decoding, Done, Taken, Cancelled };
    explicit Job(std::filesystem::path path) : file(std::move(path)) {}
    ~Job() {
        if (surface) SDL_FreeSurface(surface);
    }
    std::filesystem::path file;
    State state = State::Queued;
    SDL_Surface* surface = nullptr;
};

PictureDecoder::PictureDecoder(int threads) {
    // Set up before any worker runs: each load checks it again, and only a first call would change it.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    // Likewise SDL's record of the processor's features, which the first call that needs it (every new
    // surface does) works out without a lock: threads doing so together can leave it without SSE2 for the
    // rest of the process, and SDL's audio conversions then fail, so that mono sounds do not load.
    SDL_SIMDGetAlignment();
    // SDL keeps what a thread of its own leaves behind (an error message, say) until the thread ends; a
    // worker frees it itself before it ends.
    for (int i = 0; i < threads; ++i)
        workers_.emplace_back([this] {
            work();
            SDL_TLSCleanup();
        });
}

PictureDecoder::~PictureDecoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    queued_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

namespace {

unsigned bigEndian(const unsigned char* bytes, int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
}

}  // namespace

std::optional<SDL_Point> PictureDecoder::headerSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 24> head{};
    if (!in.read(reinterpret_cast<char*>(head.data()), 4)) return std::nullopt;
    static constexpr unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::equal(png, png + 4, head.begin())) {
        if (!in.read(reinterpret_cast<char*>(head.data() + 4), 20)) return std::nullopt;
        if (!std::equal(png, png + 8, head.begin()) ||
            !std::equal(head.begin() + 12, head.begin() + 16, "IHDR"))
            return std::nullopt;
        return SDL_Point{int(bigEndian(&head[16], 4)), int(bigEndian(&head[20], 4))};
    }
    if (head[0] != 0xff || head[1] != 0xd8) return std::nullopt;
    // A JPEG: walk its segments up to the start of the frame, which holds height and width.
    in.seekg(2);
    std::array<unsigned char, 9> segment{};
    while (in.read(reinterpret_cast<char*>(segment.data()), 4)) {
        if (segment[0] != 0xff) return std::nullopt;
        const unsigned char marker = segment[1];
        if (marker == 0xff) {  // fill byte
            in.seekg(-3, std::ios::cur);
            continue;
        }
        const bool startOfFrame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame) {
            if (!in.read(reinterpret_cast<char*>(segment.data() + 4), 5)) return std::nullopt;
            return SDL_Point{int(bigEndian(&segment[7], 2)), int(bigEndian(&segment[5], 2))};
        }
        in.seekg(std::streamoff(bigEndian(&segment[2], 2)) - 2, std::ios::cur);
    }
    return std::nullopt;
}

bool PictureDecoder::isOpaque(SDL_Surface* surface) {
    if (SDL_HasColorKey(surface)) return false;
    const SDL_PixelFormat& format = *surface->format;
    if (format.palette) {
        for (int i = 0; i < format.palette->ncolors; ++i)
            if (format.palette->colors[i].a != SDL_ALPHA_OPAQUE) return false;
        return true;
    }
    if (!format.Amask) return true;
    if (format.BytesPerPixel != 4 && format.BytesPerPixel != 2) return false;  // no such format is decoded
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    bool opaque = true;
    const auto* row = static_cast<const Uint8*>(surface->pixels);
    for (int y = 0; y < surface->h && opaque; ++y, row += surface->pitch) {
        if (format.BytesPerPixel == 4) {
            const auto* pixel = reinterpret_cast<const Uint32*>(row);
            for (int x = 0; x < surface->w && opaque; ++x) opaque = (pixel[x] & format.Amask) == format.Amask;
        } else {
            const auto* pixel = reinterpret_cast<const Uint16*>(row);
            for (int x = 0; x < surface->w && opaque; ++x) opaque = (pixel[x] & format.Amask) == format.Amask;
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return opaque;
}

SDL_Surface* PictureDecoder::decodeNow(const std::filesystem::path& file) const {
    SDL_Surface* surface = IMG_Load(file.string().c_str());
    if (surface && !surface->format->Amask && !SDL_HasColorKey(surface) &&
        surface->format->format != SDL_PIXELFORMAT_BGR888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_BGR888, 0);
        SDL_FreeSurface(surface);
        surface = converted;
    }
    if (surface)
        SDL_SetSurfaceBlendMode(surface, isOpaque(surface) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    return surface;
}

PictureDecoder::JobPtr PictureDecoder::decode(std::filesystem::path file) {
    auto job = std::make_shared<Job>(std::move(file));
    if (workers_.empty()) return job;  // take() decodes it
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
    }
    queued_.notify_one();
    return job;
}

bool PictureDecoder::isReady(const JobPtr& job) const {
    std::lock_guard lock(mutex_);
    return job->state == Job::State::Done;
}

SDL_Surface* PictureDecoder::take(const JobPtr& job) {
    std::unique_lock lock(mutex_);
    if (job->state == Job::State::Queued) {
        // No worker has it yet: decoding it here is quicker than waiting for one. Workers skip it.
        job->state = Job::State::Decoding;
        lock.unlock();
        SDL_Surface* surface = decodeNow(job->file);
        lock.lock();
        job->state = Job::State::Taken;
        return surface;
    }
    finished_.wait(lock, [&] { return job->state != Job::State::Decoding; });
    if (job->state != Job::State::Done) return nullptr;
    job->state = Job::State::Taken;
    return std::exchange(job->surface, nullptr);
}

void PictureDecoder::cancel(const JobPtr& job) {
    SDL_Surface* unwanted = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (job->state == Job::State::Taken) return;
        job->state = Job::State::Cancelled;
        unwanted = std::exchange(job->surface, nullptr);
    }
    if (unwanted) SDL_FreeSurface(unwanted);
}

void PictureDecoder::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        JobPtr job = std::move(queue_.front());
        queue_.pop_front();
        if (job->state != Job::State::Queued) continue;  // cancelled, or taken by the drawing thread
        job->state = Job::State::Decoding;
        lock.unlock();
        SDL_Surface* surface = decodeNow(job->file);
        lock.lock();
        finish(job, surface);
    }
}

// With the lock held.
void PictureDecoder::finish(const JobPtr& job, SDL_Surface* surface) {
    if (job->state == Job::State::Cancelled) {
        SDL_FreeSurface(surface);  // null is fine
    } else {
        job->surface = surface;
        job->state = Job::State::Done;
    }
    finished_.notify_all();
}
