// The asset baker: turns the sources under art/ into the files the game loads.
//
//   baker --art DIR --out DIR [--strict] [--jobs N] [--var NAME=VALUE ...]
//   baker --contact-sheet GROUP OUT.png [--art DIR] [--var NAME=VALUE ...]

#include "baker.hpp"
#include "contact_sheet.hpp"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#ifndef BAKER_DEFAULT_ART_DIR
#define BAKER_DEFAULT_ART_DIR "art"
#endif
#ifndef BAKER_DEFAULT_VARS
#define BAKER_DEFAULT_VARS ""
#endif

namespace {

// Returns 2, so a caller can tell a bad command line from a failed load or contact sheet, which
// exit with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: baker --art DIR --out DIR [--strict] [--jobs N] [--var NAME=VALUE ...]\n"
                 "       baker --contact-sheet GROUP OUT.png [--art DIR] [--var NAME=VALUE ...]\n");
    return 2;
}

// Splits at the first '=', so "A=B=C" stores "B=C" under "A". An empty value is accepted but an
// empty name is not. A repeated name replaces the earlier value, which is how --var overrides a
// built-in default.
void addVar(BakeOptions& options, const std::string& text) {
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0)
        throw std::runtime_error("--var needs NAME=VALUE, got '" + text + "'");
    options.vars[text.substr(0, eq)] = text.substr(eq + 1);
}

}  // namespace

int main(int argc, char** argv) {
    BakeOptions options;
    options.artDir = BAKER_DEFAULT_ART_DIR;
    std::string sheetGroup, sheetOut;
    try {
        // The build's own findings (font paths) are the defaults; the command line can override them.
        std::string defaults = BAKER_DEFAULT_VARS;
        // Items are separated by '|': "A=1||B=2" gives "A=1", an empty item that is skipped, then
        // "B=2". This loop has to run before the argument loop, or the defaults would overwrite
        // what --var set.
        for (size_t pos = 0; pos < defaults.size();) {
            size_t semi = defaults.find('|', pos);
            std::string item =
                defaults.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
            if (!item.empty()) addVar(options, item);
            if (semi == std::string::npos) break;
            pos = semi + 1;
        }
        for (int i = 1; i < argc; ++i) {
            std::string arg = argv[i];
            // Captures `i` by reference and advances it, so the loop's own ++i then steps past the
            // value just taken.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
                return argv[++i];
            };
            if (arg == "--art")
                options.artDir = value();
            else if (arg == "--out")
                options.outDir = value();
            else if (arg == "--strict")
                options.strict = true;
            else if (arg == "--jobs")
                options.threads = static_cast<unsigned>(std::stoul(value()));
            else if (arg == "--var")
                addVar(options, value());
            else if (arg == "--contact-sheet") {
                // The two calls consume GROUP and then OUT.png, so their order is the order on the
                // command line.
                sheetGroup = value();
                sheetOut = value();
            } else
                return usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "baker: %s\n", e.what());
        return usage();
    }
    // A contact sheet needs no output directory, but a bake does.
    if (sheetGroup.empty() && options.outDir.empty()) return usage();

    Baker baker(options);
    // Both modes work from the loaded tables, so any problem ends the run before either starts,
    // after the whole list has been printed.
    std::vector<std::string> problems = baker.load();
    for (const std::string& p : problems) std::cerr << "error: " << p << "\n";
    if (!problems.empty()) {
        std::fprintf(stderr, "baker: %zu problems in the bake tables, nothing baked\n", problems.size());
        return 1;
    }
    // The contact sheet takes precedence: if --out is given as well, nothing is baked.
    if (!sheetGroup.empty()) {
        try {
            int cells = ContactSheet::write(baker, sheetGroup, sheetOut);
            std::printf("baker: %d pictures of '%s' in %s\n", cells, sheetGroup.c_str(), sheetOut.c_str());
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "baker: %s\n", e.what());
            return 1;
        }
    }
    return baker.run();
}
