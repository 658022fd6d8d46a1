/*
 * Measures synthesised sounds, brings them to a target loudness and closes them into loops. The
 * level functions return linear amplitudes, and normalise works between those and decibels,
 * changing the samples in place. foldLoop and wrapTail take a rendering that runs past its loop
 * length, mix the surplus into the start and cut the rest, so they need that surplus still present
 * when they run.
 */
#include "audio.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

double toDb(double linear) {
    // Silence has no logarithm, so it gets a floor of -200 dB, which keeps infinities out of later
    // comparisons.
    return linear <= 0 ? -200.0 : 20.0 * std::log10(linear);
}
double fromDb(double db) {
    return std::pow(10.0, db / 20.0);
}

double Audio::peak() const {
    double p = 0;
    for (float s : samples) p = std::max(p, static_cast<double>(std::fabs(s)));
    return p;
}

double Audio::rms() const {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / samples.size());
}

double Audio::loudestWindowRms(double seconds) const {
    // The window counts interleaved samples: half a second of stereo is 22050 frames, or 44100
    // samples. At least one frame is kept, so the division below is never by zero.
    const size_t window = std::max<size_t>(1, static_cast<size_t>(seconds * kRate)) * channels;
    if (samples.size() <= window) return rms();
    double sum = 0, best = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
        // The sample leaving the window is subtracted, so one pass is enough however long the
        // window is.
        if (i >= window) sum -= static_cast<double>(samples[i - window]) * samples[i - window];
        if (i + 1 >= window) best = std::max(best, sum);
    }
    return std::sqrt(std::max(0.0, best) / window);
}

double Audio::normalise(double targetDb, double ceilingDb, double windowSeconds, double maxBoostDb) {
    auto levelOf = [&](const std::vector<float>& x) {
        Audio probe;
        probe.channels = channels;
        probe.samples = x;
        return windowSeconds > 0 ? probe.loudestWindowRms(windowSeconds) : probe.rms();
    };
    const double level = levelOf(samples);
    const double p = peak();
    if (level <= 0 || p <= 0) throw std::runtime_error("the sound is silent");

    // Sharp sounds (shots, hits) have peaks far above their body. Rather than let the peak alone set their
    // level, allow up to maxBoostDb more gain and round the peaks off with a soft knee that never passes the
    // ceiling.
    const double ceiling = fromDb(ceilingDb);
    const double knee = ceiling * 0.6;
    // With a ceiling of 1, a peak of 0.5 and 6 dB of boost, the gain may reach about 2 x 2 = 4.
    // This limit wins over the target, so a very peaky sound can end up quieter than asked.
    const double maxGain = ceiling / p * fromDb(maxBoostDb);
    // Each round starts again from this copy; otherwise gain and rounding would pile up on samples
    // already shaped.
    const std::vector<float> dry = samples;
    auto apply = [&](double gain) {
        for (size_t i = 0; i < dry.size(); ++i) {
            double x = dry[i] * gain, a = std::fabs(x);
            // Below the knee nothing changes. With a ceiling of 1 and a knee of 0.6, an amplitude
            // of 1.0 becomes 0.6 + 0.4 x tanh(1), about 0.90.
            if (a > knee) a = knee + (ceiling - knee) * std::tanh((a - knee) / (ceiling - knee));
            samples[i] = static_cast<float>(std::copysign(a, x));
        }
    };
    double gain = std::min(fromDb(targetDb) / level, maxGain);
    apply(gain);
    // Rounding the peaks also lowers the level, so the gain is corrected by the remaining error
    // until it is within 0.2 dB or at its limit.
    for (int round = 0; round < 6; ++round) {
        double reached = levelOf(samples);
        if (std::fabs(toDb(reached) - targetDb) < 0.2 || gain >= maxGain) break;
        gain = std::min(gain * fromDb(targetDb) / reached, maxGain);
        apply(gain);
    }
    return toDb(gain);
}

void Audio::foldLoop(size_t loopFrames, size_t crossfadeFrames) {
    if (frames() < loopFrames + crossfadeFrames) throw std::runtime_error("loop rendering too short");
    // The first frame is almost wholly the one that followed the last kept frame, so the jump from
    // end to start continues the original waveform. The squares of the two weights add up to 1.
    for (size_t n = 0; n < crossfadeFrames; ++n) {
        double x = (n + 0.5) / crossfadeFrames;
        double in = std::sin(x * M_PI / 2), out = std::cos(x * M_PI / 2);
        for (int c = 0; c < channels; ++c) {
            float& head = samples[n * channels + c];
            head = static_cast<float>(head * in + samples[(loopFrames + n) * channels + c] * out);
        }
    }
    samples.resize(loopFrames * channels);
    loop = true;
}

void Audio::wrapTail(size_t loopFrames) {
    // A tail longer than the loop wraps several times: with a mono loop of 4 frames, sample 9
    // lands on 1. Sums are not limited here and may pass 1.0.
    for (size_t i = loopFrames * channels; i < samples.size(); ++i)
        samples[i % (loopFrames * channels)] += samples[i];
    samples.resize(loopFrames * channels);
    loop = true;
}
