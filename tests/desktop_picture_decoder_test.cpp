// The desktop host decodes pictures on worker threads and gives the game their sizes from the files'
// headers at once, so those sizes (which decide hit boxes) must be the decoded ones, for every picture
// the game ships. And however pictures are asked for, taken early or dropped while decoding, each one
// taken is whole and none is lost or freed twice (the sanitizer build checks the latter). Whether a picture
// may be drawn without blending is found out here, from its pixels.

#include <gtest/gtest.h>

#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/desktop/picture_decoder.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> pictures() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(QF_ASSET_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".png" || ext == ".jpg") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(PictureDecoder, EveryShippedPictureDecodesToTheSizeItsHeaderGives) {
    const auto files = pictures();
    ASSERT_GT(files.size(), 800u);
    PictureDecoder decoder(4);
    std::vector<PictureDecoder::JobPtr> jobs;
    for (const fs::path& file : files) jobs.push_back(decoder.decode(file));
    for (size_t i = 0; i < files.size(); ++i) {
        auto header = PictureDecoder::headerSize(files[i]);
        ASSERT_TRUE(header) << files[i];
        SDL_Surface* surface = decoder.take(jobs[i]);
        ASSERT_NE(surface, nullptr) << files[i];
        EXPECT_EQ(header->x, surface->w) << files[i];
        EXPECT_EQ(header->y, surface->h) << files[i];
        // Opaque pictures come ready for upload; pictures with alpha keep it.
        if (!surface->format->Amask) {
            EXPECT_EQ(surface->format->format, SDL_PIXELFORMAT_BGR888) << files[i];
        }
        SDL_FreeSurface(surface);
    }
}

TEST(PictureDecoder, NoHeaderForMissingOrOtherFilesAndNothingDecodedFromThem) {
    const fs::path folder = fs::temp_directory_path() / ("decoder-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path damaged = folder / "damaged.png";
    {
        // A real header over garbage: the size is known, the pixels are not.
        std::FILE* out = std::fopen(damaged.c_str(), "wb");
        const unsigned char header[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0,
                                        0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 40,
                                        0,    0,   0,   30,  8,    6,    0,    0,    0};
        std::fwrite(header, 1, sizeof header, out);
        std::fputs("not a picture", out);
        std::fclose(out);
    }
    const fs::path text = folder / "notes.png";
    {
        std::FILE* out = std::fopen(text.c_str(), "wb");
        std::fputs("no picture here", out);
        std::fclose(out);
    }
    EXPECT_FALSE(PictureDecoder::headerSize(folder / "missing.png"));
    EXPECT_FALSE(PictureDecoder::headerSize(text));
    auto size = PictureDecoder::headerSize(damaged);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->x, 40);
    EXPECT_EQ(size->y, 30);

    PictureDecoder decoder(2);
    EXPECT_EQ(decoder.take(decoder.decode(damaged)), nullptr);
    EXPECT_EQ(decoder.decodeNow(folder / "missing.png"), nullptr);
    fs::remove_all(folder);
}

TEST(PictureDecoder, OnlyPicturesWithEveryPixelOpaqueComeMarkedForDrawingWithoutBlending) {
    const fs::path folder = fs::temp_directory_path() / ("decoder-opaque-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    struct Case {
        const char* file;
        Uint32 format;
        int lastAlpha;  // the alpha of the bottom right pixel; every other pixel is opaque
        bool opaque;
    };
    const Case cases[] = {
        {"rgba-opaque.png", SDL_PIXELFORMAT_RGBA32, 255, true},
        {"rgba-one-short.png", SDL_PIXELFORMAT_RGBA32, 254, false},
        {"rgba-one-clear.png", SDL_PIXELFORMAT_RGBA32, 0, false},
        {"rgb.png", SDL_PIXELFORMAT_RGB24, 255, true},
        {"photo.jpg", SDL_PIXELFORMAT_RGB24, 255, true},
    };
    PictureDecoder decoder(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SDL_Surface* made = SDL_CreateRGBSurfaceWithFormat(0, 33, 17, 32, c.format);
        SDL_FillRect(made, nullptr, SDL_MapRGBA(made->format, 200, 120, 40, 255));
        if (c.format == SDL_PIXELFORMAT_RGBA32)
            static_cast<Uint32*>(made->pixels)[33 * 17 - 1] =
                SDL_MapRGBA(made->format, 200, 120, 40, Uint8(c.lastAlpha));
        const fs::path file = folder / c.file;
        const bool jpeg = file.extension() == ".jpg";
        ASSERT_EQ(jpeg ? IMG_SaveJPG(made, file.c_str(), 90) : IMG_SavePNG(made, file.c_str()), 0)
            << SDL_GetError();
        SDL_FreeSurface(made);
        for (SDL_Surface* surface : {decoder.decodeNow(file), decoder.take(decoder.decode(file))}) {
            ASSERT_NE(surface, nullptr);
            SDL_BlendMode mode = SDL_BLENDMODE_ADD;
            SDL_GetSurfaceBlendMode(surface, &mode);
            EXPECT_EQ(mode, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            EXPECT_EQ(PictureDecoder::isOpaque(surface), c.opaque);
            SDL_FreeSurface(surface);
        }
    }
    fs::remove_all(folder);
}

TEST(PictureDecoder, PicturesTakenEarlyOrDroppedMidwayComeWholeOrNotAtAll) {
    const auto all = pictures();
    std::vector<fs::path> files(all.begin(), all.begin() + 120);
    for (int threads : {0, 1, 6}) {
        PictureDecoder decoder(threads);
        std::vector<PictureDecoder::JobPtr> jobs;
        for (const fs::path& file : files) jobs.push_back(decoder.decode(file));
        // Every third dropped at once, the rest taken from the back (the last are still queued) to the
        // front, each checked against its header; a dropped job may still be in a worker's hands.
        for (size_t i = 0; i < jobs.size(); i += 3) decoder.cancel(jobs[i]);
        for (size_t i = jobs.size(); i-- > 0;) {
            if (i % 3 == 0) continue;
            SDL_Surface* surface = decoder.take(jobs[i]);
            ASSERT_NE(surface, nullptr) << files[i];
            EXPECT_EQ(surface->w, PictureDecoder::headerSize(files[i])->x) << files[i];
            SDL_FreeSurface(surface);
            EXPECT_EQ(decoder.take(jobs[i]), nullptr) << "taken twice: " << files[i];
        }
        // Some left decoding while the decoder goes.
        for (size_t i = 0; i < 20; ++i) decoder.decode(files[i]);
    }
}

}  // namespace
