/*
 * Parses the text of a sequencer file into a flat list of timed events and renders that list as a
 * stereo loop. Parsing first collects instruments, patterns and the song order, then walks the
 * song and turns each pattern row into events at absolute steps. Rendering synthesises each event
 * as a mono voice, pans it into a dry buffer and an echo send, wraps what rings past the end, adds
 * the echoes and sets the loudness. Events refer to instruments by index, so the instrument list
 * must keep its order after parsing.
 */
#include "music_track.hpp"

#include "oscillator.hpp"
#include "svf_filter.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "recipe_text.hpp"

namespace {

using recipe_text::number;
using recipe_text::withoutComment;

// Rows are keyed by index into the track's instrument list, not by name. Their tokens stay
// uninterpreted until the song is expanded.
struct Pattern {
    std::map<int, std::vector<std::string>> rows;  // by instrument
    std::map<int, int> lines;                      // first line of each row, for messages
};

// Applies one KEY=VALUE pair to an instrument. Three keys need their own parsing; the rest are
// plain numbers looked up in a table of member pointers, so a new numeric setting needs just a
// field and a table entry. Unknown keys throw, and parse() adds the file name and line number to
// the message.
void setInstrumentValue(MusicTrack::Instrument& inst, const std::string& key, const std::string& value) {
    if (key == "wave") {
        inst.wave = static_cast<int>(parseWave(value));
    } else if (key == "kind") {
        // These names must match the branches in drumHit, where an unlisted kind would fall
        // through to the crash.
        static const char* kKinds[] = {"kick", "snare", "hat", "openhat", "clap", "tom", "crash"};
        if (std::find(std::begin(kKinds), std::end(kKinds), value) == std::end(kKinds))
            throw std::runtime_error("unknown drum kind '" + value + "'");
        inst.drum = value;
    } else if (key == "vibrato") {
        // "5:0.3" means a rate of 5 Hz and a depth of 0.3 semitones either way.
        size_t colon = value.find(':');
        if (colon == std::string::npos) throw std::runtime_error("vibrato=RATE:SEMITONES");
        inst.vibratoRate = number(value.substr(0, colon));
        inst.vibratoDepth = number(value.substr(colon + 1));
    } else {
        static const std::map<std::string, double MusicTrack::Instrument::*> kNumbers = {
            {"attack", &MusicTrack::Instrument::attack},
            {"decay", &MusicTrack::Instrument::decay},
            {"sustain", &MusicTrack::Instrument::sustain},
            {"release", &MusicTrack::Instrument::release},
            {"gain", &MusicTrack::Instrument::gain},
            {"pan", &MusicTrack::Instrument::pan},
            {"lowpass", &MusicTrack::Instrument::lowpass},
            {"sweep", &MusicTrack::Instrument::sweep},
            {"q", &MusicTrack::Instrument::q},
            {"detune", &MusicTrack::Instrument::detuneCents},
            {"duty", &MusicTrack::Instrument::duty},
            {"echo", &MusicTrack::Instrument::echo},
            {"pitch", &MusicTrack::Instrument::pitch}};
        auto found = kNumbers.find(key);
        if (found == kNumbers.end()) throw std::runtime_error("unknown instrument setting '" + key + "'");
        inst.*(found->second) = number(value);
    }
}

// Renders one drum hit (mono) at the given velocity.
std::vector<float> drumHit(const MusicTrack::Instrument& inst, double velocity, uint32_t seed) {
    const std::string& kind = inst.drum;
    // Each length slightly exceeds the longest fade used for its kind, for example 0.45 s against
    // 0.42 s for the kick, so the voice has reached zero before the buffer ends and does not
    // click.
    const double seconds = kind == "crash" ? 1.4 : kind == "openhat" ? 0.35 : kind == "kick" ? 0.45 : 0.3;
    std::vector<float> out(static_cast<size_t>(seconds * Audio::kRate));
    Oscillator tone(kind == "snare" ? Wave::Triangle : Wave::Sine);
    Oscillator noise(Wave::Noise, seed);
    SvfFilter bright(SvfFilter::Mode::HighPass), body(SvfFilter::Mode::BandPass);
    // Falls from 1 at t = 0 to exactly 0 at t = d and stays there. The exponential shapes the
    // decay, and the factor (1 - x) brings it all the way down, since exp(-4) alone would leave
    // about 0.018.
    auto fade = [](double t, double d) {
        double x = std::min(1.0, t / d);
        return std::exp(-4.0 * x) * (1.0 - x);
    };
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = static_cast<double>(n) / Audio::kRate;
        double v = 0;
        if (kind == "kick") {
            // The pitch drops quickly from 168 Hz towards 48 Hz at pitch 1, which gives the thump.
            // The tanh adds saturation, and the 4 ms of noise supplies the click of the beater.
            double f = 48.0 * inst.pitch + 120.0 * inst.pitch * std::exp(-t / 0.03);
            v = std::tanh(1.6 * tone.next(f)) * fade(t, 0.42) + 0.3 * noise.next(0) * fade(t, 0.004);
        } else if (kind == "snare") {
            // The noise source ignores its frequency argument, so 0 is passed. `pitch` moves the
            // filter instead, as well as the drum's tone.
            double n1 = body.process(noise.next(0), 2400 * inst.pitch, 0.7);
            v = 0.55 * tone.next(185 * inst.pitch) * fade(t, 0.09) + 1.1 * n1 * fade(t, 0.2);
        } else if (kind == "hat" || kind == "openhat") {
            double n1 = bright.process(noise.next(0), 7500 * inst.pitch, 0.7);
            v = n1 * fade(t, kind == "hat" ? 0.05 : 0.33);
        } else if (kind == "clap") {
            double n1 = body.process(noise.next(0), 1400 * inst.pitch, 1.2);
            // For the first 30 ms the fade restarts every 10 ms, making three quick bursts; after
            // that a single 0.2 s tail follows. At t = 0.012 the fade is taken at 0.002 s into the
            // second burst.
            double bursts = t < 0.03 ? fade(std::fmod(t, 0.01), 0.01) : fade(t - 0.03, 0.2);
            v = 1.5 * n1 * bursts;
        } else if (kind == "tom") {
            double f = 95.0 * inst.pitch + 60.0 * inst.pitch * std::exp(-t / 0.05);
            v = tone.next(f) * fade(t, 0.28);
        } else {  // crash
            double n1 = bright.process(noise.next(0), 4500 * inst.pitch, 0.6);
            // A short accent is laid over a long tail. The weights add up to 1, so the hit starts
            // at full level.
            v = n1 * (0.3 * fade(t, 0.02) + 0.7 * fade(t, 1.35));
        }
        out[n] = static_cast<float>(v * velocity);
    }
    return out;
}

