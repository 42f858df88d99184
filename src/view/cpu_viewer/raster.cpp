#include "view/cpu_viewer/raster.hpp"

#if QV_SIMD
#include <emmintrin.h>
#endif

#include <atomic>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

#include "threads/pool.hpp"
#include "view/cpu_viewer/scan.hpp"

namespace cpu_viewer {

namespace {

constexpr Rgb BASE{189, 176, 153};
constexpr double EDGE_BAND = 0.85;  // pixels inside an edge drawn as wire

// A shade that is not a number gives 0, since clamp would pass it on to the conversion.
std::uint8_t channel(double base, double sh) {
    const double v = base * sh;
    return v > 0.0 ? std::uint8_t(std::min(v, 255.0)) : 0;
}

// The texture as the inner loop reads it, taken out of the image once per part.
struct Texels {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Offset of the nearest texel with repeating coordinates; v = 0 is the picture's bottom
// row. −1 for coordinates that are not finite.
inline std::ptrdiff_t texel(const Texels& tex, double u, double v) {
#if QV_SIMD
    const __m128d uv = _mm_set_pd(v, u);
    const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), uv);
    if (_mm_movemask_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(1e9))) == 3) [[likely]] {
        // Both at once, with the same operations as below: (u − ⌊u⌋) × width and
        // (1 − (v − ⌊v⌋)) × height, neither below 0, so their floor is their truncation;
        // the clamp to the last column and row comes first, which changes no whole part.
        const __m128d t = _mm_cvtepi32_pd(_mm_cvttpd_epi32(uv));
        const __m128d fraction =
            _mm_sub_pd(uv, _mm_sub_pd(t, _mm_and_pd(_mm_cmplt_pd(uv, t), _mm_set1_pd(1.0))));
        const __m128d span =
            _mm_add_pd(_mm_set_pd(1.0, 0.0), _mm_mul_pd(fraction, _mm_set_pd(-1.0, 1.0)));
        const __m128d scaled = _mm_min_pd(_mm_mul_pd(span, _mm_set_pd(tex.height, tex.width)),
                                          _mm_set_pd(tex.height - 1, tex.width - 1));
        const __m128i cell = _mm_cvttpd_epi32(scaled);
        const int col = _mm_cvtsi128_si32(cell);
        const int row = _mm_cvtsi128_si32(_mm_shuffle_epi32(cell, 1));
        return (std::ptrdiff_t(row) * tex.width + col) * 4;
    }
#endif
    if (!std::isfinite(u) || !std::isfinite(v)) return -1;
    const double fu = u - scan::floor_of(u);
    const double fv = v - scan::floor_of(v);
    const int col = int(std::min(double(tex.width - 1), scan::floor_of(fu * tex.width)));
    const int row = int(std::min(double(tex.height - 1), scan::floor_of((1.0 - fv) * tex.height)));
    return (std::ptrdiff_t(row) * tex.width + col) * 4;
}

// Fetches the cache line of `p` ahead of its use.
inline void prefetch(const void* p) {
    __builtin_prefetch(p, 0, 3);
}

struct Context {
    Buffers& buf;
    const MeshPart& part;
    std::span<const Vec3f> projected;
    std::span<const float> shade;
    Rgb ink;
    Rgb bg;
};

// A part's faces are drawn in batches, each in three passes: the pixel boxes of the
// faces, then the pixel centres inside each face (fragments), then the depth test and
// colour of each fragment. Every pass walks the order of the plain face-by-face,
// centre-by-centre loop, so the image is the same; split apart, the unpredictable
// branches of one pass no longer stall the loads of the next. The batch and fragment
// stores have a fixed size, whatever the mesh or the faces' sizes.
constexpr int BATCH_FACES = 256;
constexpr int BATCH_FRAGMENTS = 1024;
// Row bands per thread on the threaded path.
constexpr int BANDS_PER_THREAD = 4;

