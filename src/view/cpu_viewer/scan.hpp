#pragma once
// The inside test shared by the renderer and the silhouette mask: per-face setup once,
// then the face's clipped pixel box walked row by row, pixel centre by pixel centre.

#if QV_SIMD
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "threads/pool.hpp"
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

/// A face with its pixel box.
struct BoxedFace {
    Face face;
    Box box;
};

/// Writes face `g` with its box to out[kept] and returns how many faces are kept
/// once it is: kept + 1 when its box holds a pixel of rows [y_lo, y_hi), else kept
/// (the next face overwrites it).
[[gnu::always_inline]] inline std::size_t keep_meeting(const Vec3f* v, const Face& g, int w, int h,
                                                       int y_lo, int y_hi, BoxedFace* out,
                                                       std::size_t kept) {
    const Box box = box_of(v[g[0]], v[g[1]], v[g[2]], w, h);
    out[kept] = {g, box};
    return kept + box.meets(y_lo, y_hi);
}

#if QV_SIMD
/// The box test of four faces at a time, in SSE2 lanes.
namespace lanes {

/// ⌈x⌉ and ⌊x⌋ of values well inside the int range, as floats.
[[gnu::always_inline]] inline __m128 ceil4(__m128 x) {
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    return _mm_add_ps(t, _mm_and_ps(_mm_cmpgt_ps(x, t), _mm_set1_ps(1.0f)));
}
[[gnu::always_inline]] inline __m128 floor4(__m128 x) {
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(x));
    return _mm_sub_ps(t, _mm_and_ps(_mm_cmplt_ps(x, t), _mm_set1_ps(1.0f)));
}

/// The boxes of four faces along one axis: the narrowed box [lo, hi] clipped to
/// [0, size − 1], `on` set in the lanes whose face is on the image (not in those
/// with NaN limits), and `wide` marking, one bit a lane, the lanes whose reach is
/// half a pixel or more, left to the one-face path.
struct AxisBoxes {
    __m128 lo, hi, on;
    int wide;
};

/// The boxes along one axis of the faces whose corners' coordinates on that axis
/// are a, b and c, on an image `size` pixels long: box_of's arithmetic in lanes.
[[gnu::always_inline]] inline AxisBoxes axis_boxes(__m128 a, __m128 b, __m128 c, __m128 size) {
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 mn = _mm_min_ps(a, _mm_min_ps(b, c));
    const __m128 mx = _mm_max_ps(a, _mm_max_ps(b, c));
    // NaN in the range gives the clamp's own limit (SSE min/max return the second
    // operand when either is NaN).
    const __m128 r = _mm_min_ps(
        _mm_add_ps(_mm_mul_ps(_mm_set1_ps(REACH), _mm_sub_ps(mx, mn)), _mm_set1_ps(SLACK)),
        _mm_add_ps(size, _mm_set1_ps(4.0f)));
    const __m128 minus_two = _mm_set1_ps(-2.0f), two = _mm_set1_ps(2.0f);
    const __m128 l = _mm_min_ps(_mm_max_ps(mn, minus_two), _mm_add_ps(size, two));
    const __m128 u = _mm_max_ps(_mm_min_ps(mx, _mm_add_ps(size, two)), minus_two);
    AxisBoxes boxes;
    boxes.lo = _mm_max_ps(ceil4(_mm_sub_ps(_mm_sub_ps(l, half), r)), _mm_setzero_ps());
    boxes.hi =
        _mm_min_ps(floor4(_mm_add_ps(_mm_sub_ps(u, half), r)), _mm_sub_ps(size, _mm_set1_ps(1.0f)));
    boxes.wide = _mm_movemask_ps(_mm_cmpge_ps(r, half));
    boxes.on = _mm_and_ps(_mm_cmpgt_ps(mx, _mm_set1_ps(-1.0f)), _mm_cmplt_ps(mn, size));
    return boxes;
}

/// Corner k of the four faces f[0, 4): (x, y) pairs loaded whole, then transposed.
[[gnu::always_inline]] inline void corner(const Vec3f* v, const Face* f, int k, __m128& x,
                                          __m128& y) {
    const auto xy = [&](int j) {
        return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(v[f[j][k]].data()));
    };
    const __m128 lo = _mm_unpacklo_ps(xy(0), xy(1));  // x0 x1 y0 y1
    const __m128 hi = _mm_unpacklo_ps(xy(2), xy(3));  // x2 x3 y2 y3
    x = _mm_movelh_ps(lo, hi);
    y = _mm_movehl_ps(hi, lo);
}

