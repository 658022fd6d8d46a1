/*
 * Parses a line-based sound recipe into layers and synthesises them into audio. Global settings
 * may stand anywhere, but a layer's settings apply to the most recent layer line, so that line
 * must come first. Rendering runs each repeat of each layer through oscillator, filters, drive,
 * tremolo and envelope, and adds it to one shared buffer. Only when everything is mixed is the
 * buffer folded for looping and then normalised.
 */
#include "sound_effect.hpp"

#include "oscillator.hpp"
#include "svf_filter.hpp"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "recipe_text.hpp"

namespace {

using recipe_text::number;
using recipe_text::withoutComment;

// The limits count the values after the keyword: "env 0.01 0.1 0.3" has four words but three
// values. The list must not be empty, or the unsigned subtraction wraps; parse skips blank lines
// before calling this.
void need(const std::vector<std::string>& words, size_t min, size_t max, const std::string& usage) {
    if (words.size() - 1 < min || words.size() - 1 > max) throw std::runtime_error("usage: " + usage);
}

// Reads `[FROM [TO [TIME]]]` with frequencies that may be note names, plus an optional q=Q at the end.
SoundEffect::Sweep sweepOf(const std::vector<std::string>& words, double* q) {
    SoundEffect::Sweep sweep;
    std::vector<std::string> values;
    for (size_t i = 1; i < words.size(); ++i) {
        // Taken out before the positional values are counted, so q= may stand anywhere after the
        // keyword. Pitch passes a null q and therefore refuses it.
        if (words[i].rfind("q=", 0) == 0) {
            if (!q) throw std::runtime_error("q= only applies to filters");
            *q = number(words[i].substr(2));
        } else {
            values.push_back(words[i]);
        }
    }
    if (values.empty() || values.size() > 3)
        throw std::runtime_error("usage: " + words[0] + " FROM [TO [TIME]]");
    sweep.from = parseFrequency(values[0]);
    // Without TO the frequency stays constant. A missing TIME becomes 0, which Sweep::at reads as
    // the whole layer.
    sweep.to = values.size() > 1 ? parseFrequency(values[1]) : sweep.from;
    sweep.time = values.size() > 2 ? number(values[2]) : 0;
    return sweep;
}

}  // namespace

// Moves by equal ratios in equal times, as pitch is heard: from 200 to 800 over one second it is
// at 400 after half a second. Once the span is over it holds the end value. Both ends must be
// above zero for the ratio to work.
double SoundEffect::Sweep::at(double t, double layerLength) const {
    double span = time > 0 ? time : layerLength;
    double x = span > 0 ? std::min(1.0, t / span) : 1.0;
    return from * std::pow(to / from, x);
}

