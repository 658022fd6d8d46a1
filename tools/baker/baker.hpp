#pragma once

#include "bake_table.hpp"

#include <cairo.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

struct BakeOptions {
    std::filesystem::path artDir;
    std::filesystem::path outDir;
    bool strict = false;   // a manifest name that no row produces is an error, not a warning
    unsigned threads = 0;  // 0: one per core
    std::map<std::string, std::string> vars;  // build variables for `${NAME}` in the tables
};

// Turns the art folder into the assets folder. It reads every `art/*/bake.tsv`, checks every row before any
// work starts (unknown recipe, missing source, bad size, duplicate output), then produces every output on a
// thread pool and writes only the files whose bytes changed, so a repeated bake leaves the folder as it was.
// Files in the assets folder that no row produces any more are removed, provided the baker made that folder
// (it leaves a small marker file there).
class Baker {
  public:
    explicit Baker(BakeOptions options);

    // Reads and checks the tables. Returns the problems found, one "file:line: reason" each; empty when all
    // is well.
    std::vector<std::string> load();

    // Bakes everything after a successful load. Returns the process exit code and prints a summary.
    int run();

    // Produces the file bytes of one row's output.
    std::string produce(const BakeRow& row) const;
    // Renders a picture row (svg or rig) to a new surface; the caller destroys it.
    cairo_surface_t* renderPicture(const BakeRow& row) const;

    const std::vector<BakeRow>& rows() const { return rows_; }
    // The expected names from art/manifest.txt with their groups, in file order.
    const std::vector<std::pair<std::string, std::string>>& manifest() const { return manifest_; }

  private:
    std::filesystem::path resolve(const BakeRow& row, const std::string& path) const;
    void check(const BakeRow& row) const;

    BakeOptions options_;
    std::vector<BakeRow> rows_;
    std::vector<std::pair<std::string, std::string>> manifest_;
};

// Parses "WxH"; throws on anything else or on a size outside 1..8192.
void parseSize(const std::string& text, int& width, int& height);