/// keep_meeting for the four faces f[0, 4), in order.
[[gnu::always_inline]] inline std::size_t keep_four_meeting(const Vec3f* v, const Face* f, int w,
                                                            int h, int y_lo, int y_hi,
                                                            BoxedFace* out, std::size_t kept) {
    __m128 ax, ay, bx, by, cx, cy;
    corner(v, f, 0, ax, ay);
    corner(v, f, 1, bx, by);
    corner(v, f, 2, cx, cy);
    const AxisBoxes x = axis_boxes(ax, bx, cx, _mm_set1_ps(float(w)));
    const AxisBoxes y = axis_boxes(ay, by, cy, _mm_set1_ps(float(h)));
    const __m128 band_lo = _mm_set1_ps(float(y_lo)), band_hi = _mm_set1_ps(float(y_hi - 1));
    const __m128 meets =
        _mm_and_ps(_mm_and_ps(x.on, y.on),
                   _mm_and_ps(_mm_cmple_ps(x.lo, x.hi),
                              _mm_cmple_ps(_mm_max_ps(y.lo, band_lo), _mm_min_ps(y.hi, band_hi))));
    const int keep = _mm_movemask_ps(meets);
    const int wide = x.wide | y.wide;
    if (keep == 0 && wide == 0) return kept;
    alignas(16) std::int32_t bx0[4], bx1[4], by0[4], by1[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(bx0), _mm_cvttps_epi32(x.lo));
    _mm_store_si128(reinterpret_cast<__m128i*>(bx1), _mm_cvttps_epi32(x.hi));
    _mm_store_si128(reinterpret_cast<__m128i*>(by0), _mm_cvttps_epi32(y.lo));
    _mm_store_si128(reinterpret_cast<__m128i*>(by1), _mm_cvttps_epi32(y.hi));
    for (int k = 0; k < 4; ++k) {
        if (wide >> k & 1) [[unlikely]] {
            kept = keep_meeting(v, f[k], w, h, y_lo, y_hi, out, kept);
            continue;
        }
        out[kept] = {f[k], {bx0[k], bx1[k], by0[k], by1[k]}};
        kept += keep >> k & 1;
    }
    return kept;
}

}  // namespace lanes
#endif

/// Writes to `out`, in order, each face of faces[0, n) whose box (as `box_of` gives it)
/// holds a pixel of rows [y_lo, y_hi), and returns how many it wrote. `out` must hold
/// n + 3 entries: writes run up to three places past the last face kept.
///
/// Four faces at a time in SSE2 lanes: most faces of a detailed mesh are smaller than a
/// pixel, and this box test is all that is ever done with them. The clamps come before
/// the conversions, so NaN and infinite corners never reach one. Without SSE2 every face
/// takes the one-face path, which gives the same boxes.
inline std::size_t boxes_meeting(const Vec3f* v, const Face* faces, std::size_t n, int w, int h,
                                 int y_lo, int y_hi, BoxedFace* out) {
    std::size_t kept = 0;
    std::size_t i = 0;
#if QV_SIMD
    for (; i + 4 <= n; i += 4)
        kept = lanes::keep_four_meeting(v, faces + i, w, h, y_lo, y_hi, out, kept);
#endif
    for (; i < n; ++i) kept = keep_meeting(v, faces[i], w, h, y_lo, y_hi, out, kept);
    return kept;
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

/// Whether weights pass the inside test; bitwise, so that it can decide what is kept
/// without deciding what runs next.
inline int inside(double wa, double wb, double wc) {
    return int(wa >= TOLERANCE) & int(wb >= TOLERANCE) & int(wc >= TOLERANCE);
}

/// Calls fn(x, y, wa, wb, wc) for every pixel centre of rows [y_lo, y_hi) of `box`, in
/// row-major order, with its weights.
template <class Fn>
[[gnu::always_inline]] inline void for_each_candidate(const Box& box, const Weights& wt, int y_lo,
                                                      int y_hi, Fn&& fn) {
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
            fn(x, y, wa, wb, 1.0 - wa - wb);
        }
    }
}

/// Calls fn(x, y, wa, wb, wc) for every pixel centre of rows [y_lo, y_hi) of `box` that
/// lies inside the face, in row-major order.
template <class Fn>
inline void for_each_inside(const Box& box, const Weights& wt, int y_lo, int y_hi, Fn&& fn) {
    for_each_candidate(box, wt, y_lo, y_hi, [&](int x, int y, double wa, double wb, double wc) {
        if (inside(wa, wb, wc)) fn(x, y, wa, wb, wc);
    });
}

/// Most threads that `threads` = 0 asks for: beyond this a 700-pixel image gains little,
/// and every extra thread is one more that a busy machine can hold back at the barrier.
inline constexpr int MAX_AUTO_THREADS = 8;

/// Number of row bands for `threads` (0: the CPUs the process may run on, at most
/// MAX_AUTO_THREADS) on an image `h` rows high.
inline int band_count(int threads, int h) {
    if (threads <= 0) threads = std::min(threads::usable_cpus(), MAX_AUTO_THREADS);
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

/// Runs band(y_lo, y_hi) over `bands` row bands that split [0, h), on the process's
/// threads; a single band runs on the calling thread alone, which is the plain
/// single-thread path.
template <class Band>
inline void in_bands(int bands, int h, Band&& band) {
    if (bands <= 1) {
        band(0, h);
        return;
    }
    threads::shared_pool().run(
        bands, [&](int i) { band(band_start(i, bands, h), band_start(i + 1, bands, h)); });
}

}  // namespace cpu_viewer::scan
