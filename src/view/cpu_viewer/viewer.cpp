/*
 * Loads one model's mesh parts and draws them into an RGB picture on the CPU. A render first makes
 * sure the requested model is loaded, then frames its bounds, fills the background and the
 * optional grid, computes per-vertex positions and shades, and rasterises the parts. The vertex
 * pass must be complete before rasterising starts, because the rasteriser reads the arrays that
 * pass fills. Those arrays are members sized to the loaded parts, so loading another model
 * discards them.
 */
#include "view/cpu_viewer/viewer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "threads/pool.hpp"
#include "view/cpu_viewer/camera.hpp"
#include "view/cpu_viewer/raster.hpp"
#include "view/cpu_viewer/scan.hpp"

namespace cpu_viewer {

namespace {

constexpr Rgb GRID{100, 110, 120};

struct Palette {
    Rgb bg;
    Rgb ink;
};

Palette palette(bool dark) {
    return dark ? Palette{{19, 26, 33}, {227, 235, 245}} : Palette{{240, 242, 245}, {26, 38, 51}};
}

// 1 m lines in the plane z = 0 of the scaled model frame, centred on its origin.
void draw_grid(Buffers& buf, const View& view, const Vec3& lo, const Vec3& hi, double scale) {
    double largest = 0.0;
    for (int i = 0; i < 3; ++i) largest = std::max(largest, (hi[i] - lo[i]) * scale);
    // The cap of 1e6 keeps the conversion to int in range. A largest side of 4.2 m gives extent 5,
    // so lines run from -5 to 5, 11 each way; small models still get 3.
    const int extent = int(std::max(3.0, std::ceil(std::min(largest, 1e6))));
    const float e = float(extent / scale);
    for (int i = -extent; i <= extent; ++i) {
        // Dividing by the scale turns scaled metres back into model units: at scale 2 the 1 m line
        // lies at 0.5.
        const float s = float(i / scale);
        const Vec3f ends[4] = {{s, -e, 0.0f}, {s, e, 0.0f}, {-e, s, 0.0f}, {e, s, 0.0f}};
        const std::vector<Vec3f> p = project(view, ends);
        draw_line(buf, p[0][0], p[0][1], p[1][0], p[1][1], GRID);
        draw_line(buf, p[2][0], p[2][1], p[3][0], p[3][1], GRID);
    }
}

// Light from the viewer's side, above and left of the view axis; turns with the camera.
Vec3f light_of(const Camera& cam) {
    Vec3f l{};
    for (int i = 0; i < 3; ++i) l[i] = 0.8f * cam.d[i] + 0.5f * cam.up[i] - 0.3f * cam.right[i];
    const float length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    for (float& c : l) c /= length;
    return l;
}

// clip(0.3 + 0.7 × |n · light|, 0, 1) for the normals of [begin, end).
void shade_into(const MeshPart& part, const Vec3f& light, std::size_t begin, std::size_t end,
                std::vector<float>& shade) {
    for (std::size_t i = begin; i < end; ++i) {
        const Vec3f& n = part.normals[i];
        const float dot = n[0] * light[0] + n[1] * light[1] + n[2] * light[2];
        // The absolute value lights both sides of a surface alike: a dot of -0.5 gives 0.65, as
        // 0.5 does.
        shade[i] = std::clamp(0.3f + 0.7f * std::abs(dot), 0.0f, 1.0f);
    }
}

}  // namespace

// Fewer pixels than this are drawn on one thread when the thread count is automatic.
constexpr long SMALL_PICTURE = 1L << 16;

// The int maximum stands in for the image height, so no row count limits the workers here.
Viewer::Viewer(const analysis_core::Core& core, int threads)
    : core_(core),
      threads_(threads),
      workers_(scan::band_count(threads, std::numeric_limits<int>::max())) {}

void Viewer::load(const std::string& new_code) {
    if (code && *code == new_code) return;
    const analysis_core::ModelEntry& entry = core_.by_code(new_code);
    std::vector<std::string> left_out;
    // Read into a local first, so a throw here or on an empty result leaves the members untouched.
    std::vector<MeshPart> loaded =
        load_mesh(core_.mesh_file(entry), new_code, MeshLimits{core_.base()}, &left_out);
    if (loaded.empty()) throw MeshError("No renderable mesh");
    code = new_code;
    parts = std::move(loaded);
    note.reset();
    // A few lines say enough, and keep the reply small.
    constexpr std::size_t SHOWN = 3;
    for (std::size_t i = 0; i < std::min(left_out.size(), SHOWN); ++i)
        note = note ? *note + "; " + left_out[i] : left_out[i];
    // More than three entries means the loop has set the note; five give "a; b; c; and 2 more".
    if (left_out.size() > SHOWN)
        *note += "; and " + std::to_string(left_out.size() - SHOWN) + " more";
    projected_.clear();
    shades_.clear();
}

Rendered Viewer::render(const std::string& model, const std::string& mode_text, double scale,
                        bool dark, std::pair<int, int> size, bool grid) {
    load(model);
    const nlohmann::json& models = core_.index().at("models");
    const auto record = models.find(model);
    if (record == models.end()) throw analysis_core::KeyError(model);
    const Vec3 lo = analysis_core::corner(*record, "bounds_min_m");
    const Vec3 hi = analysis_core::corner(*record, "bounds_max_m");
    const View view = make_view(lo, hi, scale, size.first, size.second, az, el, zoom, fixed);
    const Palette colours = palette(dark);
    const Mode mode = mode_from_text(mode_text);

    Buffers buf(view.w, view.h, colours.bg);
    if (grid) draw_grid(buf, view, lo, hi, scale);
    const Vec3f light = light_of(view.cam);
    projected_.resize(parts.size());
    shades_.resize(parts.size());
    std::vector<PartInput> inputs;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        projected_[p].resize(parts[p].vertices.size());
        shades_[p].resize(parts[p].normals.size());
        // The spans point into the vectors just resized, so neither may be resized again before
        // rasterising ends.
        inputs.push_back({parts[p], projected_[p], shades_[p]});
    }
    // Only an automatic thread count qualifies: 255 × 256 pixels is small, 256 × 256 is not.
    const bool small = threads_ <= 0 && long(view.w) * view.h < SMALL_PICTURE;
    // Each vertex is projected and shaded on its own, so threads may share the work.
    const int chunks = small ? 1 : workers_;
    threads::shared_pool().run(chunks, [&](int t) {
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const std::size_t n = parts[p].vertices.size();
            // Neighbouring chunks share their boundary, so writes never overlap: 10 vertices in 4
            // chunks start at 0, 2, 5 and 7.
            const std::size_t begin = scan::chunk_start(t, chunks, n);
            const std::size_t end = scan::chunk_start(t + 1, chunks, n);
            project(view, std::span(parts[p].vertices).subspan(begin, end - begin),
                    std::span(projected_[p]).subspan(begin, end - begin));
            // Shades are sized by the normals, so the end is capped there; a part without normals
            // shades nothing.
            shade_into(parts[p], light, begin, std::min(end, shades_[p].size()), shades_[p]);
        }
    });
    rasterise(buf, inputs, mode, colours.ink, colours.bg, small ? 1 : workers_);

    Rendered out;
    out.image.width = view.w;
    out.image.height = view.h;
    out.image.channels = 3;
    out.image.pixels = std::move(buf.rgb);
    out.mpp = view.mpp;
    out.note = note;
    return out;
}

void Viewer::close() {
    parts.clear();
    note.reset();
    projected_.clear();
    shades_.clear();
}

}  // namespace cpu_viewer
