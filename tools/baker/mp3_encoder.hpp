#pragma once

#include "audio.hpp"

#include <string>

// Encodes a sound as a constant-bitrate MP3 with a LAME info tag, which tells the decoder how many samples of
// encoder delay and padding to drop, so the decoded sound has exactly the original length.
//
// A looping sound is encoded with a little of its own end in front and of its start behind, and the tag's
// delay and padding are widened to cover those extra samples. The decoder drops them again, but the frames at
// the loop's edges were encoded with their true neighbours instead of silence, so the seam carries no edge
// artefact.
class Mp3Encoder {
  public:
    static constexpr int kLoopContext = 2304;  // samples of wrapped context, two MP3 frames

    static std::string encode(const Audio& audio, int kbps);

    // The CRC that guards the LAME tag (CRC-16, polynomial 0x8005, reflected); exposed for the tests.
    static uint16_t crc16(const unsigned char* data, size_t size, uint16_t crc = 0);
};
