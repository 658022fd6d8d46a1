/*
 * Reads the rows of all bake tables, validates them and turns each into one file in the output
 * folder. load() fills the row list and the manifest and collects problems instead of stopping at
 * the first, and run() then works from those lists. run() sorts the rows by estimated cost, hands
 * one job per row to the pool, and each job passes the bytes from produce() to writeIfChanged().
 * The later steps index row.args without testing its size, so they rely on check() having accepted
 * the row. While jobs run, the row list is only read; the shared count of written files is atomic.
 */
#include "baker.hpp"

#include "image_encoder.hpp"
#include "job_pool.hpp"
#include "mp3_encoder.hpp"
#include "music_track.hpp"
#include "render.hpp"
#include "sound_effect.hpp"

#if __has_include("rig.hpp")
#include "rig.hpp"
// Defined as 0 or 1 in both branches because check() tests it in an ordinary if, while
// renderPicture() tests it in the preprocessor.
#define BAKER_HAVE_RIG 1
#else
#define BAKER_HAVE_RIG 0
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Presence of this file in the output folder is what allows run() to delete stale files there.
const char* const kOutputMarker = ".baker-output";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + path.string() + "'");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns the text after the last dot in lower case, without the dot: "Sun.PNG" gives "png", and a
// name with no dot gives an empty string.
std::string extensionOf(const std::string& name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Splits trailing key=value arguments into a map; `first` is the index of the first of them.
std::map<std::string, std::string> keyValues(const BakeRow& row, size_t first, bool escape) {
    std::map<std::string, std::string> vars;
    for (size_t i = first; i < row.args.size(); ++i) {
        // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c". An empty value is
        // accepted, an empty key is not, and a repeated key keeps its last value.
        size_t eq = row.args[i].find('=');
        if (eq == std::string::npos || eq == 0)
            throw std::runtime_error("expected key=value, got '" + row.args[i] + "'");
        std::string value = row.args[i].substr(eq + 1);
        vars[row.args[i].substr(0, eq)] = escape ? escapeXml(value) : value;
    }
    return vars;
}

// Tells the two kinds of sound recipe apart: one line that starts with "tempo " after optional
// spaces or tabs makes it music. The trailing space is part of the match, so a line holding just
// "tempo" does not count.
bool isSoundMusic(const std::string& text) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        size_t a = line.find_first_not_of(" \t");
        if (a != std::string::npos && line.compare(a, 6, "tempo ") == 0) return true;
    }
    return false;
}

// Writes the file only when its bytes differ, through a temporary file so a reader never sees half of it.
bool writeIfChanged(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    // The size comparison comes first so that a file of another length is never read back. The
    // error_code overloads make a missing file count as different instead of throwing.
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == bytes.size() && readFile(path) == bytes)
        return false;
    fs::path temp = path;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write '" + temp.string() + "'");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write '" + temp.string() + "'");
    }
    // The inner scope has closed the stream by now, so its buffer is flushed before the rename.
    // The temporary file sits in the same folder, which keeps the rename within one file system.
    fs::rename(temp, path);
    return true;
}

}  // namespace

void parseSize(const std::string& text, int& width, int& height) {
    size_t x = text.find('x');
    auto digits = [](const std::string& s) {
        // Five digits at most keeps std::stoi below far from overflow; the real limit is tested
        // after conversion. A second 'x', as in "64x64x2", leaves "64x2" as the height and fails
        // here.
        return !s.empty() && s.size() <= 5 && std::all_of(s.begin(), s.end(), ::isdigit);
    };
    if (x == std::string::npos || !digits(text.substr(0, x)) || !digits(text.substr(x + 1)))
        throw std::runtime_error("bad size '" + text + "' (expected WxH)");
    width = std::stoi(text.substr(0, x));
    height = std::stoi(text.substr(x + 1));
    if (width < 1 || height < 1 || width > 8192 || height > 8192)
        throw std::runtime_error("size '" + text + "' out of range");
}

Baker::Baker(BakeOptions options) : options_(std::move(options)) {}

