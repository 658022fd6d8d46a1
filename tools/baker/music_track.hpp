#pragma once

#include "audio.hpp"

#include <map>
#include <string>
#include <vector>

// A looping piece of music written as a tiny sequencer file: a tempo, instruments (synth voices and drums),
// named patterns whose rows give one token per step for each instrument, and a song that strings the
// patterns together. The format is described in the art README. `render` gives a stereo loop in which notes
// and echoes that ring past the end carry on at the start, so the track repeats without a seam.
class MusicTrack {
  public:
    static MusicTrack parse(const std::string& text, const std::string& name);

    Audio render() const;
    double seconds() const { return totalSteps * stepSeconds(); }
    double stepSeconds() const { return 60.0 / tempo / stepsPerBeat; }

    struct Instrument {
        std::string name;
        std::string drum;  // empty for a synth voice, else kick, snare, hat, openhat, clap, tom, crash
        int wave = 0;
        double attack = 0.005, decay = 0.2, sustain = 0.6, release = 0.08;
        double gain = 0.5, pan = 0, lowpass = 8000, sweep = 0, q = 0.8;
        double vibratoRate = 0, vibratoDepth = 0, detuneCents = 0, duty = 0.5, echo = 0, pitch = 1;
    };

    struct Event {
        int instrument = 0;
        long step = 0;
        int steps = 1;
        std::vector<double> frequencies;  // empty for drums
        double velocity = 1;
    };

    double tempo = 120;
    int stepsPerBeat = 4;
    double loudnessDb = -17;
    double echoSeconds = 0, echoFeedback = 0;
    long totalSteps = 0;
    std::vector<Instrument> instruments;
    std::vector<Event> events;
};
