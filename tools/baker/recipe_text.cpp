/*
 * Strips comments from recipe lines and turns words into numbers for the recipe parsers.
 */
#include "recipe_text.hpp"

#include <stdexcept>

namespace recipe_text {

std::string withoutComment(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) return line.substr(0, i);
    return line;
}

double number(const std::string& text) {
    size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // stod stops at the first character it cannot use: "12abc" gives used 3 against size 5.
    if (used != text.size()) throw std::runtime_error("'" + text + "' is not a number");
    return value;
}

}  // namespace recipe_text