SoundEffect SoundEffect::parse(const std::string& text, const std::string& name) {
    SoundEffect effect;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so that error messages give the
        // line's place in the recipe.
        ++lineNumber;
        line = withoutComment(line);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        // Helpers throw without knowing where they are; the handler below puts the recipe name and
        // line number in front of their message.
        try {
            const std::string& key = w[0];
            if (key == "length") {
                need(w, 1, 1, "length SECONDS");
                effect.length = number(w[1]);
                if (effect.length <= 0 || effect.length > 120)
                    throw std::runtime_error("length out of range");
            } else if (key == "loudness") {
                need(w, 1, 1, "loudness DBFS");
                effect.loudnessDb = number(w[1]);
            } else if (key == "loop") {
                need(w, 1, 1, "loop CROSSFADE_SECONDS");
                // Zero also turns looping on in render, just without a crossfade.
                effect.loopCrossfade = number(w[1]);
            } else if (key == "seed") {
                need(w, 1, 1, "seed N");
                effect.seed = static_cast<unsigned>(number(w[1]));
            } else if (key == "layer") {
                need(w, 1, 1, "layer WAVE");
                Layer layer;
                layer.wave = static_cast<int>(parseWave(w[1]));
                effect.layers.push_back(layer);
            } else {
                if (effect.layers.empty()) throw std::runtime_error("'" + key + "' before the first layer");
                // Looked up again for each line, since adding a layer can move the vector's
                // elements.
                Layer& layer = effect.layers.back();
                if (key == "at") {
                    need(w, 1, 1, "at SECONDS");
                    layer.start = number(w[1]);
                } else if (key == "gain") {
                    need(w, 1, 1, "gain FACTOR");
                    layer.gain = number(w[1]);
                } else if (key == "env") {
                    need(w, 3, 3, "env ATTACK HOLD DECAY");
                    layer.attack = number(w[1]);
                    layer.hold = number(w[2]);
                    layer.decay = number(w[3]);
                    if (layer.attack < 0 || layer.hold < 0 || layer.decay < 0)
                        throw std::runtime_error("negative envelope time");
                } else if (key == "pitch") {
                    layer.pitch = sweepOf(w, nullptr);
                } else if (key == "lowpass" || key == "highpass" || key == "bandpass") {
                    Filter filter;
                    // These numbers are cast to SvfFilter::Mode in render, so they must stay in
                    // step with that enum.
                    filter.mode = key == "lowpass" ? 0 : key == "highpass" ? 1 : 2;
                    filter.cutoff = sweepOf(w, &filter.q);
                    // Filters are applied in the order the recipe lists them.
                    layer.filters.push_back(filter);
                } else if (key == "vibrato") {
                    need(w, 2, 2, "vibrato RATE_HZ DEPTH_SEMITONES");
                    layer.vibratoRate = number(w[1]);
                    layer.vibratoDepth = number(w[2]);
                } else if (key == "tremolo") {
                    need(w, 2, 2, "tremolo RATE_HZ DEPTH");
                    layer.tremoloRate = number(w[1]);
                    layer.tremoloDepth = number(w[2]);
                } else if (key == "drive") {
                    need(w, 1, 1, "drive AMOUNT");
                    layer.drive = number(w[1]);
                } else if (key == "duty") {
                    need(w, 1, 1, "duty FRACTION");
                    layer.duty = number(w[1]);
                } else if (key == "detune") {
                    need(w, 1, 1, "detune CENTS");
                    layer.detuneCents = number(w[1]);
                } else if (key == "repeat") {
                    need(w, 2, 4, "repeat COUNT EVERY_SECONDS [PITCH_FACTOR [GAIN_FACTOR]]");
                    layer.repeats = static_cast<int>(number(w[1]));
                    layer.repeatEvery = number(w[2]);
                    if (w.size() > 3) layer.repeatPitch = number(w[3]);
                    if (w.size() > 4) layer.repeatGain = number(w[4]);
                    // The count includes the first sounding, so 1 plays the layer once.
                    if (layer.repeats < 1 || layer.repeats > 64)
                        throw std::runtime_error("repeat count out of range");
                } else {
                    throw std::runtime_error("unknown setting '" + key + "'");
                }
            }
        } catch (const std::exception& e) {
            throw std::runtime_error(name + ":" + std::to_string(lineNumber) + ": " + e.what());
        }
    }
    // Checked only after the last line, because length may follow the layers.
    if (effect.length <= 0) throw std::runtime_error(name + ": no 'length'");
    if (effect.layers.empty()) throw std::runtime_error(name + ": no layer");
    return effect;
}

