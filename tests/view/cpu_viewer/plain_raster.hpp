/*
 * Draws the faces of one mesh part, already projected to pixels and depth, into the caller's
 * colour and depth buffers. Each face is cut to the image and each pixel centre in its box is
 * weighed against the three corners, then tested for depth and, if textured, for a hole, before
 * colour and depth are written together. The depth buffer carries over between calls, so it must
 * be filled before the first part and later parts compete with earlier ones.
 */
#pragma once
// The rasteriser written the plain way, step by step, candidate by candidate, for the
// tests to hold the fast one against: the full ⌊min⌋..⌈max⌉ pixel box of each face,
// the weights divided by the single-precision doubled area, the edge distances as
// weight × area / length, and nothing worked out ahead per face.

#include <algorithm>
#include <cmath>
#include <span>

#include "view/cpu_viewer/raster.hpp"

namespace cpu_viewer::testing {

// pv and shade are indexed by the face's vertex numbers and need an entry for each one used. A
// texture must have four channels.
inline void rasterise_plain(Buffers& buf, const MeshPart& part, std::span<const Vec3f> pv,
                            std::span<const float> shade, Mode mode, Rgb ink, Rgb bg) {
    const bool textured = mode == Mode::Textured && part.texture && part.uvs;
    for (const Face& f : part.faces) {
        const Vec3f& a = pv[f[0]];
        const Vec3f& b = pv[f[1]];
        const Vec3f& c = pv[f[2]];
        const double x0 = std::max(0.0, std::floor(double(std::min({a[0], b[0], c[0]}))));
        const double x1 = std::min(buf.w - 1.0, std::ceil(double(std::max({a[0], b[0], c[0]}))));
        const double y0 = std::max(0.0, std::floor(double(std::min({a[1], b[1], c[1]}))));
        const double y1 = std::min(buf.h - 1.0, std::ceil(double(std::max({a[1], b[1], c[1]}))));
        // A face left of the image has x1 < 0 = x0 and is skipped. Past this test the bounds lie
        // inside the image, so the casts to int below cannot overflow.
        if (!(x0 <= x1 && y0 <= y1)) continue;
        const float den = (b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1]);
        // Written as a negation so that a NaN area is skipped too. Either sign passes, so both
        // windings are drawn.
        if (!(std::abs(den) > 1e-8f)) continue;
        const auto length = [](const Vec3f& p, const Vec3f& q) {
            const float dx = p[0] - q[0];
            const float dy = p[1] - q[1];
            return double(std::max(std::sqrt(dx * dx + dy * dy), 1e-8f));
        };
        for (int y = int(y0); y <= int(y1); ++y) {
            for (int x = int(x0); x <= int(x1); ++x) {
                const double px = x + 0.5;
                const double py = y + 0.5;
                // For corners (0,0), (4,0), (0,4), den is 16 and the centre (0.5, 0.5) gets
                // weights 0.75, 0.125 and 0.125.
                const double la =
                    (double(b[1] - c[1]) * (px - c[0]) + double(c[0] - b[0]) * (py - c[1])) / den;
                const double lb =
                    (double(c[1] - a[1]) * (px - c[0]) + double(a[0] - c[0]) * (py - c[1])) / den;
                const double lc = 1.0 - la - lb;
                // The slack lets both neighbours claim a centre on their shared edge, leaving no
                // gap.
                if (!(la >= -1e-5 && lb >= -1e-5 && lc >= -1e-5)) continue;
                const std::size_t i = std::size_t(y) * buf.w + x;
                const double zz = la * a[2] + lb * b[2] + lc * c[2];
                // Larger depth is nearer; at equal depth the later face wins.
                if (!(zz >= buf.depth[i])) continue;
                Rgb colour = ink;
                if (mode == Mode::Wireframe) {
                    const double area = std::abs(den);
                    // A weight times the doubled area over the edge length is the distance to that
                    // edge in pixels.
                    const double nearest =
                        std::min({la * area / length(b, c), lb * area / length(a, c),
                                  lc * area / length(a, b)});
                    colour = nearest <= 0.85f ? ink : bg;
                } else if (mode != Mode::Silhouette) {
                    Rgb base{189, 176, 153};
                    if (textured) {
                        const auto& uv = *part.uvs;
                        const double u = la * uv[f[0]][0] + lb * uv[f[1]][0] + lc * uv[f[2]][0];
                        const double v = la * uv[f[0]][1] + lb * uv[f[1]][1] + lc * uv[f[2]][1];
                        const imaging::Image& tex = *part.texture;
                        // Coordinates repeat: u = 1.25 reads at 0.25. For a tiny negative u the
                        // fraction rounds to 1.0, which the minimum brings back to the last
                        // column.
                        const int col = int(std::min(double(tex.width - 1),
                                                     std::floor((u - std::floor(u)) * tex.width)));
                        const int row =
                            int(std::min(double(tex.height - 1),
                                         std::floor((1.0 - (v - std::floor(v))) * tex.height)));
                        const std::uint8_t* t =
                            tex.pixels.data() + (std::size_t(row) * tex.width + col) * 4;
                        // Leaves before the depth is written, so whatever lies behind a hole stays
                        // visible.
                        if (t[3] < 128) continue;
                        base = {t[0], t[1], t[2]};
                    }
                    const double sh = la * shade[f[0]] + lb * shade[f[1]] + lc * shade[f[2]];
                    const auto channel = [sh](std::uint8_t v) {
                        return std::uint8_t(std::clamp(v * sh, 0.0, 255.0));
                    };
                    colour = {channel(base.r), channel(base.g), channel(base.b)};
                }
                buf.depth[i] = float(zz);
                buf.rgb[i * 3 + 0] = colour.r;
                buf.rgb[i * 3 + 1] = colour.g;
                buf.rgb[i * 3 + 2] = colour.b;
            }
        }
    }
}

}  // namespace cpu_viewer::testing
