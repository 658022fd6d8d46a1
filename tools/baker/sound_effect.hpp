#pragma once

#include "audio.hpp"

#include <filesystem>
#include <string>
#include <vector>

// A sound effect written as a small text recipe: a length, a target loudness and a stack of layers, each an
// oscillator or noise with an envelope, pitch and filter sweeps and a few modulations. The format is
// described in the art README; `render` gives the mono sound, levelled and, for loops, seamless.
class SoundEffect {
  public:
    // Parses recipe text; `name` prefixes error messages ("name:LINE: reason").
    static SoundEffect parse(const std::string& text, const std::string& name);

    Audio render() const;

    // A sweep from `from` to `to` (exponential) over `time` seconds; time 0 means the layer's whole length.
    struct Sweep {
        double from = 0, to = 0, time = 0;
        double at(double t, double length) const;
    };

    struct Filter {
        int mode = 0;  // SvfFilter::Mode
        Sweep cutoff;
        double q = 0.707;
    };

    struct Layer {
        int wave = 0;  // Wave
        double start = 0, gain = 1;
        double attack = 0.002, hold = 0, decay = 0.2;
        Sweep pitch{220, 220, 0};
        double vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
        double tremoloRate = 0, tremoloDepth = 0;  // Hz, 0..1
        double drive = 0, duty = 0.5, detuneCents = 0;
        int repeats = 1;
        double repeatEvery = 0, repeatPitch = 1, repeatGain = 1;
        std::vector<Filter> filters;

        double length() const { return attack + hold + decay; }
    };

    double length = 0;
    double loudnessDb = -16;    // RMS of the loudest 400 ms, in dBFS
    double loopCrossfade = -1;  // below zero: not a loop
    unsigned seed = 1;
    std::vector<Layer> layers;
};
