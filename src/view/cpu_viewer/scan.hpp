#pragma once
// The inside test shared by the renderer and the silhouette mask: per-face setup once,
// then the face's clipped pixel box walked row by row, pixel centre by pixel centre.

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "view/cpu_viewer/mesh.hpp"

namespace cpu_viewer::scan {

/// Pixel centres up to this far outside an edge (in barycentric weight) count as inside.
inline constexpr double TOLERANCE = -1e-5;
/// Margin in pixels kept around the narrowed box of a face, far above any rounding.
inline constexpr float SLACK = 1.0f / 64;
/// How far outside the corners' range, per pixel of range, an inside point can lie.
inline constexpr float REACH = float(-2.0 * TOLERANCE);
/// Faces whose doubled screen area (square pixels) is at most this draw nothing.
inline constexpr float DEGENERATE = 1e-8f;

struct Box {
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // inclusive

    /// Whether the box holds a pixel of rows [y_lo, y_hi).
    bool meets(int y_lo, int y_hi) const {
        return x0 <= x1 && std::max(y0, y_lo) <= std::min(y1, y_hi - 1);
    }
};

// ⌊x⌋ and ⌈x⌉ of values well inside the int range, without a library call (baseline
// x86-64 has no rounding instruction) and without a branch.
inline int ifloor(double x) {
    const int i = int(x);
    return i - int(x < i);
}
inline int iceil(double x) {
    const int i = int(x);
    return i + int(x > i);
}
inline int ifloor(float x) {
    const int i = int(x);
    return i - int(x < float(i));
}
inline int iceil(float x) {
    const int i = int(x);
    return i + int(x > float(i));
}

/// ⌊x⌋ for any double.
inline double floor_of(double x) {
    if (!(std::abs(x) < 1e9)) return std::floor(x);  // huge, infinite or NaN
    return double(ifloor(x));
}

/// The face's pixel box clipped to the image; empty (x1 < x0 or y1 < y0) when the face
/// lies outside.
///
/// It is the box of ⌊min⌋ to ⌈max⌉ of the corners, narrowed to the pixel centres that can
/// pass the inside test: with every weight >= TOLERANCE (−ε), a point's x lies at most
/// 2ε × (max x − min x) outside the corners' x range, and likewise for y. The centres
/// left out would fail the test anyway, so the image is the same, and the many faces
/// smaller than a pixel cost nothing per candidate.
[[gnu::always_inline]] inline Box box_of(const Vec3f& a, const Vec3f& b, const Vec3f& c, int w,
                                         int h) {
    Box box;
    const float min_x = std::min(a[0], std::min(b[0], c[0]));
    const float max_x = std::max(a[0], std::max(b[0], c[0]));
    const float min_y = std::min(a[1], std::min(b[1], c[1]));
    const float max_y = std::max(a[1], std::max(b[1], c[1]));
    // Boxes that clip to nothing, and NaN limits. A NaN corner that leaves the limits
    // finite only makes the box miss its true extent; its weights fail every test.
    if (!(max_x > -1.0f && min_x < float(w) && max_y > -1.0f && min_y < float(h))) return box;
    // Clamped first, so infinite or far corners never overflow an int; the clamps lie
    // beyond the image, where they change no box. Single precision is enough: SLACK is
    // far above its rounding at any image size that fits in memory.
    const float reach_x = std::min(REACH * (max_x - min_x) + SLACK, float(w + 4));
    const float lx = std::max(min_x, -2.0f), ux = std::min(max_x, float(w + 2));
    box.x0 = std::max(0, iceil(lx - 0.5f - reach_x));
    box.x1 = std::min(w - 1, ifloor(ux - 0.5f + reach_x));
    // While the reach stays below half a pixel the narrowed box lies inside the ⌊⌋/⌈⌉
    // box; only faces tens of thousands of pixels across need the outer limits.
    if (reach_x >= 0.5f) {
        box.x0 = std::max(box.x0, ifloor(lx));
        box.x1 = std::min(box.x1, iceil(ux));
    }
    if (box.x1 < box.x0) return box;  // most faces below a pixel end here
    const float reach_y = std::min(REACH * (max_y - min_y) + SLACK, float(h + 4));
    const float ly = std::max(min_y, -2.0f), uy = std::min(max_y, float(h + 2));
    box.y0 = std::max(0, iceil(ly - 0.5f - reach_y));
    box.y1 = std::min(h - 1, ifloor(uy - 0.5f + reach_y));
    if (reach_y >= 0.5f) {
        box.y0 = std::max(box.y0, ifloor(ly));
        box.y1 = std::min(box.y1, iceil(uy));
    }
    return box;
}

/// Edge-function coefficients of one face: weight_A = (aA·(px − Cx) + bA·(py − Cy)) / den.
struct Weights {
    float den = 0.0f;  // twice the signed screen area, single precision
    double a_a = 0, b_a = 0, a_b = 0, b_b = 0;
    double cx = 0, cy = 0;
    double den_d = 0;

