#include "rig.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "render.hpp"

namespace {

// One channel of one part: a list of (frame, value) keys sorted by frame.
struct Track {
    std::vector<std::pair<double, double>> keys;
};

enum class Ease { Smooth, Linear, Spline };

// A named motion: its length, whether it loops, how it eases and its tracks per part and channel.
struct Motion {
    int frames = 1;
    bool loop = true;
    Ease ease = Ease::Smooth;
    std::map<std::string, std::map<std::string, Track>> tracks;
    std::map<std::string, bool> visible;  // Swaps that hold for the whole motion.
};

// Everything read from a rig file and the files it includes.
struct Rig {
    std::filesystem::path svg;
    std::map<std::string, std::pair<double, double>> pivots;
    std::map<std::string, Motion> motions;
};

[[noreturn]] void fail(const std::filesystem::path& file, int line, const std::string& what) {
    throw std::runtime_error(file.string() + ":" + std::to_string(line) + ": " + what);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double number(const std::string& text, const std::filesystem::path& file, int line) {
    try {
        size_t used = 0;
        double value = std::stod(text, &used);
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    fail(file, line, "not a number: '" + text + "'");
}

const std::map<std::string, double>& restValues() {
    static const std::map<std::string, double> rest = {{"r", 0},  {"x", 0},  {"y", 0}, {"s", 1},
                                                       {"sx", 1}, {"sy", 1}, {"o", 1}, {"show", 1}};
    return rest;
}

// A part name gets the file's prefix, unless it starts with '/' (a part of an included drawing, say).
std::string partName(const std::string& prefix, const std::string& word) {
    return word.size() > 1 && word[0] == '/' ? word.substr(1) : prefix + word;
}

// Reads one rig file into the rig; `include` lines read further files relative to the including one, and the
// part-name prefix set by `prefix` lasts to the end of the file that set it.
void parseRig(const std::filesystem::path& file, const std::map<std::string, std::string>& vars, Rig& rig,
              int depth) {
    if (depth > 8) throw std::runtime_error("rig includes nest too deep at " + file.string());
    std::istringstream in(substitute(readFile(file), vars));
    std::string prefix;
    Motion* current = nullptr;
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream line(raw);
        std::vector<std::string> words;
        for (std::string w; line >> w;) words.push_back(w);
        if (words.empty()) continue;
        const std::string& cmd = words[0];
        auto need = [&](size_t n) {
            if (words.size() < n) fail(file, lineNo, "'" + cmd + "' needs more values");
        };
        if (cmd == "svg") {
            need(2);
            rig.svg = file.parent_path() / words[1];
        } else if (cmd == "include") {
            need(2);
            parseRig(file.parent_path() / words[1], vars, rig, depth + 1);
        } else if (cmd == "prefix") {
            prefix = words.size() > 1 ? words[1] : "";
        } else if (cmd == "pivot") {
            need(4);
            rig.pivots[partName(prefix, words[1])] = {number(words[2], file, lineNo),
                                                      number(words[3], file, lineNo)};
        } else if (cmd == "motion") {
            need(3);
            current = &rig.motions[words[1]];
            *current = Motion{};
            current->frames = static_cast<int>(number(words[2], file, lineNo));
            if (current->frames < 1) fail(file, lineNo, "a motion needs at least one frame");
            for (size_t i = 3; i < words.size(); ++i) {
                if (words[i] == "loop")
                    current->loop = true;
                else if (words[i] == "once")
                    current->loop = false;
                else if (words[i] == "smooth")
                    current->ease = Ease::Smooth;
                else if (words[i] == "linear")
                    current->ease = Ease::Linear;
                else if (words[i] == "spline")
                    current->ease = Ease::Spline;
                else
                    fail(file, lineNo, "unknown motion option '" + words[i] + "'");
            }
        } else if (cmd == "show" || cmd == "hide") {
            if (!current) fail(file, lineNo, "'" + cmd + "' outside a motion");
            for (size_t i = 1; i < words.size(); ++i)
                current->visible[partName(prefix, words[i])] = cmd == "show";
        } else if (cmd == "key") {
            if (!current) fail(file, lineNo, "'key' outside a motion");
            need(3);
            double at = number(words[1], file, lineNo);
            std::string part;
            for (size_t i = 2; i < words.size(); ++i) {
                auto eq = words[i].find('=');
                if (eq == std::string::npos) {
                    part = partName(prefix, words[i]);
                    continue;
                }
                if (part.empty()) fail(file, lineNo, "a channel before any part name");
                std::string channel = words[i].substr(0, eq);
                if (!restValues().count(channel)) fail(file, lineNo, "unknown channel '" + channel + "'");
                double value = number(words[i].substr(eq + 1), file, lineNo);
                auto& keys = current->tracks[part][channel].keys;
                keys.erase(std::remove_if(keys.begin(), keys.end(), [&](auto& k) { return k.first == at; }),
                           keys.end());
                keys.emplace_back(at, value);
                std::sort(keys.begin(), keys.end());
            }
        } else {
            fail(file, lineNo, "unknown line '" + cmd + "'");
        }
    }
}

// The value of a track at a frame. Between two keys the value eases; a looping motion wraps from its last key
// round to its first one frame-count later, so the cycle closes without a jump.
double sample(const Track& track, const Motion& motion, double frame, bool stepped) {
    const auto& k = track.keys;
    if (k.size() == 1) return k[0].second;
    const double period = motion.frames;
    // Gather the keys on both sides of the frame, with wrapped copies for loops.
    std::vector<std::pair<double, double>> keys;
    if (motion.loop) {
        for (int shift = -1; shift <= 1; ++shift)
            for (auto& key : k) keys.emplace_back(key.first + shift * period, key.second);
    } else {
        keys = k;
    }
    if (frame <= keys.front().first) return keys.front().second;
    if (frame >= keys.back().first) return keys.back().second;
    size_t hi = 1;
    while (keys[hi].first < frame) ++hi;
    size_t lo = hi - 1;
    if (keys[hi].first == frame) return keys[hi].second;
    if (stepped) return keys[lo].second;
    double t = (frame - keys[lo].first) / (keys[hi].first - keys[lo].first);
    double a = keys[lo].second, b = keys[hi].second;
    switch (motion.ease) {
        case Ease::Linear:
            return a + (b - a) * t;
        case Ease::Smooth:
            return a + (b - a) * t * t * (3 - 2 * t);
        case Ease::Spline: {
            // Catmull-Rom through the neighbouring keys; the ends of a one-shot motion repeat their key.
            double p0 = lo > 0 ? keys[lo - 1].second : a;
            double p3 = hi + 1 < keys.size() ? keys[hi + 1].second : b;
            double t2 = t * t, t3 = t2 * t;
            return 0.5 * (2 * a + (-p0 + b) * t + (2 * p0 - 5 * a + 4 * b - p3) * t2 +
                          (-p0 + 3 * a - 3 * b + p3) * t3);
        }
    }
    return a;
}

std::string fmt(double v) {
    if (std::fabs(v) < 1e-9) v = 0;
    std::ostringstream out;
    out.precision(6);
    out << v;
    return out.str();
}

// Finds the start tag of the element with the given id: returns [begin of '<', end after '>').
std::pair<size_t, size_t> findTag(const std::string& svg, const std::string& id) {
    for (char quote : {'"', '\''}) {
        const std::string needle = std::string("id=") + quote + id + quote;
        size_t at = 0;
        while ((at = svg.find(needle, at)) != std::string::npos) {
            // The id must be a whole attribute, not the tail of another one such as data-id="...".
            if (at > 0 && !std::isspace(static_cast<unsigned char>(svg[at - 1]))) {
                at += needle.size();
                continue;
            }
            size_t open = svg.rfind('<', at);
            size_t close = svg.find('>', at);
            if (open == std::string::npos || close == std::string::npos) break;
            return {open, close + 1};
        }
    }
    throw std::runtime_error("the rig's SVG has no element with id \"" + id + "\"");
}

// Finds an attribute's value inside one start tag (in either kind of quotes), if present.
bool findAttr(const std::string& tag, const std::string& name, size_t& valueBegin, size_t& valueEnd) {
    for (char quote : {'"', '\''}) {
        const std::string needle = name + "=" + quote;
        size_t at = 0;
        while ((at = tag.find(needle, at)) != std::string::npos) {
            if (at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]))) {
                valueBegin = at + needle.size();
                valueEnd = tag.find(quote, valueBegin);
                return valueEnd != std::string::npos;
            }
            at += needle.size();
        }
    }
    return false;
}