// Renders one synth note (mono) that is held for `gate` seconds and then released.
std::vector<float> synthNote(const MusicTrack::Instrument& inst, double frequency, double gate) {
    // The release is added after the gate, so the voice outlasts its written steps and may overlap
    // the next note.
    const double length = gate + inst.release;
    std::vector<float> out(static_cast<size_t>(std::ceil(length * Audio::kRate)));
    // The seeds matter just for the noise wave, where they keep the two sources from being
    // identical.
    Oscillator osc(static_cast<Wave>(inst.wave), 7, inst.duty);
    Oscillator second(static_cast<Wave>(inst.wave), 11, inst.duty);
    SvfFilter filter(SvfFilter::Mode::LowPass);
    // Cents to a frequency ratio: 1200 cents is an octave, so a detune of 12 gives about 1.007.
    const double detune = std::pow(2.0, inst.detuneCents / 1200.0);
    // Level while the note is held: a straight rise to 1 during the attack, then an exponential
    // fall towards `sustain`. With decay 0.2 and sustain 0.6 the level is about 0.607 at 0.2 s
    // after the attack. A zero attack skips the division, because t < 0 is false.
    auto level = [&](double t) {
        if (t < inst.attack) return t / inst.attack;
        double d = t - inst.attack;
        return inst.sustain + (1.0 - inst.sustain) * std::exp(-4.0 * d / std::max(1e-3, inst.decay));
    };
    // The release starts from whatever level the gate ended on. A note let go in the middle of its
    // attack therefore fades from that partial level, without a jump.
    const double gateLevel = level(gate);
    for (size_t n = 0; n < out.size(); ++n) {
        const double t = static_cast<double>(n) / Audio::kRate;
        double env;
        if (t < gate) {
            env = level(t);
        } else {
            double x = std::min(1.0, (t - gate) / std::max(1e-3, inst.release));
            env = gateLevel * (1.0 - x) * std::exp(-3.0 * x);
        }
        double f = frequency;
        if (inst.vibratoDepth > 0) {
            // Vibrato is absent for the first 0.12 s and reaches full depth at 0.32 s, so short
            // notes stay steady. Dividing by 12 turns semitones into octaves for the power of two.
            double fadeIn = std::clamp((t - 0.12) / 0.2, 0.0, 1.0);
            f *= std::pow(2.0, fadeIn * inst.vibratoDepth * std::sin(2 * M_PI * inst.vibratoRate * t) / 12.0);
        }
        double v = osc.next(f);
        // The two oscillators are averaged, so adding detune does not double the peak level.
        if (inst.detuneCents != 0) v = 0.5 * (v + second.next(f * detune));
        // The cutoff starts at lowpass + sweep and settles towards lowpass. With lowpass 800,
        // sweep 2000 and decay 0.2 it goes from 2800 Hz to about 1536 Hz after 0.2 s.
        double cutoff = inst.lowpass + inst.sweep * std::exp(-t / std::max(0.01, inst.decay));
        v = filter.process(static_cast<float>(v), cutoff, inst.q);
        out[n] = static_cast<float>(v * env);
    }
    return out;
}

}  // namespace