    Weights(const Vec3f& a, const Vec3f& b, const Vec3f& c)
        : den((b[1] - c[1]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[1] - c[1])),
          a_a(b[1] - c[1]),
          b_a(c[0] - b[0]),
          a_b(c[1] - a[1]),
          b_b(a[0] - c[0]),
          cx(c[0]),
          cy(c[1]),
          den_d(den) {}

    bool degenerate() const { return !(std::abs(den) > DEGENERATE); }
};

/// Calls fn(x, y, wa, wb, wc) for every pixel centre of rows [y_lo, y_hi) of `box` that
/// lies inside the face, in row-major order.
template <class Fn>
inline void for_each_inside(const Box& box, const Weights& wt, int y_lo, int y_hi, Fn&& fn) {
    const int y0 = std::max(box.y0, y_lo);
    const int y1 = std::min(box.y1, y_hi - 1);
    for (int y = y0; y <= y1; ++y) {
        const double dy = (y + 0.5) - wt.cy;
        const double row_a = wt.b_a * dy;
        const double row_b = wt.b_b * dy;
        for (int x = box.x0; x <= box.x1; ++x) {
            const double dx = (x + 0.5) - wt.cx;
            const double wa = (wt.a_a * dx + row_a) / wt.den_d;
            const double wb = (wt.a_b * dx + row_b) / wt.den_d;
            const double wc = 1.0 - wa - wb;
            if (wa >= TOLERANCE && wb >= TOLERANCE && wc >= TOLERANCE) fn(x, y, wa, wb, wc);
        }
    }
}

/// Most threads that `threads` = 0 asks for: beyond this a 700-pixel image gains little,
/// and every extra thread is one more that a busy machine can hold back at the barrier.
inline constexpr int MAX_AUTO_THREADS = 8;

/// Number of row bands for `threads` (0: the hardware threads, at most MAX_AUTO_THREADS)
/// on an image `h` rows high.
inline int band_count(int threads, int h) {
    if (threads <= 0) {
        threads = std::clamp(int(std::thread::hardware_concurrency()), 1, MAX_AUTO_THREADS);
    }
    return std::clamp(threads, 1, std::max(h, 1));
}

/// Start of chunk i of n that split [0, size) into near-equal runs.
inline std::size_t chunk_start(std::size_t i, std::size_t n, std::size_t size) {
    return size * i / n;
}

/// First row of band i of n that split [0, h) into near-equal runs.
inline int band_start(int i, int n, int h) {
    return int(chunk_start(i, n, h));
}

/// The band of n over h rows that holds row y.
inline int band_of(int y, int n, int h) {
    int i = int(long(y) * n / h);
    while (i + 1 < n && band_start(i + 1, n, h) <= y) ++i;
    while (i > 0 && band_start(i, n, h) > y) --i;
    return i;
}

/// Runs job(i) for i in [0, n) on n threads, one of them the calling thread.
template <class Job>
inline void in_parallel(int n, Job&& job) {
    std::vector<std::thread> workers;
    workers.reserve(std::max(n - 1, 0));
    for (int i = 1; i < n; ++i) workers.emplace_back([&job, i] { job(i); });
    if (n > 0) job(0);
    for (std::thread& t : workers) t.join();
}

/// Runs band(y_lo, y_hi) over `bands` row bands that split [0, h); a single band runs on
/// the calling thread alone, which is the plain single-thread path.
template <class Band>
inline void in_bands(int bands, int h, Band&& band) {
    if (bands <= 1) {
        band(0, h);
        return;
    }
    in_parallel(bands, [&](int i) { band(band_start(i, bands, h), band_start(i + 1, bands, h)); });
}

}  // namespace cpu_viewer::scan
