/*
 * Runs one sample at a time through a two-integrator filter, solving for the band (v1) and low
 * (v2) outputs together before updating both stored states. Samples must therefore arrive in
 * order, and each stream needs its own instance.
 */
#include "svf_filter.hpp"

#include "audio.hpp"

#include <algorithm>
#include <cmath>

float SvfFilter::process(float input, double cutoff, double q) {
    // The tangent below grows without bound at half the sample rate, so the cutoff stops at 0.45
    // of it.
    cutoff = std::clamp(cutoff, 10.0, Audio::kRate * 0.45);
    const double g = std::tan(M_PI * cutoff / Audio::kRate);
    const double k = 1.0 / std::max(0.1, q);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = input - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    switch (mode_) {
        case Mode::LowPass:
            return static_cast<float>(v2);
        case Mode::HighPass:
            return static_cast<float>(input - k * v1 - v2);
        case Mode::BandPass:
            return static_cast<float>(v1);
    }
    return 0.0f;
}