// One pixel centre inside a face: its pixel, its face's slot and its weights.
struct Fragment {
    std::int32_t pixel;
    std::int32_t slot;
    double la, lb, lc;
};

template <Mode M, bool TEXTURED>
class BandRaster {
  public:
    BandRaster(const Context& c, int y_lo, int y_hi) : c_(c), y_lo_(y_lo), y_hi_(y_hi) {
        if constexpr (TEXTURED) {
            uv_ = c.part.uvs->data();
            tex_ = {c.part.texture->pixels.data(), c.part.texture->width, c.part.texture->height};
        }
    }

    // A run of faces, in order, after those added before.
    void add(std::span<const Face> faces) {
        for (std::size_t i = 0; i < faces.size(); i += BATCH_FACES) {
            const std::size_t n = std::min<std::size_t>(BATCH_FACES, faces.size() - i);
            boxed_n_ = int(scan::boxes_meeting(c_.projected.data(), faces.data() + i, n, c_.buf.w,
                                               c_.buf.h, y_lo_, y_hi_, boxed_));
            flush_faces();
        }
    }

  private:
    void flush_faces() {
        const Vec3f* v = c_.projected.data();
        for (int s = 0; s < boxed_n_; ++s) {
            const Face& f = boxed_[s].face;
            const scan::Weights wt(v[f[0]], v[f[1]], v[f[2]]);
            if (wt.degenerate()) continue;
            find_fragments(boxed_[s].box, wt, s);
        }
        flush_fragments();
        boxed_n_ = 0;
    }

    // The centres of rows [y_lo, y_hi) of the box inside the face, in row-major order.
    [[gnu::always_inline]] void find_fragments(const scan::Box& box, const scan::Weights& wt,
                                               int slot) {
        const int w = c_.buf.w;
        int n = frags_n_;
        scan::for_each_candidate(box, wt, y_lo_, y_hi_,
                                 [&](int x, int y, double wa, double wb, double wc) {
                                     // Written always, kept when inside.
                                     frags_[n] = {std::int32_t(y * w + x), slot, wa, wb, wc};
                                     n += scan::inside(wa, wb, wc);
                                     if (n == BATCH_FRAGMENTS) {
                                         frags_n_ = n;
                                         flush_fragments();
                                         n = 0;
                                     }
                                 });
        frags_n_ = n;
    }