// Reads the whole text first and resolves the song afterwards, so a song line may come before the
// patterns it names. An instrument, however, must be defined before its first row, because a row
// is recognised by its instrument's name. Errors carry the name and line number.
MusicTrack MusicTrack::parse(const std::string& text, const std::string& name) {
    MusicTrack track;
    std::map<std::string, int> instrumentIndex;
    std::map<std::string, Pattern> patterns;
    std::vector<std::pair<std::string, int>> song;  // pattern name, line
    Pattern* current = nullptr;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        line = withoutComment(line);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        try {
            const std::string& key = w[0];
            // The word count is part of the match: "tempo" with two values falls through to the
            // later branches instead of having the extra word ignored.
            if (key == "tempo" && w.size() == 2) {
                track.tempo = number(w[1]);
                if (track.tempo < 30 || track.tempo > 300) throw std::runtime_error("tempo out of range");
            } else if (key == "steps" && w.size() == 2) {
                track.stepsPerBeat = static_cast<int>(number(w[1]));
                if (track.stepsPerBeat < 1 || track.stepsPerBeat > 16)
                    throw std::runtime_error("steps out of range");
            } else if (key == "loudness" && w.size() == 2) {
                track.loudnessDb = number(w[1]);
            } else if (key == "echo" && w.size() == 3) {
                track.echoSeconds = number(w[1]);
                track.echoFeedback = number(w[2]);
                if (track.echoFeedback < 0 || track.echoFeedback > 0.9)
                    throw std::runtime_error("echo feedback out of range");
            } else if ((key == "instrument" || key == "drum") && w.size() >= 2) {
                if (instrumentIndex.count(w[1]))
                    throw std::runtime_error("instrument '" + w[1] + "' defined twice");
                Instrument inst;
                inst.name = w[1];
                // A non-empty `drum` is what marks an instrument as a drum, so a drum line starts
                // as a kick and kind= may replace that.
                if (key == "drum") inst.drum = "kick";
                for (size_t i = 2; i < w.size(); ++i) {
                    size_t eq = w[i].find('=');
                    if (eq == std::string::npos)
                        throw std::runtime_error("expected KEY=VALUE, got '" + w[i] + "'");
                    setInstrumentValue(inst, w[i].substr(0, eq), w[i].substr(eq + 1));
                }
                // setInstrumentValue accepts kind= for both line types, so the check has to wait
                // until the settings have been read.
                if (key == "instrument" && !inst.drum.empty())
                    throw std::runtime_error("kind= belongs to a drum line");
                instrumentIndex[inst.name] = static_cast<int>(track.instruments.size());
                track.instruments.push_back(inst);
            } else if (key == "pattern" && w.size() == 2) {
                if (patterns.count(w[1])) throw std::runtime_error("pattern '" + w[1] + "' defined twice");
                // Pointers to std::map elements survive later insertions, so `current` stays valid
                // while more patterns are added.
                current = &patterns[w[1]];
            } else if (key == "song") {
                for (size_t i = 1; i < w.size(); ++i) {
                    std::string item = w[i];
                    int times = 1;
                    // "verse*2" is cut to "verse" and queued twice. Several song lines simply
                    // append to one another.
                    if (size_t star = item.find('*'); star != std::string::npos) {
                        times = static_cast<int>(number(item.substr(star + 1)));
                        item.resize(star);
                    }
                    for (int t = 0; t < times; ++t) song.emplace_back(item, lineNumber);
                }
                // Ends the open pattern: a row after a song line is an error until another pattern
                // line appears.
                current = nullptr;
            } else if (instrumentIndex.count(key)) {
                if (!current) throw std::runtime_error("row for '" + key + "' outside a pattern");
                int index = instrumentIndex[key];
                auto& row = current->rows[index];
                // Repeated lines for one instrument extend the same row, so a long pattern can be
                // split over several lines. Messages refer to the first of them.
                if (row.empty()) current->lines[index] = lineNumber;
                for (size_t i = 1; i < w.size(); ++i)
                    if (w[i] != "|") row.push_back(w[i]);
            } else {
                throw std::runtime_error("unknown line starting with '" + key + "'");
            }
        } catch (const std::exception& e) {
            throw std::runtime_error(name + ":" + std::to_string(lineNumber) + ": " + e.what());
        }
    }
    if (song.empty()) throw std::runtime_error(name + ": no 'song'");

    // First step of the current pattern, counted from the start of the song.
    long step = 0;
    for (const auto& [patternName, songLine] : song) {
        auto found = patterns.find(patternName);
        if (found == patterns.end())
            throw std::runtime_error(name + ":" + std::to_string(songLine) + ": unknown pattern '" +
                                     patternName + "'");
        const Pattern& pattern = found->second;
        size_t length = 0;
        // The longest row sets the pattern's length, and every other row must match it. A pattern
        // without rows has length 0 and adds no time.
        for (const auto& [inst, row] : pattern.rows) length = std::max(length, row.size());
        for (const auto& [index, row] : pattern.rows) {
            const std::string where = name + ":" + std::to_string(pattern.lines.at(index)) + ": ";
            if (row.size() != length)
                throw std::runtime_error(where + "row '" + track.instruments[index].name + "' has " +
                                         std::to_string(row.size()) + " steps, the pattern " +
                                         std::to_string(length));
            const bool drum = !track.instruments[index].drum.empty();
            // The note that a following '-' would lengthen. It is reset for each row, so a note
            // cannot be held across a pattern boundary. Drum rows leave it null, which makes '-'
            // an error there.
            Event* open = nullptr;
            for (size_t s = 0; s < row.size(); ++s) {
                const std::string& token = row[s];
                if (token == ".") {
                    open = nullptr;
                } else if (token == "-") {
                    if (!open)
                        throw std::runtime_error(where + "'-' at step " + std::to_string(s + 1) +
                                                 " holds nothing");
                    // "C4 - - ." gives one event of 3 steps; a further '-' after the '.' would be
                    // rejected.
                    ++open->steps;
                } else if (drum) {
                    if (token != "x" && token != "X" && token != "o")
                        throw std::runtime_error(where + "drum step '" + token + "' (use x, X, o or .)");
                    Event e;
                    e.instrument = index;
                    e.step = step + static_cast<long>(s);
                    e.velocity = token == "X" ? 1.3 : token == "o" ? 0.55 : 1.0;
                    track.events.push_back(e);
                } else {
                    Event e;
                    e.instrument = index;
                    e.step = step + static_cast<long>(s);
                    try {
                        std::string chord = token;
                        // Peels off one note per '+': "C4+E4+G4" adds C4 and E4 here, and the
                        // remaining G4 after the loop. A trailing '+' leaves an empty text, which
                        // parseFrequency rejects.
                        for (size_t plus; (plus = chord.find('+')) != std::string::npos;
                             chord.erase(0, plus + 1))
                            e.frequencies.push_back(parseFrequency(chord.substr(0, plus)));
                        e.frequencies.push_back(parseFrequency(chord));
                    } catch (const std::exception& ex) {
                        throw std::runtime_error(where + ex.what());
                    }
                    track.events.push_back(e);
                    // The push may move the vector's storage, so the pointer is taken afterwards.
                    // Each further note replaces it before it could be used stale.
                    open = &track.events.back();
                }
            }
        }
        step += static_cast<long>(length);
    }
    track.totalSteps = step;
    if (track.totalSteps == 0) throw std::runtime_error(name + ": the song is empty");
    return track;
}

