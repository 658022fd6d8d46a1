#pragma once

#include <cairo.h>

#include <string>

// Turns a rendered cairo image into file bytes. PNG keeps the alpha channel; JPEG is opaque, so a picture
// saved as JPEG is laid over black. Both are byte-for-byte repeatable: no timestamps, fixed settings.
class ImageEncoder {
  public:
    static std::string png(cairo_surface_t* surface);
    static std::string jpeg(cairo_surface_t* surface, int quality = 92);
};