// Looks for a relative path beside the row's table first and in the art folder second, so a local
// file hides a shared one of the same name. An absolute path is taken as it stands. Directories do
// not count as found.
fs::path Baker::resolve(const BakeRow& row, const std::string& path) const {
    fs::path p(path);
    if (p.is_absolute()) {
        if (fs::is_regular_file(p)) return p;
    } else {
        if (fs::path local = row.table.parent_path() / p; fs::is_regular_file(local)) return local;
        if (fs::path shared = options_.artDir / p; fs::is_regular_file(shared)) return shared;
    }
    throw std::runtime_error("missing file '" + path + "'");
}

// Validates a row without producing anything: argument count, output extension, source existence,
// size and key=value form. The results of resolve(), parseSize() and keyValues() are dropped
// because only their exceptions matter here. Sources are not opened, so an error inside one shows
// up only when the row is baked. A new recipe needs a branch here as well as in produce().
void Baker::check(const BakeRow& row) const {
    const std::string ext = extensionOf(row.output);
    if (row.output.find('/') != std::string::npos) throw std::runtime_error("output name contains '/'");
    int w = 0, h = 0;
    if (row.recipe == "svg") {
        if (row.args.size() < 2) throw std::runtime_error("usage: svg SRC WxH [key=value ...]");
        if (ext != "png" && ext != "jpg") throw std::runtime_error("svg output must be .png or .jpg");
        resolve(row, row.args[0]);
        parseSize(row.args[1], w, h);
        keyValues(row, 2, false);
    } else if (row.recipe == "rig") {
        if (row.args.size() < 4)
            throw std::runtime_error("usage: rig RIGFILE MOTION FRAME WxH [key=value ...]");
        if (ext != "png") throw std::runtime_error("rig output must be .png");
        resolve(row, row.args[0]);
        const std::string& frame = row.args[2];
        if (frame.empty() || !std::all_of(frame.begin(), frame.end(), ::isdigit))
            throw std::runtime_error("bad frame '" + frame + "'");
        parseSize(row.args[3], w, h);
        keyValues(row, 4, false);
        if (!BAKER_HAVE_RIG) throw std::runtime_error("this baker was built without the rig recipe");
    } else if (row.recipe == "sound") {
        if (row.args.size() != 1) throw std::runtime_error("usage: sound RECIPEFILE");
        if (ext != "mp3") throw std::runtime_error("sound output must be .mp3");
        resolve(row, row.args[0]);
    } else if (row.recipe == "copy") {
        if (row.args.size() != 1) throw std::runtime_error("usage: copy PATH");
        resolve(row, row.args[0]);
    } else {
        throw std::runtime_error("unknown recipe '" + row.recipe + "' (svg, rig, sound, copy)");
    }
}

// Can be called again, since both lists are cleared first. Rows that fail check() stay in the
// list, so a caller has to look at the returned problems before calling run().
std::vector<std::string> Baker::load() {
    std::vector<std::string> problems;
    rows_.clear();
    manifest_.clear();
    setArtRoot(options_.artDir);
    if (!fs::is_directory(options_.artDir))
        return {"art folder '" + options_.artDir.string() + "' does not exist"};

    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(options_.artDir))
        if (entry.is_directory() && fs::is_regular_file(entry.path() / "bake.tsv"))
            folders.push_back(entry.path());
    // Directory iteration has no defined order. Sorting fixes the row order, and with it which of
    // two duplicates is reported as the first.
    std::sort(folders.begin(), folders.end());
    for (const fs::path& folder : folders) {
        // A table that cannot be read adds one problem and no rows, and the remaining tables are
        // still read, so one load reports on all of them.
        try {
            auto rows = BakeTable::read(folder / "bake.tsv", folder.filename().string(), options_.vars);
            rows_.insert(rows_.end(), rows.begin(), rows.end());
        } catch (const std::exception& e) {
            problems.push_back(e.what());
        }
    }

    // Both maps point into rows_, which must not grow from here on. emplace keeps the first entry,
    // so a later duplicate is reported against the row that claimed the name first.
    std::map<std::string, const BakeRow*> byName;
    std::map<std::string, const BakeRow*> byLowerName;
    for (const BakeRow& row : rows_) {
        try {
            check(row);
        } catch (const std::exception& e) {
            problems.push_back(row.where() + ": " + row.output + ": " + e.what());
        }
        // The case test runs only for names that are new, so an exact duplicate is reported once.
        // "Sun.png" after "sun.png" passes the first test and fails the second; the two would be
        // one file on a file system that ignores case.
        if (auto [it, fresh] = byName.emplace(row.output, &row); !fresh)
            problems.push_back(row.where() + ": " + row.output + ": already produced at " +
                               it->second->where());
        else if (auto [low, freshLow] = byLowerName.emplace(lower(row.output), &row); !freshLow)
            problems.push_back(row.where() + ": " + row.output + ": differs only in case from '" +
                               low->second->output + "' at " + low->second->where());
    }

    // The manifest is optional. Without it the list stays empty, and run() then reports neither
    // missing nor unexpected names, even when strict.
    if (std::ifstream in(options_.artDir / "manifest.txt"); in) {
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            size_t tab = line.find('\t');
            // A line is a name, a tab and a group. With no tab, substr(0, npos) takes the whole
            // line as the name and the group is empty.
            manifest_.emplace_back(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
        }
    }
    return problems;
}