// Builds the loop in buffers longer than the loop itself, then wraps the excess. The order
// matters: both buffers must be wrapped before the echo pass reads them, and the loudness is set
// last so that it includes the echoes.
Audio MusicTrack::render() const {
    const double stepSec = stepSeconds();
    const size_t loopFrames = static_cast<size_t>(std::llround(totalSteps * stepSec * Audio::kRate));
    // Three seconds of room for notes and drums that ring past the loop's end. Anything longer is
    // cut by the bounds check in the mixing loop.
    const size_t tail = 3 * Audio::kRate;
    Audio dry, wet;
    dry.channels = wet.channels = 2;
    dry.samples.assign((loopFrames + tail) * 2, 0.0f);
    wet.samples.assign((loopFrames + tail) * 2, 0.0f);

    // Each drum hit gets its own noise, so repeated hits are not identical, yet the same track
    // renders the same way each time.
    uint32_t seed = 1;
    for (const Event& e : events) {
        const Instrument& inst = instruments[e.instrument];
        std::vector<float> voice;
        if (!inst.drum.empty()) {
            voice = drumHit(inst, e.velocity, seed++);
        } else {
            // Releases a note 12 ms before its last step ends, which separates repeated notes. At
            // 120 beats a minute and 4 steps a beat, a step lasts 0.125 s and a single-step gate
            // 0.113 s. The floor of 0.03 s keeps very short steps audible.
            const double gate = std::max(0.03, e.steps * stepSec - 0.012);
            // Scaling by the square root of the note count keeps chords about as loud as single
            // notes: each of three notes gets about 0.577.
            const double share = 1.0 / std::sqrt(static_cast<double>(e.frequencies.size()));
            for (double f : e.frequencies) {
                std::vector<float> note = synthNote(inst, f, gate);
                if (voice.size() < note.size()) voice.resize(note.size(), 0.0f);
                for (size_t n = 0; n < note.size(); ++n)
                    voice[n] += static_cast<float>(note[n] * share * e.velocity);
            }
        }
        // Constant-power panning, scaled so that the centre leaves both sides at exactly `gain`.
        // Fully right gives 0 on the left and about 1.414 times the gain on the right.
        const double angle = (std::clamp(inst.pan, -1.0, 1.0) + 1.0) * M_PI / 4.0;
        const double left = std::cos(angle) * std::sqrt(2.0) * inst.gain;
        const double right = std::sin(angle) * std::sqrt(2.0) * inst.gain;
        // Each start is rounded from the absolute step, so rounding errors do not add up over the
        // song.
        const size_t first = static_cast<size_t>(std::llround(e.step * stepSec * Audio::kRate));
        for (size_t n = 0; n < voice.size() && first + n < dry.frames(); ++n) {
            dry.samples[(first + n) * 2] += static_cast<float>(voice[n] * left);
            dry.samples[(first + n) * 2 + 1] += static_cast<float>(voice[n] * right);
            if (inst.echo > 0) {
                wet.samples[(first + n) * 2] += static_cast<float>(voice[n] * left * inst.echo);
                wet.samples[(first + n) * 2 + 1] += static_cast<float>(voice[n] * right * inst.echo);
            }
        }
    }
    dry.wrapTail(loopFrames);
    wet.wrapTail(loopFrames);

    // The echo runs round the loop: each repeat reads the send from earlier in the same loop, wrapping at the
    // start, and alternates sides. This is what a delay would settle into after the track had looped a while.
    if (echoSeconds > 0 && echoFeedback > 0) {
        const size_t delay = static_cast<size_t>(std::llround(echoSeconds * Audio::kRate));
        double tap = 1.0;
        // Stops after 12 repeats or once the level reaches 0.001. The first repeat plays at the
        // full send level; with feedback 0.5 the tenth is at about 0.002 and an eleventh is not
        // played.
        for (int k = 1; k <= 12 && tap > 1e-3; ++k, tap *= echoFeedback) {
            const size_t shift = (delay * k) % loopFrames;
            const bool swap = k % 2 == 1;
            for (size_t n = 0; n < loopFrames; ++n) {
                // Adding loopFrames before subtracting keeps the unsigned value from going below
                // zero. With a loop of 1000 frames, shift 300 and n = 100, the source is frame
                // 800. The sum goes into `dry` while `wet` stays unchanged, so no repeat feeds
                // into another.
                const size_t from = (n + loopFrames - shift) % loopFrames;
                dry.samples[n * 2] += static_cast<float>(tap * wet.samples[from * 2 + (swap ? 1 : 0)]);
                dry.samples[n * 2 + 1] += static_cast<float>(tap * wet.samples[from * 2 + (swap ? 0 : 1)]);
            }
        }
    }
    dry.normalise(loudnessDb, -2.0, 0, 3);
    return dry;
}
