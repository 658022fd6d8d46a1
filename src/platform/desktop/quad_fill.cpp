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

// The first pixel whose centre lies at or after `edge`.
inline int firstPixel(double edge) {
    return int(std::ceil(edge - 0.5));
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

void fill(const Target& target, const SDL_Rect& clip, const SDL_Vertex* quad, const Picture* picture,
          bool blend) {
    const SDL_Vertex &a = quad[0], &c = quad[2], &d = quad[5];
    // Points of the quad are d + s (c - d) + t (a - d), for s and t from 0 to 1.
    const double e1x = c.position.x - d.position.x, e1y = c.position.y - d.position.y;
    const double e2x = a.position.x - d.position.x, e2y = a.position.y - d.position.y;
    const double det = e1x * e2y - e1y * e2x;
    if (std::abs(det) < 1e-9) return;
    // s and t of a point (x, y): s = sx x + sy y + s0, t likewise.
    const double sx = e2y / det, sy = -e2x / det, tx = -e1y / det, ty = e1x / det;
    const double dx = d.position.x, dy = d.position.y;
    const double s0 = -(sx * dx + sy * dy), t0 = -(tx * dx + ty * dy);

    double minX = a.position.x, maxX = minX, minY = a.position.y, maxY = minY;
    for (int i : {1, 2, 5}) {
        minX = std::min(minX, double(quad[i].position.x)), maxX = std::max(maxX, double(quad[i].position.x));
        minY = std::min(minY, double(quad[i].position.y)), maxY = std::max(maxY, double(quad[i].position.y));
    }
    SDL_Rect area{0, 0, target.width, target.height};
    SDL_IntersectRect(&area, &clip, &area);
    const int top = std::max(firstPixel(minY), area.y), bottom = std::min(firstPixel(maxY), area.y + area.h);
    const int left = std::max(firstPixel(minX), area.x), right = std::min(firstPixel(maxX), area.x + area.w);
    if (top >= bottom || left >= right) return;

    const SDL_Color colour = a.color;
    const Writer writer{target, blend};
    // Texel coordinates of a point: u = ux x + uy y + u0 (in texels), v likewise.
    double ux = 0, uy = 0, u0 = 0, vx = 0, vy = 0, v0 = 0;
    if (picture) {
        const double du1 = c.tex_coord.x - d.tex_coord.x, du2 = a.tex_coord.x - d.tex_coord.x;
        const double dv1 = c.tex_coord.y - d.tex_coord.y, dv2 = a.tex_coord.y - d.tex_coord.y;
        const double w = picture->width, h = picture->height;
        ux = (du1 * sx + du2 * tx) * w, uy = (du1 * sy + du2 * ty) * w;
        u0 = (d.tex_coord.x + du1 * s0 + du2 * t0) * w;
        vx = (dv1 * sx + dv2 * tx) * h, vy = (dv1 * sy + dv2 * ty) * h;
        v0 = (d.tex_coord.y + dv1 * s0 + dv2 * t0) * h;
    }
    const bool modulate = colour.r != 255 || colour.g != 255 || colour.b != 255 || colour.a != 255;
    auto shade = [&](Uint32& pixel, Uint32 texel) {
        unsigned r = (texel >> 16) & 255, g = (texel >> 8) & 255, b = texel & 255, al = texel >> 24;
        if (modulate)
            r = mul(r, colour.r), g = mul(g, colour.g), b = mul(b, colour.b), al = mul(al, colour.a);
        writer.put(pixel, r, g, b, al);
    };
    auto texelColumn = [&](double u) { return std::clamp(int(std::floor(u)), 0, picture->width - 1); };
    auto texelRow = [&](double v) { return std::clamp(int(std::floor(v)), 0, picture->height - 1); };

    // A quad with sides along the axes: every row samples the same columns.
    const bool upright = sy == 0 && tx == 0 && uy == 0 && vx == 0;
    static thread_local std::vector<int> columns;
    if (upright && picture) {
        columns.resize(size_t(right - left));
        for (int x = left; x < right; ++x) columns[size_t(x - left)] = texelColumn(ux * (x + 0.5) + u0);
    }
    // Texels can be written as they are where the target keeps its channels where they keep theirs (its
    // alpha bits, if any, being set in every opaque texel).
    const bool asTheyAre =
        picture && !modulate && target.redShift == 16 && target.greenShift == 8 && target.blueShift == 0;
    const bool copy = asTheyAre && upright && !blend;
    const bool contiguous = copy && columns.back() - columns.front() == right - left - 1;
    int lastTexelRow = -1;  // of the row above, when it was copied
    for (int y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        int from = left, to = right;
        if (!upright) {
            // Where along the row the centre lies in the quad: 0 <= s <= 1 and 0 <= t <= 1.
            double lo = minX, hi = maxX;
            auto within = [&](double kx, double k) {  // k + kx x from 0 to 1
                if (kx == 0) {
                    if (k < 0 || k > 1) hi = lo - 1;
                    return;
                }
                double x1 = -k / kx, x2 = (1 - k) / kx;
                if (x1 > x2) std::swap(x1, x2);
                lo = std::max(lo, x1), hi = std::min(hi, x2);
            };
            within(sx, sy * yc + s0);
            within(tx, ty * yc + t0);
            if (hi < lo) continue;
            from = std::max(from, firstPixel(lo)), to = std::min(to, firstPixel(hi));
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
                        writer.put(row[x], (texel >> 16) & 255, (texel >> 8) & 255, texel & 255, alpha);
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

}  // namespace quad_fill