cairo_surface_t* Baker::renderPicture(const BakeRow& row) const {
    int w = 0, h = 0;
    if (row.recipe == "svg") {
        parseSize(row.args[1], w, h);
        fs::path source = resolve(row, row.args[0]);
        // Includes are expanded before substitution, so the row's values also reach placeholders
        // in included text. The values are XML-escaped because they are pasted into markup; the
        // rig branch passes them raw.
        std::string text = substitute(expandIncludes(readFile(source)), keyValues(row, 2, true));
        try {
            // The source's own folder is passed along with the text, since the text alone no
            // longer tells where it came from.
            return renderSvgText(text, w, h, source.parent_path().string());
        } catch (const std::exception& e) {
            throw std::runtime_error(row.args[0] + ": " + e.what());
        }
    }
    if (row.recipe == "rig") {
#if BAKER_HAVE_RIG
        parseSize(row.args[3], w, h);
        cairo_surface_t* surface = renderRigFrame(resolve(row, row.args[0]), row.args[1],
                                                  std::stoi(row.args[2]), w, h, keyValues(row, 4, false));
        if (!surface) throw std::runtime_error(row.args[0] + ": the rig gave no picture");
        return surface;
#endif
    }
    // Sound and copy rows end here, and so do rig rows when the rig code is not compiled in.
    throw std::runtime_error("'" + row.recipe + "' does not make a picture");
}

std::string Baker::produce(const BakeRow& row) const {
    if (row.recipe == "svg" || row.recipe == "rig") {
        cairo_surface_t* surface = renderPicture(row);
        // The surface belongs to this function and the encoders can throw, so it is destroyed on
        // both paths.
        try {
            std::string bytes =
                extensionOf(row.output) == "jpg" ? ImageEncoder::jpeg(surface) : ImageEncoder::png(surface);
            cairo_surface_destroy(surface);
            return bytes;
        } catch (...) {
            cairo_surface_destroy(surface);
            throw;
        }
    }
    if (row.recipe == "sound") {
        fs::path source = resolve(row, row.args[0]);
        std::string text = readFile(source);
        std::string name = source.filename().string();
        if (isSoundMusic(text)) return Mp3Encoder::encode(MusicTrack::parse(text, name).render(), 192);
        return Mp3Encoder::encode(SoundEffect::parse(text, name).render(), 128);
    }
    if (row.recipe == "copy") return readFile(resolve(row, row.args[0]));
    throw std::runtime_error("unknown recipe '" + row.recipe + "'");
}