    // The corner values are read again here, per fragment: far fewer fragments are
    // drawn than faces are boxed.
    [[gnu::noinline]] void flush_fragments() {
        float* depth = c_.buf.depth.data();
        std::uint8_t* rgb = c_.buf.rgb.data();
        const Vec3f* v = c_.projected.data();
        const float* shade = c_.shade.data();
        const Rgb ink = c_.ink;
        // Every fragment's pixel (and texel) first, fetched ahead: the faces come in the
        // mesh's order, not the image's, and most of these reads would miss the cache.
        for (int k = 0; k < frags_n_; ++k) {
            prefetch(depth + frags_[k].pixel);
            prefetch(rgb + frags_[k].pixel * 3);
        }
        if constexpr (TEXTURED) {
            for (int k = 0; k < frags_n_; ++k) {
                const Fragment& fr = frags_[k];
                const Face f = boxed_[fr.slot].face;
                const Vec2f ua = uv_[f[0]], ub = uv_[f[1]], uc = uv_[f[2]];
                const double u = fr.la * ua[0] + fr.lb * ub[0] + fr.lc * uc[0];
                const double vv = fr.la * ua[1] + fr.lb * ub[1] + fr.lc * uc[1];
                texels_[k] = texel(tex_, u, vv);
                prefetch(tex_.pixels + std::max(texels_[k], std::ptrdiff_t(0)));
            }
        }
        for (int k = 0; k < frags_n_; ++k) {
            const Fragment& fr = frags_[k];
            const Face f = boxed_[fr.slot].face;
            const std::size_t i = std::size_t(fr.pixel);
            const double la = fr.la, lb = fr.lb, lc = fr.lc;
            const double zz = la * v[f[0]][2] + lb * v[f[1]][2] + lc * v[f[2]][2];
            if (!(zz >= depth[i])) continue;
            Rgb colour = ink;
            if constexpr (M == Mode::Wireframe) {
                const Vec3f a = v[f[0]], b = v[f[1]], cc = v[f[2]];
                const auto length = [](const Vec3f& p, const Vec3f& q) {
                    const float dx = p[0] - q[0];
                    const float dy = p[1] - q[1];
                    return double(std::max(std::sqrt(dx * dx + dy * dy), 1e-8f));
                };
                const double area = std::abs(scan::Weights(a, b, cc).den);
                const double nearest =
                    std::min({la * area / length(b, cc), lb * area / length(a, cc),
                              lc * area / length(a, b)});
                colour = nearest <= EDGE_BAND ? ink : c_.bg;
            } else if constexpr (M != Mode::Silhouette) {
                Rgb base = BASE;
                if constexpr (TEXTURED) {
                    if (texels_[k] < 0) continue;
                    const std::uint8_t* t = tex_.pixels + texels_[k];
                    if (t[3] < 128) continue;  // see-through: neither colours nor hides
                    base = {t[0], t[1], t[2]};
                }
                const double sh = la * shade[f[0]] + lb * shade[f[1]] + lc * shade[f[2]];
                colour = {channel(base.r, sh), channel(base.g, sh), channel(base.b, sh)};
            }
            depth[i] = float(zz);
            rgb[i * 3 + 0] = colour.r;
            rgb[i * 3 + 1] = colour.g;
            rgb[i * 3 + 2] = colour.b;
        }
        frags_n_ = 0;
    }

    const Context& c_;
    const int y_lo_, y_hi_;
    const Vec2f* uv_ = nullptr;
    Texels tex_;
    int boxed_n_ = 0;
    int frags_n_ = 0;
    scan::BoxedFace boxed_[BATCH_FACES + 3];
    Fragment frags_[BATCH_FRAGMENTS];
    std::ptrdiff_t texels_[TEXTURED ? BATCH_FRAGMENTS : 1];
};

// Every face of a part, in order.
struct AllFaces {
    const std::vector<Face>& faces;
    template <class Raster>
    void feed(Raster& raster) const {
        raster.add(std::span<const Face>(faces));
    }
};

// The faces of one part whose boxes meet one band, in order: the lists that each
// binning chunk made for that part and band, chunk after chunk.
struct BinnedFaces {
    const std::vector<std::vector<Face>>& bins;  // [(chunk · parts + part) · bands + band]
    int chunks, parts, part, bands, band;
    template <class Raster>
    void feed(Raster& raster) const {
        for (int t = 0; t < chunks; ++t)
            raster.add(std::span<const Face>(bins[(std::size_t(t) * parts + part) * bands + band]));
    }
};

template <Mode M, bool TEXTURED, class Faces>
void rasterise_band(const Context& c, int y_lo, int y_hi, const Faces& faces) {
    // About 60 KiB: on the heap, not on a thread's stack.
    const auto raster = std::make_unique<BandRaster<M, TEXTURED>>(c, y_lo, y_hi);
    faces.feed(*raster);
}

// One part's rows [y_lo, y_hi), with the loop specialised for the mode and texturing.
template <class Faces>
void rasterise_part_band(const Context& c, Mode mode, int y_lo, int y_hi, const Faces& faces) {
    switch (mode) {
        case Mode::Silhouette:
            return rasterise_band<Mode::Silhouette, false>(c, y_lo, y_hi, faces);
        case Mode::Wireframe:
            return rasterise_band<Mode::Wireframe, false>(c, y_lo, y_hi, faces);
        case Mode::Textured:
            if (c.part.texture && c.part.uvs && !c.part.texture->empty()) {
                return rasterise_band<Mode::Textured, true>(c, y_lo, y_hi, faces);
            }
            return rasterise_band<Mode::Textured, false>(c, y_lo, y_hi, faces);
        case Mode::Shaded:
            return rasterise_band<Mode::Shaded, false>(c, y_lo, y_hi, faces);
    }
}