void setAttr(std::string& tag, const std::string& name, const std::string& value, bool prependToOld) {
    size_t b = 0, e = 0;
    if (findAttr(tag, name, b, e)) {
        std::string old = tag.substr(b, e - b);
        tag.replace(b, e - b, prependToOld && !old.empty() ? value + " " + old : value);
        return;
    }
    size_t end = tag.size() - 1;
    if (end > 0 && tag[end - 1] == '/') --end;
    tag.insert(end, " " + name + "=\"" + value + "\"");
}

// Writes one part's pose into its start tag.
void posePart(std::string& svg, const std::string& id, const std::map<std::string, double>& v,
              const std::pair<double, double>& pivot, bool hasPivot) {
    auto [begin, end] = findTag(svg, id);
    std::string tag = svg.substr(begin, end - begin);
    double r = v.at("r"), x = v.at("x"), y = v.at("y");
    double sx = v.at("sx") * v.at("s"), sy = v.at("sy") * v.at("s");
    bool moved = r != 0 || x != 0 || y != 0 || sx != 1 || sy != 1;
    if (moved) {
        if ((r != 0 || sx != 1 || sy != 1) && !hasPivot)
            throw std::runtime_error("part \"" + id + "\" turns or scales but has no pivot");
        auto [px, py] = pivot;
        std::string t = "translate(" + fmt(x + px) + " " + fmt(y + py) + ")";
        if (r != 0) t += " rotate(" + fmt(r) + ")";
        if (sx != 1 || sy != 1) t += " scale(" + fmt(sx) + " " + fmt(sy) + ")";
        t += " translate(" + fmt(-px) + " " + fmt(-py) + ")";
        setAttr(tag, "transform", t, true);
    }
    if (v.at("o") != 1) setAttr(tag, "opacity", fmt(std::clamp(v.at("o"), 0.0, 1.0)), false);
    if (v.at("show") < 0.5)
        setAttr(tag, "display", "none", false);
    else if (v.at("show") >= 0.5 && v.count("show-set"))
        setAttr(tag, "display", "inline", false);
    svg.replace(begin, end - begin, tag);
}

}  // namespace

