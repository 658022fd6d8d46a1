#include "bake_table.hpp"
#include "decoded.hpp"
#include "mp3_encoder.hpp"
#include "music_track.hpp"
#include "oscillator.hpp"
#include "sound_effect.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SoundRecipes, ParseErrorsNameTheLine) {
    struct Case {
        std::string text, message;
    };
    const std::vector<Case> effects = {
        {"length 1\nlayer sine\n  wobble 3\n", "fx:3: unknown setting 'wobble'"},
        {"length 1\n  gain 2\n", "fx:2: 'gain' before the first layer"},
        {"length 1\nlayer hum\n", "fx:2: unknown wave 'hum'"},
        {"length 1\nlayer sine\n  pitch H4\n", "fx:3: bad note 'H4'"},
        {"layer sine\n", "fx: no 'length'"},
        {"length 1\nlayer sine\n  env 0.1 0.2\n", "fx:3: usage: env ATTACK HOLD DECAY"},
    };
    for (const Case& c : effects) {
        try {
            SoundEffect::parse(c.text, "fx");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    const std::vector<Case> songs = {
        {"tempo 120\ninstrument a\npattern p\na C4 - .\nvolume 3\nsong p\n",
         "song:5: unknown line starting with 'volume'"},
        {"tempo 120\ninstrument a\ndrum k kind=kick\npattern p\na C4 - . .\nk x .\nsong p\n",
         "song:6: row 'k' has 2 steps, the pattern 4"},
        {"tempo 120\ninstrument a\npattern p\na - C4\nsong p\n", "song:4: '-' at step 1 holds nothing"},
        {"tempo 120\ninstrument a\npattern p\na C4\nsong p q\n", "song:5: unknown pattern 'q'"},
        {"tempo 120\ndrum k kind=bongo\n", "song:2: unknown drum kind 'bongo'"},
    };
    for (const Case& c : songs) {
        try {
            MusicTrack::parse(c.text, "song");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SoundRecipes, SequencerPlacesNotesChordsAndHolds) {
    auto track = MusicTrack::parse(
        "tempo 120\nsteps 2\ninstrument a\ndrum k kind=hat\n"
        "pattern p\na C4 - D4+F#4 . | A4\nk x . o . | X\nsong p*2\n",
        "song");
    EXPECT_EQ(track.totalSteps, 10);
    EXPECT_DOUBLE_EQ(track.seconds(), 2.5);
    ASSERT_EQ(track.events.size(), 12u);
    const auto& c4 = track.events[0];
    EXPECT_EQ(c4.steps, 2);
    EXPECT_NEAR(c4.frequencies[0], 261.63, 0.01);
    EXPECT_EQ(track.events[1].frequencies.size(), 2u);
    EXPECT_NEAR(track.events[1].frequencies[1], 369.99, 0.01);
    EXPECT_EQ(track.events[6].step, 5);  // the second time round
}

TEST(Oscillator, PeriodicWavesCarryNoDcOffset) {
    // Over whole periods every wave averages to zero, the pulse at any duty included: an offset in a voice
    // rides along with its envelope into the mix.
    struct Case {
        const char* name;
        Wave wave;
        double duty;
    };
    const std::vector<Case> cases = {
        {"sine", Wave::Sine, 0.5},         {"triangle", Wave::Triangle, 0.5}, {"saw", Wave::Saw, 0.5},
        {"square", Wave::Square, 0.5},     {"pulse 0.3", Wave::Pulse, 0.3},   {"pulse 0.1", Wave::Pulse, 0.1},
        {"pulse 0.75", Wave::Pulse, 0.75},
    };
    const double frequency = 441.0;  // exactly 100 samples a period
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Oscillator osc(c.wave, 1, c.duty);
        double sum = 0, peak = 0;
        const int samples = 100 * 200;
        for (int n = 0; n < samples; ++n) {
            const double v = osc.next(frequency);
            sum += v;
            peak = std::max(peak, std::fabs(v));
        }
        EXPECT_NEAR(sum / samples, 0.0, 0.002);
        EXPECT_GT(peak, 0.9);  // a real wave, not silence
    }
}

TEST(Mp3Encoder, TagCrcIsCrc16Arc) {
    const std::string check = "123456789";
    EXPECT_EQ(Mp3Encoder::crc16(reinterpret_cast<const unsigned char*>(check.data()), check.size()), 0xBB3D);
}

// What one of the game's sounds should be: its recipe, rendered again here, and the baked file decoded.
struct Sound {
    std::string name;
    Audio original;
    Decoded decoded;
    bool music = false;
};

std::vector<Sound> loadSounds() {
    std::vector<Sound> sounds;
    const fs::path folder = fs::path(BAKER_ART_DIR) / "sound";
    for (const BakeRow& row : BakeTable::read(folder / "bake.tsv", "sound", {})) {
        Sound s;
        s.name = row.output;
        std::string text = slurp(folder / row.args[0]);
        s.music = row.args[0].ends_with(".song");
        s.original = s.music ? MusicTrack::parse(text, row.args[0]).render()
                             : SoundEffect::parse(text, row.args[0]).render();
        s.decoded = Decoded::fromFile(fs::path(BAKER_ASSET_DIR) / row.output);
        sounds.push_back(std::move(s));
    }
    return sounds;
}

const std::vector<Sound>& sounds() {
    static const std::vector<Sound> all = loadSounds();
    return all;
}

double loudest400ms(const Decoded& d) {
    Audio a;
    a.channels = d.channels;
    a.samples = d.samples;
    return toDb(a.loudestWindowRms(0.4));
}

TEST(BakedSounds, DecodeToTheirExactLengthUnclippedAndEvenlyLoud) {
    ASSERT_EQ(sounds().size(), 12u);
    for (const Sound& s : sounds()) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.decoded.rate, 44100);
        EXPECT_EQ(s.decoded.channels, s.original.channels);
        EXPECT_EQ(s.decoded.frames(), s.original.frames());  // no encoder delay or padding left
        double peak = 0;
        for (float x : s.decoded.samples) peak = std::max(peak, static_cast<double>(std::fabs(x)));
        EXPECT_LT(toDb(peak), -1.0);
        if (s.music) {
            EXPECT_GE(s.decoded.frames(), 45u * 44100u);
            EXPECT_EQ(s.decoded.channels, 2);
        }
        std::printf("%-36s frames %8zu ch %d peak %6.2f dBFS  rms %6.2f  loudest-400ms %6.2f\n",
                    s.name.c_str(), s.decoded.frames(), s.decoded.channels, toDb(peak),
                    toDb(Audio{s.decoded.channels, s.decoded.samples}.rms()), loudest400ms(s.decoded));
        // Loudness: the loudest 400 ms (about what the ear integrates) of every sound sits in one band.
        EXPECT_NEAR(loudest400ms(s.decoded), -16.0, 3.0);
    }
}

