/*
 * Turns float samples into an in-memory MP3 through LAME and then corrects the info tag at its
 * start. The encoder first pads a loop with wrapped context, feeds everything to LAME, flushes,
 * and copies the finished tag over the placeholder frame. For loops it finally rewrites the tag's
 * delay and padding so that a decoder drops the added context. The tag's checksum covers those
 * fields, so it is recalculated after them.
 */
#include "mp3_encoder.hpp"

#include <lame/lame.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Widens the encoder delay and padding recorded in the LAME tag at the start of `bytes` and refreshes the
// tag's CRC.
void widenGap(std::string& bytes, int extraDelay, int extraPadding) {
    // The identifier sits behind the frame header and side information, whose size varies with the
    // channel count, so it is searched for near the start. All later offsets count from it.
    size_t info = std::string::npos;
    for (const char* id : {"Info", "Xing"}) {
        size_t at = bytes.find(id, 0);
        if (at != std::string::npos && at < 64) info = at;
    }
    if (info == std::string::npos || bytes.compare(info + 120, 4, "LAME") != 0)
        throw std::runtime_error("the encoder wrote no LAME tag");
    auto* tag = reinterpret_cast<unsigned char*>(bytes.data());
    const size_t crcAt = info + 154;
    // Checking the CRC before editing confirms that the offsets really point into a LAME tag.
    if (Mp3Encoder::crc16(tag, crcAt) != ((tag[crcAt] << 8) | tag[crcAt + 1]))
        throw std::runtime_error("the LAME tag's CRC does not check out");
    unsigned char* gap = tag + info + 141;
    // Delay and padding are 12-bit numbers sharing three bytes. Delay 576 and padding 1000, each
    // widened by 2304, become 2880 (0xB40) and 3304 (0xCE8), stored as B4 0C E8. Neither may
    // exceed 4095.
    int delay = (gap[0] << 4) | (gap[1] >> 4);
    int padding = ((gap[1] & 0x0f) << 8) | gap[2];
    delay += extraDelay;
    padding += extraPadding;
    if (delay > 0xfff || padding > 0xfff) throw std::runtime_error("loop context too long for the LAME tag");
    gap[0] = static_cast<unsigned char>(delay >> 4);
    gap[1] = static_cast<unsigned char>(((delay & 0x0f) << 4) | (padding >> 8));
    gap[2] = static_cast<unsigned char>(padding & 0xff);
    uint16_t crc = Mp3Encoder::crc16(tag, crcAt);
    tag[crcAt] = static_cast<unsigned char>(crc >> 8);
    tag[crcAt + 1] = static_cast<unsigned char>(crc & 0xff);
}

}  // namespace

// Works bit by bit, lowest bit first. Passing an earlier result as `crc` continues the checksum
// over a further block.
uint16_t Mp3Encoder::crc16(const unsigned char* data, size_t size, uint16_t crc) {
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

std::string Mp3Encoder::encode(const Audio& audio, int kbps) {
    const int channels = audio.channels;
    const size_t frames = audio.frames();
    if (frames == 0) throw std::runtime_error("nothing to encode");

    std::vector<float> input;
    int context = 0;
    if (audio.loop) {
        // A shorter loop could not supply the context: the copies below would reach outside its
        // samples.
        if (frames < static_cast<size_t>(kLoopContext))
            throw std::runtime_error("loop shorter than its context");
        context = kLoopContext;
        input.reserve((frames + 2 * context) * channels);
        // Samples are interleaved, so offsets are multiplied by the channel count: 2304 stereo
        // frames are 4608 floats.
        input.insert(input.end(), audio.samples.end() - context * channels, audio.samples.end());
        input.insert(input.end(), audio.samples.begin(), audio.samples.end());
        input.insert(input.end(), audio.samples.begin(), audio.samples.begin() + context * channels);
    } else {
        input = audio.samples;
    }

    // The deleter closes the encoder on every exit, including the throws below.
    std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(), lame_close);
    if (!lame) throw std::runtime_error("cannot start the MP3 encoder");
    lame_set_in_samplerate(lame.get(), Audio::kRate);
    // Equal input and output rates rule out resampling, so the context counted in input samples
    // can be added directly to the tag's counts.
    lame_set_out_samplerate(lame.get(), Audio::kRate);
    lame_set_num_channels(lame.get(), channels);
    lame_set_mode(lame.get(), channels == 1 ? MONO : JOINT_STEREO);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_brate(lame.get(), kbps);
    lame_set_quality(lame.get(), 2);
    lame_set_bWriteVbrTag(lame.get(), 1);
    // Keeps ID3 data from being put in front of the placeholder frame, which must start at byte 0
    // for the copy below.
    lame_set_write_id3tag_automatic(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0) throw std::runtime_error("MP3 encoder rejected its settings");

    const int inFrames = static_cast<int>(input.size() / channels);
    std::vector<unsigned char> buffer(static_cast<size_t>(1.25 * inFrames + 7200 + 16384));
    int written;
    // The mono call takes separate left and right pointers, so both get the same data.
    if (channels == 1)
        written = lame_encode_buffer_ieee_float(lame.get(), input.data(), input.data(), inFrames,
                                                buffer.data(), static_cast<int>(buffer.size()));
    else
        written = lame_encode_buffer_interleaved_ieee_float(lame.get(), input.data(), inFrames, buffer.data(),
                                                            static_cast<int>(buffer.size()));
    if (written < 0) throw std::runtime_error("MP3 encoding failed (" + std::to_string(written) + ")");
    std::string bytes(reinterpret_cast<char*>(buffer.data()), written);
    // The flush reuses `buffer`, so the earlier output has to be in `bytes` already. It also has
    // to precede the tag request, since the tag describes the finished stream.
    written = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (written < 0) throw std::runtime_error("MP3 encoding failed at the end");
    bytes.append(reinterpret_cast<char*>(buffer.data()), written);

    // The first frame was a placeholder for the tag, which is only known now.
    unsigned char tag[4096];
    size_t tagSize = lame_get_lametag_frame(lame.get(), tag, sizeof tag);
    if (tagSize == 0 || tagSize > bytes.size()) throw std::runtime_error("the encoder gave no LAME tag");
    std::memcpy(bytes.data(), tag, tagSize);
    if (context > 0) widenGap(bytes, context, context);
    return bytes;
}