// Lists, for chunk t of each part's faces, the faces whose boxes meet each band;
// `band_of_row` gives the band of each image row.
void bin_chunk(std::vector<std::vector<Face>>& bins, std::span<const PartInput> parts, int t,
               int chunks, int bands, const std::vector<int>& band_of_row, int w, int h) {
    scan::BoxedFace boxed[BATCH_FACES + 3];
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const std::vector<Face>& faces = parts[p].part.faces;
        const std::size_t begin = scan::chunk_start(t, chunks, faces.size());
        const std::size_t end = scan::chunk_start(t + 1, chunks, faces.size());
        auto* lists = &bins[(std::size_t(t) * parts.size() + p) * bands];
        for (std::size_t i = begin; i < end; i += BATCH_FACES) {
            const std::size_t n = std::min<std::size_t>(BATCH_FACES, end - i);
            const std::size_t kept =
                scan::boxes_meeting(parts[p].projected.data(), &faces[i], n, w, h, 0, h, boxed);
            for (std::size_t k = 0; k < kept; ++k) {
                const int last = band_of_row[boxed[k].box.y1];
                for (int b = band_of_row[boxed[k].box.y0]; b <= last; ++b)
                    lists[b].push_back(boxed[k].face);
            }
        }
    }
}

}  // namespace

Mode mode_from_text(std::string_view text) {
    if (text == "Silhouette") return Mode::Silhouette;
    if (text == "Wireframe") return Mode::Wireframe;
    if (text == "Textured model") return Mode::Textured;
    return Mode::Shaded;
}

Buffers::Buffers(int width, int height, Rgb fill)
    : w(width),
      h(height),
      rgb(std::size_t(width) * height * 3),
      depth(std::size_t(width) * height, -std::numeric_limits<float>::infinity()) {
    if (rgb.empty()) return;
    rgb[0] = fill.r;
    rgb[1] = fill.g;
    rgb[2] = fill.b;
    // Doubling copies of the first pixel: a few large copies instead of a byte loop.
    for (std::size_t done = 3; done < rgb.size(); done *= 2) {
        std::memcpy(rgb.data() + done, rgb.data(), std::min(done, rgb.size() - done));
    }
}

void draw_line(Buffers& buffers, float x0, float y0, float x1, float y1, Rgb colour) {
    // Liang–Barsky clip to the image rectangle, then one step per pixel along the
    // longer axis.
    double t0 = 0.0, t1 = 1.0;
    const double dx = double(x1) - x0;
    const double dy = double(y1) - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - 0.0, buffers.w - double(x0), y0 - 0.0, buffers.h - double(y0)};
    for (int k = 0; k < 4; ++k) {
        if (!std::isfinite(p[k]) || !std::isfinite(q[k])) return;
        if (p[k] == 0.0) {
            if (q[k] < 0.0) return;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) return;
    }
    const double sx = x0 + t0 * dx, sy = y0 + t0 * dy;
    const double ex = x0 + t1 * dx, ey = y0 + t1 * dy;
    const int steps = int(std::ceil(std::max(std::abs(ex - sx), std::abs(ey - sy))));
    for (int s = 0; s <= steps; ++s) {
        const double t = steps == 0 ? 0.0 : double(s) / steps;
        const int px = int(std::floor(sx + t * (ex - sx)));
        const int py = int(std::floor(sy + t * (ey - sy)));
        if (px < 0 || py < 0 || px >= buffers.w || py >= buffers.h) continue;
        const std::size_t i = (std::size_t(py) * buffers.w + px) * 3;
        buffers.rgb[i + 0] = colour.r;
        buffers.rgb[i + 1] = colour.g;
        buffers.rgb[i + 2] = colour.b;
    }
}

