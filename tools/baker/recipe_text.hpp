#pragma once

#include <string>

// Reading the text recipes of sounds and music: the rules both formats share.
namespace recipe_text {

// The line without its comment. A comment starts at a '#' that begins a word, so note names such as C#5
// keep their sharp.
std::string withoutComment(const std::string& line);

// The whole text as a number; throws std::runtime_error naming the text when it is not one.
double number(const std::string& text);

}  // namespace recipe_text
