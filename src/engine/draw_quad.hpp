#pragma once

#include "geometry.hpp"
#include "renderer.hpp"

namespace eng {

// Draws `area` (in node space, through `world`) as two triangles showing the `uv` part of a picture, v = 0
// at the picture's top. A uv rectangle of negative width or height mirrors the picture. Image 0 is plain
// colour.
void drawQuad(Renderer& renderer, unsigned image, const Affine& world, Rect area, Rect uv, Color4B color);

}  // namespace eng
