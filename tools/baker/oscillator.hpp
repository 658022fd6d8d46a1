#pragma once

#include <cstdint>
#include <string>

enum class Wave { Sine, Triangle, Saw, Square, Pulse, Noise };

// Parses "sine", "triangle", "saw", "square", "pulse" or "noise"; throws on anything else.
Wave parseWave(const std::string& name);

// Parses a frequency written in hertz ("440") or as a note name ("A4", "C#5", "Bb2"; A4 is 440 Hz).
double parseFrequency(const std::string& text);

// One band-limited oscillator (polyBLEP edges for saw, square and pulse) or a seeded white-noise source.
// Starts at phase zero, so the same settings always give the same samples.
class Oscillator {
  public:
    Oscillator(Wave wave, uint32_t seed = 1, double duty = 0.5);

    // The next sample at the given frequency. Every wave averages to zero over a period and spans [-1, 1],
    // except a pulse other than a square: centring it lets its short side reach 1 + |2 * duty - 1|.
    float next(double frequency);

  private:
    Wave wave_;
    double duty_;
    double phase_ = 0;
    uint32_t rng_;
};
