#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// One output of a bake table: the row that asks for it, already expanded from its range.
struct BakeRow {
    std::filesystem::path table;  // the bake.tsv it came from
    int line = 0;                 // its line in that file
    std::string group;            // the folder name, e.g. "zombies"
    std::string output;           // the file name written into the assets folder
    std::string recipe;           // svg, rig, sound or copy
    std::vector<std::string> args;

    std::string where() const;  // "art/zombies/bake.tsv:12"
};

// Reads a bake.tsv: one output per line, tab-separated fields OUTPUT, RECIPE, ARGS...; `#` starts a comment
// line and empty fields are skipped. `${NAME}` is replaced by a build variable (such as a font path found by
// the build). Ranges multiply a row: `{1..9}`, `{01..12}`, `{1..5,7}` or `{red,blue}` anywhere in the line
// binds the first range to `i`, the second to `j` and the third to `k`; the row is repeated for every
// combination, and `{i}`, `{i+N}`, `{i-N}`, `{i*N}` and `{i#}` (the 1-based position in the range) are
// replaced by the current value. Double braces `{{...}}` are left alone. Throws std::runtime_error naming
// the file and line.
class BakeTable {
  public:
    static std::vector<BakeRow> read(const std::filesystem::path& file, const std::string& group,
                                     const std::map<std::string, std::string>& buildVars);

    // Expands the ranges of one line; exposed for the tests.
    static std::vector<std::string> expandRanges(const std::string& line);
};
