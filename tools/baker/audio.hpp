#pragma once

#include <string>
#include <vector>

// A synthesised sound before encoding: float samples in [-1, 1], interleaved when stereo, at 44.1 kHz.
// A looping sound is exactly one period long: its last sample flows into its first.
struct Audio {
    static constexpr int kRate = 44100;

    int channels = 1;
    std::vector<float> samples;
    bool loop = false;

    size_t frames() const { return samples.size() / channels; }
    double peak() const;
    double rms() const;
    // The RMS of the loudest window of the given length, which suits short and long sounds alike.
    double loudestWindowRms(double seconds) const;

    // Scales the sound so that its level (loudest-window RMS for effects, whole RMS for music when the window
    // is 0) reaches `targetDb` dBFS. Peaks never pass `ceilingDb`: up to `maxBoostDb` of gain past the point
    // where the peak would touch it is allowed, with the peaks softly rounded. Returns the gain in dB.
    double normalise(double targetDb, double ceilingDb, double windowSeconds, double maxBoostDb = 6);

    // Folds a rendering that runs `crossfadeFrames` past the loop length back onto its start, so that the
    // sound repeats without a seam: the tail fades into the head with equal power.
    void foldLoop(size_t loopFrames, size_t crossfadeFrames);
    // Adds everything past the loop length onto the start (ringing notes and echoes wrap around).
    void wrapTail(size_t loopFrames);
};

double toDb(double linear);
double fromDb(double db);
