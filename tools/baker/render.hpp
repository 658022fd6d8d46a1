#pragma once

#include <cairo.h>

#include <filesystem>
#include <map>
#include <string>

// Rendering helpers shared by every picture recipe: the plain SVG recipe and the rig recipe both turn SVG
// text into a cairo image through these, so includes, placeholders and the viewBox mapping behave the same.
// Every function throws std::runtime_error with a readable reason on failure.

// Sets the folder that `{{include:GROUP/FILE.svg}}` paths are relative to (the art folder). Call it once,
// before any rendering starts; rendering threads only read it.
void setArtRoot(const std::filesystem::path& root);
const std::filesystem::path& artRoot();

// Replaces every `{{include:PATH}}` with the root <svg> element of the file at PATH (relative to the art
// folder), without its XML prolog, recursively. Other placeholders are left alone.
std::string expandIncludes(const std::string& svgText);

// Replaces every `{{key}}` whose key is in `vars` with its value, and every `{{key|fallback}}` with the value
// or, when the key is missing, the fallback. Unknown keys without a fallback stay as they are, so a caller
// can substitute in steps. Values are inserted verbatim (they may be markup); escape them first if they are
// text.
std::string substitute(std::string text, const std::map<std::string, std::string>& vars);

// Escapes &, <, >, " and ' so that a value can go into SVG text or an attribute.
std::string escapeXml(const std::string& text);

// Renders SVG text into a new width x height ARGB32 surface, mapping the document's viewBox onto the canvas.
// Includes are expanded first; a placeholder left unresolved after that is an error. Relative references in
// the SVG resolve against `baseDir`. The caller destroys the returned surface; it is never null.
cairo_surface_t* renderSvgText(const std::string& svgText, int width, int height, const std::string& baseDir);