namespace {

void check_size(const Buffers& buffers) {
    // Fragments name their pixel in 32 bits.
    if (std::size_t(buffers.w) * std::size_t(buffers.h) >
        std::size_t(std::numeric_limits<std::int32_t>::max())) {
        throw std::length_error("Image too large to draw");
    }
}

// The parts on `workers` threads of the process's pool; one worker is the plain
// single-thread path.
void draw(Buffers& buffers, std::span<const PartInput> parts, Mode mode, Rgb ink, Rgb bg,
          int workers) {
    if (workers == 1) {
        for (const PartInput& p : parts) {
            const Context c{buffers, p.part, p.projected, p.shade, ink, bg};
            rasterise_part_band(c, mode, 0, buffers.h, AllFaces{p.part.faces});
        }
        return;
    }
    // The threads first take chunks of every part's faces, one at a time, and sort each
    // into the row bands its faces' boxes meet. Once every chunk is sorted, they take
    // bands one at a time until none is left, and draw each band walking the parts in
    // order, each part's chunks in order and each chunk's faces in order: every pixel
    // sees the same faces in the same order as on one thread, and only the thread that
    // draws a band writes to its rows. A model covers some rows far more densely than
    // others, so there are several bands per thread. A thread the system starts late
    // finds the work taken and holds no one back. A chunk that fails (its bins run out of
    // memory) ends the wait of the others, and the pool hands its exception on.
    const int bands = std::min(buffers.h, workers * BANDS_PER_THREAD);
    const int np = int(parts.size());
    std::vector<std::vector<Face>> bins(std::size_t(workers) * np * bands);
    std::vector<int> band_of_row(buffers.h);
    for (int b = 0; b < bands; ++b) {
        std::fill(band_of_row.begin() + scan::band_start(b, bands, buffers.h),
                  band_of_row.begin() + scan::band_start(b + 1, bands, buffers.h), b);
    }
    std::atomic<int> next_chunk{0}, sorted{0}, next_band{0};
    std::atomic<bool> failed{false};
    threads::shared_pool().run(workers, [&](int) {
        for (int t = next_chunk++; t < workers; t = next_chunk++) {
            try {
                bin_chunk(bins, parts, t, workers, bands, band_of_row, buffers.w, buffers.h);
            } catch (...) {
                failed = true;
                throw;
            }
            sorted.fetch_add(1, std::memory_order_release);
        }
        while (sorted.load(std::memory_order_acquire) < workers) {
            if (failed) return;
            std::this_thread::yield();
        }
        for (int b = next_band++; b < bands; b = next_band++) {
            const int y_lo = scan::band_start(b, bands, buffers.h);
            const int y_hi = scan::band_start(b + 1, bands, buffers.h);
            for (int p = 0; p < np; ++p) {
                const PartInput& in = parts[p];
                const Context c{buffers, in.part, in.projected, in.shade, ink, bg};
                const BinnedFaces faces{bins, workers, np, p, bands, b};
                rasterise_part_band(c, mode, y_lo, y_hi, faces);
            }
        }
    });
}

}  // namespace

void rasterise(Buffers& buffers, std::span<const PartInput> parts, Mode mode, Rgb ink, Rgb bg,
               int threads) {
    check_size(buffers);
    draw(buffers, parts, mode, ink, bg, scan::band_count(threads, buffers.h));
}

void rasterise(Buffers& buffers, const MeshPart& part, std::span<const Vec3f> projected,
               std::span<const float> shade, Mode mode, Rgb ink, Rgb bg, int threads) {
    const PartInput one[] = {{part, projected, shade}};
    rasterise(buffers, one, mode, ink, bg, threads);
}

}  // namespace cpu_viewer