TEST(BakedSounds, LoopsCarryNoDcOffset) {
    // A looping sound plays on for as long as it is wanted, so any offset in it is a steady one: each
    // channel of the decoded file averages to (nearly) zero.
    int loops = 0;
    for (const Sound& s : sounds()) {
        if (!s.original.loop) continue;
        SCOPED_TRACE(s.name);
        ++loops;
        const int ch = s.decoded.channels;
        ASSERT_GT(s.decoded.frames(), 0u);
        for (int c = 0; c < ch; ++c) {
            double sum = 0;
            for (size_t i = 0; i < s.decoded.frames(); ++i) sum += s.decoded.samples[i * ch + c];
            EXPECT_NEAR(sum / s.decoded.frames(), 0.0, 0.002) << "channel " << c;
        }
    }
    EXPECT_EQ(loops, 2);  // the track and the saw
}

TEST(BakedSounds, LoopsRepeatWithoutAClick) {
    int loops = 0;
    for (const Sound& s : sounds()) {
        if (!s.original.loop) continue;
        SCOPED_TRACE(s.name);
        ++loops;
        const int ch = s.original.channels;
        const size_t n = s.original.frames();
        ASSERT_EQ(s.decoded.frames(), n);

        // The synthesised loop is continuous: the step from its last sample to its first is an ordinary one.
        std::vector<double> steps;
        for (size_t i = 0; i + 1 < n; ++i)
            for (int c = 0; c < ch; ++c)
                steps.push_back(
                    std::fabs(s.original.samples[(i + 1) * ch + c] - s.original.samples[i * ch + c]));
        std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
        const double typical = steps[steps.size() * 999 / 1000];
        for (int c = 0; c < ch; ++c)
            EXPECT_LE(std::fabs(s.original.samples[c] - s.original.samples[(n - 1) * ch + c]), typical);

        // The decoded file matches the synthesised loop as closely at the seam as anywhere: the coding error
        // in the 512 samples around the seam is no larger than in the worst ordinary stretch.
        const size_t block = 512;
        auto errorRms = [&](size_t start) {
            double sum = 0;
            for (size_t i = 0; i < block; ++i)
                for (int c = 0; c < ch; ++c) {
                    size_t at = ((start + i) % n) * ch + c;
                    double e = s.decoded.samples[at] - s.original.samples[at];
                    sum += e * e;
                }
            return std::sqrt(sum / (block * ch));
        };
        std::vector<double> errors;
        for (size_t start = block; start + 2 * block < n; start += block) errors.push_back(errorRms(start));
        std::sort(errors.begin(), errors.end());
        const double seam = errorRms(n - block / 2);
        EXPECT_LE(seam, errors.back()) << "seam error " << seam << ", median " << errors[errors.size() / 2];
        EXPECT_LT(errors[errors.size() / 2], 0.01);  // decoded and synthesised line up sample for sample
    }
    EXPECT_EQ(loops, 2);  // the track and the saw
}

}  // namespace