Audio SoundEffect::render() const {
    const bool looping = loopCrossfade >= 0;
    const size_t loopFrames = static_cast<size_t>(std::llround(length * Audio::kRate));
    const size_t crossfade = looping ? static_cast<size_t>(std::llround(loopCrossfade * Audio::kRate)) : 0;
    Audio audio;
    // A loop renders extra audio past its end for foldLoop to use: length 2 with crossfade 0.5
    // gives a buffer of 2.5 seconds.
    audio.samples.assign(loopFrames + crossfade, 0.0f);
    const double dt = 1.0 / Audio::kRate;

    for (size_t li = 0; li < layers.size(); ++li) {
        const Layer& layer = layers[li];
        // A one-shot layer always fades to zero, so it never ends on a step.
        const double decay = looping ? layer.decay : std::max(layer.decay, 0.003);
        const double layerLength = layer.attack + layer.hold + decay;
        for (int copy = 0; copy < layer.repeats; ++copy) {
            const double start = layer.start + copy * layer.repeatEvery;
            // Copy 0 plays unchanged and the factor compounds from there: 0.5 gives 1, 0.5, 0.25.
            // Gain works the same way.
            const double pitchFactor = std::pow(layer.repeatPitch, copy);
            const double gain = layer.gain * std::pow(layer.repeatGain, copy);
            // Derived only from the recipe's seed, the layer index and the copy, so a recipe gets
            // the same seeds on each render.
            const uint32_t noiseSeed =
                seed * 2654435761u + static_cast<uint32_t>(li) * 40503u + copy * 977u + 1;
            Oscillator osc(static_cast<Wave>(layer.wave), noiseSeed, layer.duty);
            Oscillator second(static_cast<Wave>(layer.wave), noiseSeed ^ 0x5bd1e995u, layer.duty);
            // Built anew for each copy, so no filter state carries over from the previous one.
            std::vector<SvfFilter> filters;
            for (const Filter& f : layer.filters) filters.emplace_back(static_cast<SvfFilter::Mode>(f.mode));

            size_t first = static_cast<size_t>(std::llround(start * Audio::kRate));
            size_t count = static_cast<size_t>(std::ceil(layerLength * Audio::kRate));
            // Whatever runs past the end of the buffer is cut off.
            for (size_t n = 0; n < count && first + n < audio.samples.size(); ++n) {
                const double t = n * dt;
                double env;
                // With a zero attack this test fails at once, so the division never sees zero.
                if (t < layer.attack)
                    env = t / layer.attack;
                else if (t < layer.attack + layer.hold)
                    env = 1.0;
                else if (decay > 0) {
                    double x = std::min(1.0, (t - layer.attack - layer.hold) / decay);
                    // The linear factor brings the exponential to exactly zero at x = 1; halfway
                    // through the decay the level is about 0.07.
                    env = std::exp(-4.0 * x) * (1.0 - x);
                } else {
                    env = 0;
                }
                double freq = layer.pitch.at(t, layerLength) * pitchFactor;
                // Depth is in semitones, so 12 swings the pitch an octave either way.
                if (layer.vibratoDepth != 0)
                    freq *=
                        std::pow(2.0, layer.vibratoDepth * std::sin(2 * M_PI * layer.vibratoRate * t) / 12.0);
                double value = osc.next(freq);
                // Averaging the two oscillators keeps the sum within the range of a single one.
                // 1200 cents make an octave.
                if (layer.detuneCents != 0)
                    value = 0.5 * (value + second.next(freq * std::pow(2.0, layer.detuneCents / 1200.0)));
                // Filters run in series, and each cutoff sweep is evaluated anew for every sample.
                for (size_t f = 0; f < filters.size(); ++f)
                    value =
                        filters[f].process(static_cast<float>(value),
                                           layer.filters[f].cutoff.at(t, layerLength), layer.filters[f].q);
                // Dividing by tanh(1 + drive) maps an input of 1 back to 1, so more drive adds
                // saturation without raising full-scale peaks.
                if (layer.drive > 0)
                    value = std::tanh(value * (1.0 + layer.drive)) / std::tanh(1.0 + layer.drive);
                // The factor starts at 1 and dips to 1 minus the depth: depth 0.4 reaches 0.6 half
                // a cycle later.
                if (layer.tremoloDepth > 0)
                    value *=
                        1.0 - layer.tremoloDepth * 0.5 * (1.0 - std::cos(2 * M_PI * layer.tremoloRate * t));
                audio.samples[first + n] += static_cast<float>(value * env * gain);
            }
        }
    }
    // Folding comes first so that the level is set on the finished loop, not on the buffer with
    // its extra tail.
    if (looping) audio.foldLoop(loopFrames, crossfade);
    audio.normalise(loudnessDb, -2.0, 0.4, 8);
    return audio;
}
