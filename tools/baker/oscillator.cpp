/*
 * Generates waveforms one sample at a time and parses the names of waves and notes. The oscillator
 * keeps a phase between 0 and 1 that each call advances by frequency over sample rate, so the
 * pitch may change from sample to sample without a jump. Waves with hard edges are smoothed around
 * each edge, while noise bypasses the phase and uses its own generator state.
 */
#include "oscillator.hpp"

#include "audio.hpp"

#include <cctype>
#include <cmath>
#include <stdexcept>

namespace {

// Correction for an upward jump of 2 at phase 0, nonzero within one sample step on either side. It
// approaches +1 just before the jump and is -1 at it, so both sides meet at 0. A downward jump
// subtracts it. A step of 0 passes both tests and avoids the division.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

Wave parseWave(const std::string& name) {
    if (name == "sine") return Wave::Sine;
    if (name == "triangle") return Wave::Triangle;
    if (name == "saw") return Wave::Saw;
    if (name == "square") return Wave::Square;
    if (name == "pulse") return Wave::Pulse;
    if (name == "noise") return Wave::Noise;
    throw std::runtime_error("unknown wave '" + name + "' (sine, triangle, saw, square, pulse, noise)");
}

double parseFrequency(const std::string& text) {
    if (text.empty()) throw std::runtime_error("empty frequency");
    // A leading digit means hertz, anything else a note name. The whole text must be consumed, so
    // "440x" is rejected.
    if (std::isdigit(static_cast<unsigned char>(text[0]))) {
        size_t used = 0;
        double hz = std::stod(text, &used);
        if (used != text.size() || hz <= 0) throw std::runtime_error("bad frequency '" + text + "'");
        return hz;
    }
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G') throw std::runtime_error("bad note '" + text + "'");
    int semitone = kSemitone[letter - 'A'];
    size_t pos = 1;
    // Only a lower-case 'b' counts as a flat, and accidentals add up.
    while (pos < text.size() && (text[pos] == '#' || text[pos] == 'b'))
        semitone += text[pos++] == '#' ? 1 : -1;
    if (pos >= text.size()) throw std::runtime_error("note '" + text + "' lacks its octave");
    size_t used = 0;
    int octave = std::stoi(text.substr(pos), &used);
    if (pos + used != text.size()) throw std::runtime_error("bad note '" + text + "'");
    // Bb2 is semitone 10, hence MIDI note 3 * 12 + 10 = 46, about 116.5 Hz. A4 comes out as 69,
    // the reference below.
    int midi = (octave + 1) * 12 + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A zero state would make the shift-and-xor generator return zero bits forever, so seed 0 is
// replaced.
Oscillator::Oscillator(Wave wave, uint32_t seed, double duty)
    : wave_(wave), duty_(duty), rng_(seed ? seed : 0x9e3779b9u) {}

float Oscillator::next(double frequency) {
    if (wave_ == Wave::Noise) {
        rng_ ^= rng_ << 13;
        rng_ ^= rng_ >> 17;
        rng_ ^= rng_ << 5;
        return static_cast<float>(rng_ / 2147483648.0 - 1.0);
    }
    // The cap at half the sample rate also keeps the phase below 1.5, so one subtraction is enough
    // to wrap it.
    const double dt = std::min(0.5, frequency / Audio::kRate);
    const double t = phase_;
    double value = 0;
    switch (wave_) {
        case Wave::Sine:
            value = std::sin(2.0 * M_PI * t);
            break;
        case Wave::Triangle:
            value = 1.0 - 4.0 * std::fabs(t - 0.5);
            break;
        case Wave::Saw:
            value = 2.0 * t - 1.0 - polyBlep(t, dt);
            break;
        case Wave::Square:
        case Wave::Pulse: {
            double duty = wave_ == Wave::Square ? 0.5 : duty_;
            // Centred on zero: a pulse high for a share `duty` of its period averages 2 * duty - 1, an
            // offset that would follow every note's envelope into the mix as a slow thump and lost headroom.
            value = (t < duty ? 1.0 : -1.0) - (2.0 * duty - 1.0);
            value += polyBlep(t, dt);
            // Shifts the phase so that the falling edge at `duty` lands on 0, where polyBlep
            // expects it.
            value -= polyBlep(std::fmod(t + 1.0 - duty, 1.0), dt);
            break;
        }
        case Wave::Noise:
            break;
    }
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return static_cast<float>(value);
}
