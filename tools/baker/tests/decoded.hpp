/*
 * Opens an MP3 with a fixed output format, reads it block by block until the decoder reports its
 * end, and returns the interleaved samples with their rate and channel count, throwing
 * std::runtime_error if opening or decoding fails.
 */
#pragma once

#include <mpg123.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// Decodes an MP3 file the way the game's mixer does (libmpg123 with its default flags) into float samples.
struct Decoded {
    int channels = 0;
    long rate = 0;
    std::vector<float> samples;

    // A frame holds one sample per channel, so 88200 stereo samples make 44100 frames. Without
    // channels the result is 0, which avoids a division by zero.
    size_t frames() const { return channels ? samples.size() / channels : 0; }

    static Decoded fromFile(const std::filesystem::path& path) {
        // The static runs the library's set-up once, on the first call, and keeps the result, so
        // after a failure later calls throw as well.
        static const bool ready = mpg123_init() == MPG123_OK;
        if (!ready) throw std::runtime_error("mpg123_init failed");
        int err = 0;
        mpg123_handle* mh = mpg123_new(nullptr, &err);
        // Only add to the default flags, as a player does: gapless trimming is on by default.
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.0);
        // Clearing the list first leaves 44.1 kHz float as the only accepted format, which the
        // read loop relies on when it treats the bytes as floats.
        mpg123_format_none(mh);
        mpg123_format(mh, 44100, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
            mpg123_delete(mh);
            throw std::runtime_error("cannot open " + path.string());
        }
        Decoded out;
        int enc = 0;
        mpg123_getformat(mh, &out.rate, &out.channels, &enc);
        std::vector<unsigned char> buffer(1 << 16);
        while (true) {
            size_t done = 0;
            int result = mpg123_read(mh, buffer.data(), buffer.size(), &done);
            const float* f = reinterpret_cast<const float*>(buffer.data());
            // Samples are stored before the result is examined, because the call that reports the
            // end can still deliver data.
            out.samples.insert(out.samples.end(), f, f + done / sizeof(float));
            if (result == MPG123_DONE) break;
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
                // The text is fetched while the handle still exists, since mpg123 looks the error
                // up there.
                std::string reason = mpg123_strerror(mh);
                mpg123_close(mh);
                mpg123_delete(mh);
                throw std::runtime_error(reason);
            }
        }
        mpg123_close(mh);
        mpg123_delete(mh);
        return out;
    }
};
