#pragma once

#include <string>

// A state-variable filter (the trapezoidal form, stable at any cutoff), used as low-, high- or band-pass.
// The cutoff may change every sample, which is how the recipes sweep it.
class SvfFilter {
  public:
    enum class Mode { LowPass, HighPass, BandPass };

    explicit SvfFilter(Mode mode = Mode::LowPass) : mode_(mode) {}

    float process(float input, double cutoff, double q);

  private:
    Mode mode_;
    double ic1_ = 0, ic2_ = 0;
};
