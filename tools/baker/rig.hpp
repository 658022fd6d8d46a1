#pragma once

#include <cairo.h>

#include <filesystem>
#include <map>
#include <string>

// Poses one frame of a cut-out character and renders it.
//
// A rig file names one SVG whose <g id="..."> groups are the parts in their rest pose, gives each moving part
// a pivot, and lists named motions made of key frames (rotation, offset, scale, opacity, visibility per
// part). The requested frame is interpolated between its keys, written into the SVG text as a transform on
// each posed group (children follow their parents by nesting), and rendered at width x height. The format is
// described in art/RIGS.md. Throws std::runtime_error with a readable message on a bad rig, motion or frame.
// The caller owns the returned surface.
cairo_surface_t* renderRigFrame(const std::filesystem::path& rigFile, const std::string& motion, int frame,
                                int width, int height, const std::map<std::string, std::string>& vars);
