#include "quad_fill.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quad_fill {

namespace {

// x * y / 255, rounded to the nearest whole number, for x and y from 0 to 255.
inline unsigned mul(unsigned x, unsigned y) {
    const unsigned p = x * y + 128;
    return (p + (p >> 8)) >> 8;
}

// mul() of two channels at once, each in a 16-bit half of `pair` (as red and blue are in 0x00ff00ff).
inline Uint32 mulPair(Uint32 pair, unsigned y) {
    const Uint32 p = pair * y + 0x00800080u;
    return ((p + ((p >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

// A texel (alpha, red, green, blue from the top) of alpha a blended over a pixel with red, green and blue
// where the texel keeps them, each channel as Writer::put blends it, red and blue together. (The two
// rounded products never add up to more than 255, whatever the channels and the alpha.)
inline Uint32 blendOver(Uint32 pixel, Uint32 texel, unsigned a) {
    const unsigned rest = 255 - a;
    const Uint32 redBlue = mulPair(texel & 0x00ff00ffu, a) + mulPair(pixel & 0x00ff00ffu, rest);
    const unsigned green = mul((texel >> 8) & 255, a) + mul((pixel >> 8) & 255, rest);
    return redBlue | (green << 8);
}

// A whole number of pixels kept within lo..hi, taken in floating point so that nothing beyond the range of
// int is ever converted; not a number gives lo.
inline int within(double pixel, int lo, int hi) {
    return pixel >= double(hi) ? hi : pixel > double(lo) ? int(pixel) : lo;
}

// OpenGL's rule for a pixel centre that lies exactly on an edge, in window coordinates (origin top left):
// one on a left edge counts and one on a right edge does not; one on a bottom edge counts and one on a top
// edge does not. So a span from x0 to x1 covers the columns whose centres lie in [x0, x1), and a span from
// y0 to y1 the rows whose centres lie in (y0, y1].
inline int firstColumn(double edge, int lo, int hi) {
    return within(std::ceil(edge - 0.5), lo, hi);
}
inline int firstRow(double edge, int lo, int hi) {
    return within(std::floor(edge - 0.5) + 1, lo, hi);
}

// What a pixel becomes: the colour (r, g, b, alpha a), copied or blended over what is there.
struct Writer {
    const Target& target;
    bool blend;
    inline void put(Uint32& pixel, unsigned r, unsigned g, unsigned b, unsigned a) const {
        if (blend) {
            if (a == 0) return;
            if (a < 255) {
                const unsigned rest = 255 - a;
                r = std::min(255u, mul(r, a) + mul((pixel >> target.redShift) & 255, rest));
                g = std::min(255u, mul(g, a) + mul((pixel >> target.greenShift) & 255, rest));
                b = std::min(255u, mul(b, a) + mul((pixel >> target.blueShift) & 255, rest));
            }
        }
        pixel = (r << target.redShift) | (g << target.greenShift) | (b << target.blueShift) | target.opaque;
    }
};

}  // namespace

bool targetFor(SDL_Surface* surface, Target& target) {
    if (!surface || surface->format->BytesPerPixel != 4) return false;
    const SDL_PixelFormat* f = surface->format;
    if (f->Rmask != 0xffu << f->Rshift || f->Gmask != 0xffu << f->Gshift || f->Bmask != 0xffu << f->Bshift)
        return false;
    target = {static_cast<Uint32*>(surface->pixels),
              surface->pitch / 4,
              surface->w,
              surface->h,
              f->Rshift,
              f->Gshift,
              f->Bshift,
              f->Amask};
    return true;
}

void clear(const Target& target, const SDL_Rect* keep) {
    SDL_Rect kept{0, 0, 0, 0};
    const SDL_Rect whole{0, 0, target.width, target.height};
    if (keep && !SDL_IntersectRect(keep, &whole, &kept)) kept = {0, 0, 0, 0};
    for (int y = 0; y < target.height; ++y) {
        Uint32* row = target.pixels + size_t(y) * size_t(target.pitch);
        if (y < kept.y || y >= kept.y + kept.h || kept.w == 0) {
            std::fill_n(row, target.width, target.opaque);
            continue;
        }
        std::fill_n(row, kept.x, target.opaque);
        std::fill_n(row + kept.x + kept.w, target.width - kept.x - kept.w, target.opaque);
    }
}

namespace {

bool finite(const SDL_Vertex& v) {
    return std::isfinite(v.position.x) && std::isfinite(v.position.y) && std::isfinite(v.tex_coord.x) &&
           std::isfinite(v.tex_coord.y);
}

// The points o + s (sv - o) + t (tv - o) with s and t from 0 to 1 (a parallelogram), or, for a triangle,
// with s + t at most 1 as well. `corners` are its corners; the colour is the first corner's.
void fillArea(const Target& target, const SDL_Rect& clip, const SDL_Vertex& o, const SDL_Vertex& sv,
              const SDL_Vertex& tv, const SDL_Vertex* const* corners, int cornerCount, bool triangle,
              const Picture* picture, bool blend) {
    for (int i = 0; i < cornerCount; ++i)
        if (!finite(*corners[i])) return;
    const double e1x = sv.position.x - o.position.x, e1y = sv.position.y - o.position.y;
    const double e2x = tv.position.x - o.position.x, e2y = tv.position.y - o.position.y;
    const double det = e1x * e2y - e1y * e2x;
    if (!std::isfinite(det) || std::abs(det) < 1e-9) return;
    // s and t of a point (x, y): s = sx x + sy y + s0, t likewise.
    const double sx = e2y / det, sy = -e2x / det, tx = -e1y / det, ty = e1x / det;
    const double ox = o.position.x, oy = o.position.y;
    const double s0 = -(sx * ox + sy * oy), t0 = -(tx * ox + ty * oy);

    double minX = corners[0]->position.x, maxX = minX, minY = corners[0]->position.y, maxY = minY;
    for (int i = 1; i < cornerCount; ++i) {
        const SDL_FPoint p = corners[i]->position;
        minX = std::min(minX, double(p.x)), maxX = std::max(maxX, double(p.x));
        minY = std::min(minY, double(p.y)), maxY = std::max(maxY, double(p.y));
    }
    SDL_Rect area{0, 0, target.width, target.height};
    if (!SDL_IntersectRect(&area, &clip, &area)) return;
    const int areaRight = area.x + area.w, areaBottom = area.y + area.h;
    const int top = firstRow(minY, area.y, areaBottom), bottom = firstRow(maxY, area.y, areaBottom);
    const int left = firstColumn(minX, area.x, areaRight), right = firstColumn(maxX, area.x, areaRight);
    if (top >= bottom || left >= right) return;

    const SDL_Color colour = corners[0]->color;
    const Writer writer{target, blend};
    // Texel coordinates of a point: u = ux x + uy y + u0 (in texels), v likewise.
    double ux = 0, uy = 0, u0 = 0, vx = 0, vy = 0, v0 = 0;
    if (picture) {
        const double du1 = sv.tex_coord.x - o.tex_coord.x, du2 = tv.tex_coord.x - o.tex_coord.x;
        const double dv1 = sv.tex_coord.y - o.tex_coord.y, dv2 = tv.tex_coord.y - o.tex_coord.y;
        const double w = picture->width, h = picture->height;
        ux = (du1 * sx + du2 * tx) * w, uy = (du1 * sy + du2 * ty) * w;
        u0 = (o.tex_coord.x + du1 * s0 + du2 * t0) * w;
        vx = (dv1 * sx + dv2 * tx) * h, vy = (dv1 * sy + dv2 * ty) * h;
        v0 = (o.tex_coord.y + dv1 * s0 + dv2 * t0) * h;
    }
    const bool modulate = colour.r != 255 || colour.g != 255 || colour.b != 255 || colour.a != 255;
    // Texels can be written as they are where the target keeps its channels where they keep theirs (its
    // alpha bits, if any, being set in every opaque texel).
    const bool asTheyAre =
        picture && !modulate && target.redShift == 16 && target.greenShift == 8 && target.blueShift == 0;
    auto shade = [&](Uint32& pixel, Uint32 texel) {
        if (asTheyAre && blend) {
            const unsigned alpha = texel >> 24;
            if (alpha == 255)
                pixel = texel | target.opaque;
            else if (alpha != 0)
                pixel = blendOver(pixel, texel, alpha) | target.opaque;
            return;
        }
        unsigned r = (texel >> 16) & 255, g = (texel >> 8) & 255, b = texel & 255, al = texel >> 24;
        if (modulate)
            r = mul(r, colour.r), g = mul(g, colour.g), b = mul(b, colour.b), al = mul(al, colour.a);
        writer.put(pixel, r, g, b, al);
    };
    auto texelColumn = [&](double u) { return within(std::floor(u), 0, picture->width - 1); };
    auto texelRow = [&](double v) { return within(std::floor(v), 0, picture->height - 1); };

    // A parallelogram with sides along the axes: every row samples the same columns.
    const bool upright = !triangle && sy == 0 && tx == 0 && uy == 0 && vx == 0;
    static thread_local std::vector<int> columns;
    if (upright && picture) {
        columns.resize(size_t(right - left));
        for (int x = left; x < right; ++x) columns[size_t(x - left)] = texelColumn(ux * (x + 0.5) + u0);
    }
    const bool copy = asTheyAre && upright && !blend;
    const bool contiguous = copy && columns.back() - columns.front() == right - left - 1;
    int lastTexelRow = -1;  // of the row above, when it was copied
    for (int y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        int from = left, to = right;
        if (!upright) {
            // Where along the row the centre lies in the area: k + kx x from 0 to 1 for s, t and, for a
            // triangle, s + t. One that does not change along the row bounds the area above and below, as
            // its bounding box does.
            double lo = minX, hi = maxX;
            auto between = [&](double kx, double k) {
                if (kx == 0) return;
                double x1 = -k / kx, x2 = (1 - k) / kx;
                if (x1 > x2) std::swap(x1, x2);
                lo = std::max(lo, x1), hi = std::min(hi, x2);
            };
            between(sx, sy * yc + s0);
            between(tx, ty * yc + t0);
            if (triangle) between(sx + tx, (sy + ty) * yc + s0 + t0);
            if (!(lo <= hi)) continue;
            from = firstColumn(lo, left, right), to = firstColumn(hi, left, right);
        }
        Uint32* row = target.pixels + size_t(y) * size_t(target.pitch);
        if (!picture) {
            for (int x = from; x < to; ++x) writer.put(row[x], colour.r, colour.g, colour.b, colour.a);
            continue;
        }
        if (upright) {
            const int texelRowIndex = texelRow(vy * yc + v0);
            const Uint32* texels = picture->pixels + size_t(texelRowIndex) * size_t(picture->pitch);
            const int* column = columns.data() - left;
            if (copy) {
                // A row sampling the same texels as the one above, as rows of an enlarged picture do.
                if (texelRowIndex == lastTexelRow)
                    std::memcpy(row + from, row - target.pitch + from, size_t(to - from) * 4);
                else if (contiguous)
                    std::memcpy(row + from, texels + columns[0], size_t(to - from) * 4);
                else
                    for (int x = from; x < to; ++x) row[x] = texels[column[x]];
                lastTexelRow = texelRowIndex;
                continue;
            }
            if (asTheyAre) {
                for (int x = from; x < to; ++x) {
                    const Uint32 texel = texels[column[x]];
                    const unsigned alpha = texel >> 24;
                    if (alpha == 255)
                        row[x] = texel | target.opaque;
                    else if (alpha != 0)
                        row[x] = blendOver(row[x], texel, alpha) | target.opaque;
                }
                continue;
            }
            for (int x = from; x < to; ++x) shade(row[x], texels[column[x]]);
            continue;
        }
        for (int x = from; x < to; ++x) {
            const double xc = x + 0.5;
            const int u = texelColumn(ux * xc + uy * yc + u0), v = texelRow(vx * xc + vy * yc + v0);
            shade(row[x], picture->pixels[size_t(v) * size_t(picture->pitch) + size_t(u)]);
        }
    }
}

}  // namespace

bool isParallelogram(const SDL_Vertex* quad) {
    auto same = [](const SDL_Vertex& p, const SDL_Vertex& q) {
        return p.position.x == q.position.x && p.position.y == q.position.y &&
               p.tex_coord.x == q.tex_coord.x && p.tex_coord.y == q.tex_coord.y &&
               SDL_memcmp(&p.color, &q.color, sizeof p.color) == 0;
    };
    if (!same(quad[3], quad[0]) || !same(quad[4], quad[2])) return false;
    const SDL_Vertex &a = quad[0], &b = quad[1], &c = quad[2], &d = quad[5];
    // b where a c d put it, to within what the rounding of floats leaves.
    auto near = [](double p, double q) { return std::abs(p - q) <= 1e-3 * std::max(1.0, std::abs(q)); };
    return near(b.position.x, double(a.position.x) + c.position.x - d.position.x) &&
           near(b.position.y, double(a.position.y) + c.position.y - d.position.y) &&
           near(b.tex_coord.x, double(a.tex_coord.x) + c.tex_coord.x - d.tex_coord.x) &&
           near(b.tex_coord.y, double(a.tex_coord.y) + c.tex_coord.y - d.tex_coord.y) &&
           SDL_memcmp(&a.color, &b.color, sizeof a.color) == 0 &&
           SDL_memcmp(&a.color, &c.color, sizeof a.color) == 0 &&
           SDL_memcmp(&a.color, &d.color, sizeof a.color) == 0;
}

void fill(const Target& target, const SDL_Rect& clip, const SDL_Vertex* quad, const Picture* picture,
          bool blend) {
    const SDL_Vertex &a = quad[0], &b = quad[1], &c = quad[2], &d = quad[5];
    const SDL_Vertex* corners[] = {&a, &b, &c, &d};
    fillArea(target, clip, d, c, a, corners, 4, false, picture, blend);
}

void fillTriangle(const Target& target, const SDL_Rect& clip, const SDL_Vertex* triangle,
                  const Picture* picture, bool blend) {
    const SDL_Vertex* corners[] = {&triangle[0], &triangle[1], &triangle[2]};
    fillArea(target, clip, triangle[0], triangle[1], triangle[2], corners, 3, true, picture, blend);
}

}  // namespace quad_fill