cairo_surface_t* renderRigFrame(const std::filesystem::path& rigFile, const std::string& motionName,
                                int frame, int width, int height,
                                const std::map<std::string, std::string>& vars) {
    Rig rig;
    parseRig(rigFile, vars, rig, 0);
    if (rig.svg.empty()) throw std::runtime_error(rigFile.string() + ": no 'svg' line");
    auto found = rig.motions.find(motionName);
    if (found == rig.motions.end())
        throw std::runtime_error(rigFile.string() + ": no motion '" + motionName + "'");
    const Motion& motion = found->second;
    if (frame < 1 || frame > motion.frames)
        throw std::runtime_error(rigFile.string() + ": motion '" + motionName + "' has frames 1 to " +
                                 std::to_string(motion.frames) + ", not " + std::to_string(frame));

    // Includes are expanded first so that parts inside an included file (a weapon's moving chain, say) can be
    // posed by their ids too.
    std::string svg = substitute(expandIncludes(readFile(rig.svg)), vars);

    // Every part the motion touches, by its key tracks or its whole-motion swaps.
    std::map<std::string, std::map<std::string, double>> poses;
    for (auto& [part, shown] : motion.visible) {
        auto& v = poses[part];
        v = restValues();
        v["show"] = shown ? 1 : 0;
        v["show-set"] = 1;
    }
    for (auto& [part, channels] : motion.tracks) {
        auto& v = poses[part];
        if (v.empty()) v = restValues();
        for (auto& [channel, track] : channels) {
            v[channel] = sample(track, motion, frame, channel == "show");
            if (channel == "show") v["show-set"] = 1;
        }
    }
    for (auto& [part, v] : poses) {
        auto pivot = rig.pivots.find(part);
        posePart(svg, part, v, pivot == rig.pivots.end() ? std::pair{0.0, 0.0} : pivot->second,
                 pivot != rig.pivots.end());
    }
    return renderSvgText(svg, width, height, rig.svg.parent_path().string());
}