int Baker::run() {
    const auto started = std::chrono::steady_clock::now();
    // Returning before the output folder is touched means that an art folder without rows cannot
    // empty an existing assets folder.
    if (rows_.empty()) {
        std::cerr << "error: no bake rows under " << options_.artDir.string() << "\n";
        return 1;
    }
    // Stale files are only removed from a folder the baker made, never from one that was pointed at by
    // mistake.
    const fs::path marker = options_.outDir / kOutputMarker;
    // The marker is written only into a folder that is new or empty. A folder that already holds
    // files but no marker is baked into, yet never becomes eligible for cleaning.
    if (!fs::exists(options_.outDir) || fs::is_empty(options_.outDir)) {
        fs::create_directories(options_.outDir);
        std::ofstream(marker)
            << "Made by the asset baker; files here that no bake row produces are removed.\n";
    }
    const bool ownFolder = fs::exists(marker);

    // Fontconfig and pango set themselves up on first use; doing that once here keeps the threads from racing
    // through it.
    cairo_surface_destroy(
        renderSvgText("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 8 8'><text font-family='Lobster "
                      "Two'>1</text></svg>",
                      8, 8, options_.artDir.string()));

    // Slow jobs first: music, then other sounds, then pictures by size.
    std::vector<size_t> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The largest picture allowed, 8192x8192, costs 67,108,864, so the 1e9 for sounds always puts
    // them ahead of pictures. Copies cost 0 and go last, and the stable sort keeps table order
    // between equals.
    auto cost = [&](const BakeRow& row) -> double {
        if (row.recipe == "sound") return 1e9;
        int w = 0, h = 0;
        if (row.recipe == "svg") parseSize(row.args[1], w, h);
        if (row.recipe == "rig") parseSize(row.args[3], w, h);
        return static_cast<double>(w) * h;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cost(rows_[a]) > cost(rows_[b]); });

    std::atomic<int> written{0};
    std::vector<std::function<void()>> jobs;
    for (size_t index : order) {
        const BakeRow& row = rows_[index];
        // The job keeps references to a row in rows_ and to the local counter. Both stay valid
        // because the pool joins its threads before run() goes on.
        jobs.emplace_back([this, &row, &written] {
            if (writeIfChanged(options_.outDir / row.output, produce(row))) ++written;
        });
    }
    // hardware_concurrency() may return 0 when the count is unknown, hence the lower bound of 1.
    unsigned threads =
        options_.threads ? options_.threads : std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> failures = JobPool(threads).run(jobs);

    std::vector<std::string> errors;
    for (size_t j = 0; j < jobs.size(); ++j) {
        // Failures are indexed by job, not by row, so order maps them back: with order {2, 0, 1},
        // failures[0] belongs to rows_[2].
        const BakeRow& row = rows_[order[j]];
        if (!failures[j].empty()) errors.push_back(row.where() + ": " + row.output + ": " + failures[j]);
    }
    std::sort(errors.begin(), errors.end());
    for (const std::string& e : errors) std::cerr << "error: " << e << "\n";

    // Names the game expects that nothing produces: normal while groups are being drawn, fatal when strict.
    std::set<std::string> produced;
    for (const BakeRow& row : rows_) produced.insert(row.output);
    std::vector<std::string> missing;
    for (const auto& [name, group] : manifest_)
        if (!produced.count(name)) missing.push_back(name);
    std::set<std::string> expected;
    for (const auto& entry : manifest_) expected.insert(entry.first);
    // Names outside the manifest only warn, and never change the exit code.
    for (const std::string& name : produced)
        if (!manifest_.empty() && !expected.count(name)) {
            std::cerr << "warning: '" << name << "' is not in art/manifest.txt\n";
        }
    if (!missing.empty()) {
        if (options_.strict) {
            for (const std::string& name : missing)
                std::cerr << "error: no bake row produces '" << name << "'\n";
        } else {
            std::cerr << "warning: " << missing.size() << " of " << manifest_.size()
                      << " expected assets have no bake row yet (run with --strict to list them)\n";
        }
    }

    // Leftovers of renamed or removed rows would otherwise linger and hide a missing row.
    int removed = 0;
    if (!ownFolder)
        std::cerr << "warning: " << options_.outDir.string()
                  << " was not made by the baker; leaving its other files\n";
    // A single failed row suspends all cleaning, so a failed bake deletes nothing. Only regular
    // files directly in the folder are considered; subfolders are left alone. A ".part" file left
    // by an interrupted write goes too, unless a row produces that name.
    if (errors.empty() && ownFolder) {
        for (const auto& entry : fs::directory_iterator(options_.outDir)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name != kOutputMarker && !produced.count(name)) {
                fs::remove(entry.path());
                ++removed;
            }
        }
    }

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Unchanged is what remains after written and failed: 100 rows with 7 written and 2 failed
    // give 91.
    std::printf("baker: %zu outputs (%d written, %zu unchanged, %d stale removed) in %.2f s on %u threads\n",
                rows_.size(), written.load(), rows_.size() - written.load() - errors.size(), removed, seconds,
                threads);
    if (!errors.empty()) {
        std::fprintf(stderr, "baker: %zu outputs failed\n", errors.size());
        return 1;
    }
    // By this point the files are already written and cleaned up, so a strict failure affects only
    // the exit code.
    if (options_.strict && !missing.empty()) return 1;
    return 0;
}
