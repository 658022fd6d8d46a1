/*
 * Reads a tab-separated table of bake recipes and turns its lines into rows, where one line with
 * ranges in braces can stand for many rows. For each line, read puts in the build variables, has
 * expandRanges multiply the line out, and only then splits the results into fields. Expansion cuts
 * a line into literal and brace segments, collects the ranges, and writes one copy per
 * combination, with references filled in from the current position in each range. Errors are
 * thrown as exceptions, which read catches to add the file and line number.
 */
#include "bake_table.hpp"

#include <cctype>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace {

// Values stay text, so that names can be listed as well as numbers and leading zeros survive.
struct Range {
    std::vector<std::string> values;
};

// Accepts an optional minus and digits only; a plus sign, a lone minus or surrounding spaces are
// refused.
bool isInteger(const std::string& s) {
    if (s.empty()) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

std::string trim(const std::string& s) {
    // Tabs are left alone because they separate the fields. Removing the carriage return lets
    // tables with Windows line endings read the same.
    size_t a = s.find_first_not_of(" \r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \r\n");
    return s.substr(a, b - a + 1);
}

// Parses the inside of `{...}` as a range, or returns nothing when it is a reference like `i+1`.
std::optional<Range> parseRange(const std::string& inner) {
    // The second character decides: {i} and {i+1} are references, while {idle,run} and {i,j} are
    // lists of names.
    if (inner.size() >= 1 && (inner[0] == 'i' || inner[0] == 'j' || inner[0] == 'k') &&
        (inner.size() == 1 || inner[1] == '+' || inner[1] == '-' || inner[1] == '*' || inner[1] == '#'))
        return std::nullopt;
    Range range;
    size_t pos = 0;
    // The bound includes the end of the text, so that {} and a trailing comma, as in {a,b,}, reach
    // the empty item error.
    while (pos <= inner.size()) {
        size_t comma = inner.find(',', pos);
        std::string item =
            trim(inner.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
        size_t dots = item.find("..");
        if (dots != std::string::npos) {
            std::string a = item.substr(0, dots), b = item.substr(dots + 2);
            if (!isInteger(a) || !isInteger(b))
                throw std::runtime_error("range '{" + inner + "}' is not numeric");
            long from = std::stol(a), to = std::stol(b);
            // A leading zero in the first bound sets the width: 08..11 gives 08, 09, 10, 11, while
            // 8..11 gives 8, 9, 10, 11.
            size_t width = (a.size() > 1 && a[0] == '0') ? a.size() : 0;
            // Ranges may run downwards: 3..1 gives 3, 2, 1.
            long step = from <= to ? 1 : -1;
            if (std::labs(to - from) > 10000) throw std::runtime_error("range '{" + inner + "}' is too long");
            // The test sits at the end of the body, so both bounds are included and 5..5 yields
            // one value.
            for (long v = from;; v += step) {
                std::string text = std::to_string(v);
                if (text.size() < width) text.insert(0, width - text.size(), '0');
                range.values.push_back(text);
                if (v == to) break;
            }
        } else if (!item.empty()) {
            range.values.push_back(item);
        } else {
            throw std::runtime_error("empty item in range '{" + inner + "}'");
        }
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return range;
}

// Resolves i, j and k to the first, second and third range of the line, counted from the left, at
// their current positions. The result of arithmetic is a plain number without padding: when i
// stands at 08, {i} gives 08 but {i+1} gives 9.
std::string reference(const std::string& inner, const std::vector<Range>& ranges,
                      const std::vector<size_t>& at) {
    int var = inner[0] - 'i';
    if (var >= static_cast<int>(ranges.size()))
        throw std::runtime_error("'{" + inner + "}' refers to a range the line does not have");
    const std::string& value = ranges[var].values[at[var]];
    if (inner.size() == 1) return value;
    // The hash form gives the position counted from 1, which also works for names: at b in
    // {a,b,c}, {i#} is 2.
    if (inner == std::string(1, inner[0]) + "#") return std::to_string(at[var] + 1);
    std::string operand = inner.substr(2);
    if (!isInteger(operand) || !isInteger(value))
        throw std::runtime_error("'{" + inner + "}' needs numbers (value '" + value + "')");
    long a = std::stol(value), b = std::stol(operand);
    switch (inner[1]) {
        case '+':
            return std::to_string(a + b);
        case '-':
            return std::to_string(a - b);
        default:
            return std::to_string(a * b);
    }
}

// Splits a line into literal text and `{...}` tokens, skipping `{{...}}`.
struct Segment {
    // True when the text came from inside single braces, which are themselves stripped.
    bool brace;
    std::string text;
};

std::vector<Segment> splitSegments(const std::string& line) {
    std::vector<Segment> segments;
    std::string literal;
    size_t pos = 0;
    while (pos < line.size()) {
        // Double braces have to be tested before the single one, which would match them too. The
        // span is copied with its braces, so it reaches the fields unexpanded.
        if (line.compare(pos, 2, "{{") == 0) {
            size_t end = line.find("}}", pos);
            if (end == std::string::npos) throw std::runtime_error("unterminated '{{'");
            literal.append(line, pos, end + 2 - pos);
            pos = end + 2;
        } else if (line[pos] == '{') {
            size_t end = line.find('}', pos);
            if (end == std::string::npos) throw std::runtime_error("unterminated '{'");
            if (!literal.empty()) segments.push_back({false, literal});
            literal.clear();
            segments.push_back({true, line.substr(pos + 1, end - pos - 1)});
            pos = end + 1;
        } else {
            literal += line[pos++];
        }
    }
    if (!literal.empty()) segments.push_back({false, literal});
    return segments;
}

// Replaces ${name} in a single pass. Inserted values are not searched for further variables, but
// braces in them are still expanded as ranges afterwards.
std::string substituteBuildVars(const std::string& line, const std::map<std::string, std::string>& vars) {
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t start = line.find("${", pos);
        if (start == std::string::npos) break;
        size_t end = line.find('}', start);
        if (end == std::string::npos) throw std::runtime_error("unterminated '${'");
        std::string name = line.substr(start + 2, end - start - 2);
        auto found = vars.find(name);
        // An unknown name stops the bake, so a misspelt variable can't slip into an output path as
        // blank text.
        if (found == vars.end()) throw std::runtime_error("unknown build variable '${" + name + "}'");
        out.append(line, pos, start - pos);
        out += found->second;
        pos = end + 1;
    }
    out.append(line, pos);
    return out;
}

}  // namespace

std::string BakeRow::where() const {
    return table.string() + ":" + std::to_string(line);
}

// Ranges are gathered in a first pass, before any text is written, so a reference may stand to the
// left of its range. {1..2}{a,b} yields 1a, 1b, 2a, 2b in that order.
std::vector<std::string> BakeTable::expandRanges(const std::string& line) {
    std::vector<Segment> segments = splitSegments(line);
    std::vector<Range> ranges;
    // The value -1 marks segments that are not ranges; the others hold their index into ranges.
    std::vector<int> rangeOf(segments.size(), -1);
    for (size_t p = 0; p < segments.size(); ++p) {
        if (!segments[p].brace) continue;
        if (auto range = parseRange(segments[p].text)) {
            // References have only the three letters i, j and k to name a range.
            if (ranges.size() == 3) throw std::runtime_error("more than three ranges in one line");
            rangeOf[p] = static_cast<int>(ranges.size());
            ranges.push_back(*range);
        }
    }
    std::vector<std::string> lines;
    std::vector<size_t> at(ranges.size(), 0);
    while (true) {
        std::string out;
        for (size_t p = 0; p < segments.size(); ++p) {
            if (!segments[p].brace)
                out += segments[p].text;
            else if (rangeOf[p] >= 0)
                out += ranges[rangeOf[p]].values[at[rangeOf[p]]];
            else
                out += reference(segments[p].text, ranges, at);
        }
        lines.push_back(out);
        // Advance like an odometer, the last range fastest.
        int r = static_cast<int>(ranges.size()) - 1;
        while (r >= 0 && ++at[r] == ranges[r].values.size()) at[r--] = 0;
        // All positions have wrapped round, so the combinations are used up. A line without ranges
        // also ends here, after giving itself once.
        if (r < 0) break;
    }
    return lines;
}

std::vector<BakeRow> BakeTable::read(const std::filesystem::path& file, const std::string& group,
                                     const std::map<std::string, std::string>& buildVars) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot read");
    std::vector<BakeRow> rows;
    std::string text;
    int lineNumber = 0;
    while (std::getline(in, text)) {
        ++lineNumber;
        std::string trimmed = trim(text);
        // A hash starts a comment only as the first visible character of a line; further on it is
        // ordinary text, as {i#} needs.
        if (trimmed.empty() || trimmed[0] == '#') continue;
        try {
            // Variables go first because the brace in ${name} would otherwise be taken for a
            // range.
            for (const std::string& line : expandRanges(substituteBuildVars(text, buildVars))) {
                std::vector<std::string> fields;
                size_t pos = 0;
                while (pos <= line.size()) {
                    size_t tab = line.find('\t', pos);
                    std::string field =
                        trim(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
                    // Empty fields are dropped, so columns can be lined up with several tabs; in
                    // turn, a blank argument can't be passed.
                    if (!field.empty()) fields.push_back(field);
                    if (tab == std::string::npos) break;
                    pos = tab + 1;
                }
                if (fields.size() < 2) throw std::runtime_error("needs OUTPUT<TAB>RECIPE<TAB>ARGS...");
                BakeRow row;
                row.table = file;
                // Rows expanded from one table line share its number, so where() leads back to the
                // line as written.
                row.line = lineNumber;
                row.group = group;
                row.output = fields[0];
                row.recipe = fields[1];
                // The check above guarantees two fields, so the start is valid, and a recipe
                // without arguments gets an empty list.
                row.args.assign(fields.begin() + 2, fields.end());
                rows.push_back(std::move(row));
            }
        } catch (const std::runtime_error& e) {
            throw std::runtime_error(file.string() + ":" + std::to_string(lineNumber) + ": " + e.what());
        }
    }
    return rows;
}
