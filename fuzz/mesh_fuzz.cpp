// The OBJ/MTL reader and the renderer, the way the render worker uses them: the
// model is loaded through the register and drawn in every display mode. Input:
// the OBJ text, a NUL byte, the MTL text. Beside them lie a texture (skin.png)
// and, since the code is GP, the opacity image of its material Hair2.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"
#include "fuzz_support.hpp"
#include "imaging/image.hpp"
#include "view/cpu_viewer/viewer.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* CODE = "GP";

void write_png(const fs::path& path, const imaging::Image& image) {
    const std::vector<std::uint8_t> png = imaging::encode_png(image, 1);
    fuzz::write_file(path, {reinterpret_cast<const char*>(png.data()), png.size()});
}

imaging::Image pattern(int w, int h, int channels) {
    imaging::Image image(w, h, channels);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = std::uint8_t(i * 37);
    return image;
}

// The register and the index of one model whose box is `lo`..`hi`.
void write_data(const fs::path& work, const cpu_viewer::Vec3& lo, const cpu_viewer::Vec3& hi) {
    nlohmann::json entry = {{"code", CODE},
                            {"id", "Fuzzed"},
                            {"obj", "ch12_model_work/meshes/GP/model.obj"},
                            {"sha256_obj", "0"},
                            {"withers_target_m", 1.0},
                            {"caution", ""}};
    fuzz::write_file(work / "model_register.json",
                     nlohmann::json{{"models", nlohmann::json::array({entry})}}.dump());
    nlohmann::json angles = nlohmann::json::array();
    for (int i = 0; i < 36; ++i) angles.push_back(5 * i);
    nlohmann::json record = {{"sha256_obj", "0"},
                             {"bounds_min_m", {lo[0], lo[1], lo[2]}},
                             {"bounds_max_m", {hi[0], hi[1], hi[2]}}};
    fuzz::write_file(work / "projection_index_full.json",
                     nlohmann::json{{"angles", angles}, {"models", {{CODE, record}}}}.dump());
}

bool finite(const cpu_viewer::Vec3& v) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [obj_text, mtl_text] = fuzz::split(fuzz::as_text(data, size));
    const fs::path base = fuzz::scratch() / "mesh_root";
    const fs::path work = base / "ch12_model_work";
    const fs::path folder = work / "meshes" / CODE;
    static const bool images = [&] {
        write_png(folder / "skin.png", pattern(5, 3, 3));
        write_png(folder / "Hair2_opacity.png", pattern(3, 2, 1));
        return true;
    }();
    (void)images;
    fuzz::write_file(folder / "model.obj", obj_text);
    fuzz::write_file(folder / "model.mtl", mtl_text);

    // The index's box is the mesh's own, as the data generator writes it; a box
    // that is not finite cannot be stored in JSON, so a unit box stands for it.
    // Within the data root, with a bound below the texture's width and a budget
    // that a few thousand split vertices exceed.
    std::vector<cpu_viewer::MeshPart> parts;
    std::vector<std::string> notes;
    try {
        parts = cpu_viewer::load_mesh(folder / "model.obj", CODE,
                                      cpu_viewer::MeshLimits{base, 1 << 16, 4}, &notes);
    } catch (const std::exception&) {
        return 0;
    }
    for (const std::string& note : notes)
        if (note.empty()) std::abort();
    for (const cpu_viewer::MeshPart& part : parts)
        if (part.texture && (part.texture->width > 4 || part.texture->height > 4)) std::abort();
    cpu_viewer::Vec3 lo{-1, -1, -1}, hi{1, 1, 1};
    const cpu_viewer::Bounds b = cpu_viewer::mesh_bounds(parts);
    if (finite(b.lo) && finite(b.hi)) lo = b.lo, hi = b.hi;
    write_data(work, lo, hi);
    // The ground grid has a line per metre, so a box kilometres wide spends the
    // run drawing lines; the grid is tried on boxes of everyday sizes only.
    double largest = 0.0;
    for (int i = 0; i < 3; ++i) largest = std::max(largest, hi[i] - lo[i]);
    const bool grid = largest <= 1000.0;

    try {
        const analysis_core::Core core(base);
        cpu_viewer::Viewer viewer(core, 1);
        // The parts just read are what the viewer's own load would give.
        viewer.code = CODE;
        viewer.parts = std::move(parts);
        int turn = 0;
        for (const char* mode : {"Silhouette", "Shaded model", "Textured model", "Wireframe"}) {
            viewer.az = 37.0 + 90.0 * turn;
            viewer.el = turn == 1 ? 80.0 : -15.0;
            viewer.zoom = turn == 2 ? 4.0 : 1.0;
            viewer.fixed = turn == 3;
            const cpu_viewer::Rendered r = viewer.render(
                CODE, mode, 1.0, turn % 2 == 1, {100 + 20 * (turn % 2), 100}, grid && turn == 3);
            if (r.image.pixels.size() != std::size_t(r.image.width) * r.image.height * 3)
                std::abort();
            ++turn;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
