// The desktop host's sound, through SDL_mixer on SDL's dummy audio driver. A sound that fails to load is
// reported once, with the mixer's own reason, and is tried again later: one that failed for a passing
// reason (its file missing or not yet written) plays once the file is whole, while one that stays broken
// costs only a few loads however often the game asks for it.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/desktop/sdl_sound.hpp"

namespace {

namespace fs = std::filesystem;

const char* const kClick = "sound 2513 (sBtnClick_mc).mp3";  // a short mono effect, as the game ships it

// How often the files of a folder are opened, as the kernel tells it. Closes are watched too, only so that
// the kernel does not fold the opens that follow one another into one.
class OpenCounter {
  public:
    explicit OpenCounter(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE), 0);
    }
    ~OpenCounter() { close(fd_); }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    // The opens of the named file since the last call.
    int opens(const std::string& name) {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = read(fd_, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if ((event->mask & IN_OPEN) && event->len && name == event->name) ++count;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

  private:
    int fd_;
};

int linesWith(const std::string& text, const std::string& part) {
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);) count += line.find(part) != std::string::npos;
    return count;
}

class SdlSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        folder_ = fs::temp_directory_path() / ("sdl-sound-test-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        fs::remove_all(folder_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void makeWhole() const {
        fs::copy_file(fs::path(QF_ASSET_DIR) / kClick, folder_ / kClick,
                      fs::copy_options::overwrite_existing);
    }
    // What SDL and the mixer themselves say of the file as it is now: that it cannot be opened, or why it
    // does not load.
    std::string mixerReason() const {
        SDL_RWops* file = SDL_RWFromFile((folder_ / kClick).string().c_str(), "rb");
        if (!file) return SDL_GetError();
        Mix_Chunk* chunk = Mix_LoadWAV_RW(file, 1);
        EXPECT_EQ(chunk, nullptr);
        if (chunk) Mix_FreeChunk(chunk);
        return Mix_GetError();
    }
    fs::path folder_;
};

TEST_F(SdlSoundTest, ASoundNotYetWholeIsReportedOnceWithTheMixersReasonAndPlaysOnceItIs) {
    enum class First { Missing, Empty, Whole };
    const struct {
        const char* name;
        First first;
    } cases[] = {
        {"missing at first", First::Missing}, {"empty at first", First::Empty}, {"whole", First::Whole}};
    constexpr int kRequests = 3000;  // 50 seconds of a sound asked for on every frame
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder_ / kClick);
        if (c.first == First::Empty) std::ofstream(folder_ / kClick, std::ios::binary);
        if (c.first == First::Whole) makeWhole();
        SdlSound sound(folder_);
        ASSERT_TRUE(sound.isAvailable()) << "the dummy audio driver did not open";
        OpenCounter counter(folder_);

        if (c.first == First::Whole) {
            EXPECT_NE(sound.playEffect(kClick, false, 1, 0, 1), 0);
            EXPECT_EQ(counter.opens(kClick), 1);
            EXPECT_NE(sound.playEffect(kClick, false, 1, 0, 1), 0);
            EXPECT_EQ(counter.opens(kClick), 0) << "a loaded sound is kept";
            continue;
        }
        testing::internal::CaptureStderr();
        int played = 0;
        for (int i = 0; i < kRequests; ++i) played += sound.playEffect(kClick, false, 1, 0, 1) != 0;
        const std::string log = testing::internal::GetCapturedStderr();
        const int opens = counter.opens(kClick);
        const std::string reason = mixerReason();
        EXPECT_EQ(played, 0);
        EXPECT_EQ(linesWith(log, std::string("Missing or damaged sound: ") + kClick), 1) << log;
        ASSERT_FALSE(reason.empty());
        EXPECT_EQ(linesWith(log, reason), 1) << "the mixer says: " << reason << "\nthe log: " << log;
        // Tried again, but not on every request: a broken file costs few loads.
        if (c.first == First::Empty) {
            EXPECT_GT(opens, 1);
            EXPECT_LE(opens, kRequests / 50);
        }

        makeWhole();
        int requests = 0;
        while (requests < kRequests && sound.playEffect(kClick, false, 1, 0, 1) == 0) ++requests;
        EXPECT_LT(requests, kRequests) << "never loaded once whole";
        EXPECT_LE(requests, 512) << "loaded only after " << requests << " more requests";
        EXPECT_NE(sound.playEffect(kClick, false, 1, 0, 1), 0);
        counter.opens(kClick);
        EXPECT_NE(sound.playEffect(kClick, false, 1, 0, 1), 0);
        EXPECT_EQ(counter.opens(kClick), 0) << "a sound loaded late is kept too";
    }
}

}  // namespace
