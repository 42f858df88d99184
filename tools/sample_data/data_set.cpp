/*
 * Generates the sample data set on disk and returns a short summary of each animal. A first
 * parallel pass builds every animal, writes its mesh folder and loads the written file back; a
 * second pass projects silhouettes from those loaded parts, one job per animal and angle. The
 * passes share a vector of Model whose size is fixed beforehand, so each job fills its own slot.
 * The JSON files and the summary need results from both passes and therefore come last.
 */
#include "data_set.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include "animals.hpp"
#include "icon.hpp"
#include "imaging/image.hpp"
#include "obj_writer.hpp"
#include "projection.hpp"
#include "threads/pool.hpp"
#include "view/cpu_viewer/mesh.hpp"

namespace sample_data {

namespace fs = std::filesystem;
using ordered_json = nlohmann::ordered_json;

namespace {

// The angles run 0, 5, ... 175, half a turn. In a parallel projection the opposite view is only
// the mirror image, with the same area.
constexpr int ANGLE_STEP = 5;
constexpr int ANGLE_COUNT = 36;

// Stable text for the JSON files: six decimals, no negative zero.
double rounded(double x) {
    // Rounding -0.0000001 gives -0.0, which compares equal to 0.0 and is replaced by it, so the
    // text never shows a minus sign on zero.
    double r = std::round(x * 1e6) / 1e6;
    return r == 0.0 ? 0.0 : r;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    imaging::write_file_atomic(path,
                               {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

void write_png(const fs::path& path, const imaging::Image& image) {
    std::vector<std::uint8_t> png = imaging::encode_png(image, 6);
    imaging::write_file_atomic(path, png);
}

// Filled in stages: write_mesh sets the animal, path and hash, then generate adds the parts and
// bounds, and the second pass the projections.
struct Model {
    Animal animal;
    std::string obj;  ///< relative to the data root
    std::string sha256;
    std::vector<cpu_viewer::MeshPart> parts;
    cpu_viewer::Bounds bounds;
    std::vector<Projection> projections;
};

// Builds one animal and writes its mesh folder: OBJ, MTL, textures, alpha maps.
void write_mesh(const fs::path& base, Model& model, const std::string& code) {
    model.animal = build_animal(code);
    Animal& a = model.animal;
    // Positions are rounded before the text is made, so the file and its hash both come from the
    // rounded mesh.
    round_positions(a.mesh);
    model.obj = mesh_path(a.code, a.file);
    const fs::path obj = base / model.obj;
    fs::create_directories(obj.parent_path());
    // The OBJ text receives a bare name such as horse.mtl, because both files lie in the same
    // folder.
    const std::string mtl = fs::path(a.file).replace_extension(".mtl").string();
    const std::string text = obj_text(a, mtl);
    // The hash is taken from the same string that is written, so it can be checked against the
    // file's bytes.
    model.sha256 = sha256_hex(text);
    write_bytes(obj, text);
    write_bytes(obj.parent_path() / mtl, mtl_text(a));
    for (const Material& m : a.materials) {
        write_png(obj.parent_path() / m.texture, paint(m.size, m.size, m.paint));
        if (!m.alpha_file.empty())
            write_png(obj.parent_path() / m.alpha_file, paint_grey(m.size, m.size, m.alpha));
    }
}

ordered_json triple(const cpu_viewer::Vec3& v) {
    return ordered_json::array({rounded(v[0]), rounded(v[1]), rounded(v[2])});
}

// ordered_json keeps keys in the order they are added, where the plain json type would sort them.
ordered_json register_json(const std::vector<Model>& models) {
    ordered_json list = ordered_json::array();
    for (const Model& m : models) {
        ordered_json e;
        e["code"] = m.animal.code;
        e["id"] = m.animal.id;
        e["obj"] = m.obj;
        e["sha256_obj"] = m.sha256;
        e["withers_target_m"] = rounded(m.animal.withers_target_m);
        e["caution"] = m.animal.caution;
        list.push_back(std::move(e));
    }
    ordered_json top;
    top["models"] = std::move(list);
    return top;
}

// Pads the angle to three digits, as in DC_005.png. Both the writer of the masks and the index
// call this, so the names agree.
std::string mask_name(const std::string& code, int angle) {
    return fmt::format("{}_{:03d}.png", code, angle);
}

ordered_json index_json(const std::vector<Model>& models, int raster_pixels) {
    ordered_json angles = ordered_json::array();
    for (int k = 0; k < ANGLE_COUNT; ++k) angles.push_back(k * ANGLE_STEP);
    ordered_json records;
    for (const Model& m : models) {
        ordered_json projections;
        for (int k = 0; k < ANGLE_COUNT; ++k) {
            // Slot k holds the angle k * ANGLE_STEP, so each model must have all its projections
            // before this runs. The keys below are unpadded: "5", not "005".
            const Projection& p = m.projections[k];
            ordered_json r;
            r["area_m2"] = rounded(p.area_m2);
            r["png"] = mask_name(m.animal.code, k * ANGLE_STEP);
            r["projection_width_m"] = rounded(p.width_m);
            r["projection_height_m"] = rounded(p.height_m);
            projections[std::to_string(k * ANGLE_STEP)] = std::move(r);
        }
        const auto& lo = m.bounds.lo;
        const auto& hi = m.bounds.hi;
        ordered_json rec;
        rec["sha256_obj"] = m.sha256;
        rec["projections"] = std::move(projections);
        rec["bounding_dimensions_m"] = {{"x_length", rounded(hi[0] - lo[0])},
                                        {"y_width", rounded(hi[1] - lo[1])},
                                        {"z_height", rounded(hi[2] - lo[2])}};
        rec["bounds_min_m"] = triple(lo);
        rec["bounds_max_m"] = triple(hi);
        records[m.animal.code] = std::move(rec);
    }
    ordered_json top;
    top["angles"] = std::move(angles);
    top["models"] = std::move(records);
    top["longest_axis_raster_pixels"] = raster_pixels;
    return top;
}

}  // namespace

// The path is relative to the data root and goes into the register as it is, for example
// ch12_model_work/meshes/HO/horse.obj.
std::string mesh_path(const std::string& code, const std::string& file) {
    return "ch12_model_work/meshes/" + code + "/" + file;
}

std::string sha256_hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 digest failed");
    std::string hex;
    // Two digits per byte keep leading zeros, so the 32 bytes always give 64 characters.
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

std::vector<Summary> generate(const fs::path& base, const Options& options) {
    // Checked before anything is written; the value later divides the longest side.
    if (options.raster_pixels < 1)
        throw std::invalid_argument("The raster needs at least one pixel along the longest axis");
    // Zero or a negative count means automatic, limited to 1 to 8. An explicit count is not
    // limited.
    const int threads =
        options.threads > 0 ? options.threads : std::clamp(threads::usable_cpus(), 1, 8);
    const fs::path work = base / "ch12_model_work";
    fs::create_directories(work / "projections");
    // OpenSSL starts on this thread before the first run makes the shared pool, so
    // that at exit the pool's threads end, freeing their OpenSSL state, before
    // OpenSSL's own clean-up runs.
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr);

    const auto& codes = animal_codes();
    std::vector<Model> models(codes.size());
    threads::shared_pool().run(static_cast<int>(codes.size()), threads, [&](int i) {
        write_mesh(base, models[i], codes[i]);
        // Measure what the renderer reads: the written file, through its own reader.
        models[i].parts = cpu_viewer::load_mesh(base / models[i].obj, codes[i], {base});
        models[i].bounds = cpu_viewer::mesh_bounds(models[i].parts);
        // Sized here so that the second pass can assign slots from several threads without the
        // vector growing.
        models[i].projections.resize(ANGLE_COUNT);
    });

    const int jobs = static_cast<int>(models.size()) * ANGLE_COUNT;
    threads::shared_pool().run(jobs, threads, [&](int j) {
        // One index covers animal and angle. With 11 animals there are 396 jobs; job 100 is model
        // 2 (CA) and step 28, which is 140 degrees.
        Model& m = models[j / ANGLE_COUNT];
        const int angle = (j % ANGLE_COUNT) * ANGLE_STEP;
        const auto& lo = m.bounds.lo;
        const auto& hi = m.bounds.hi;
        const double longest = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        // The pixel size depends on the longest of the three sides, so all angles of one animal
        // share a scale: 2 m over 1000 pixels gives 0.002 m.
        Projection p =
            project_silhouette(m.parts, m.bounds, angle, longest / options.raster_pixels);
        write_png(work / "projections" / mask_name(m.animal.code, angle), p.mask);
        // The mask is on disk by now and the index needs only the numbers, so the pixels are
        // dropped instead of being held for every job.
        p.mask = {};
        m.projections[j % ANGLE_COUNT] = std::move(p);
    });

    write_bytes(work / "model_register.json", register_json(models).dump(2) + "\n");
    write_bytes(work / "projection_index_full.json",
                index_json(models, options.raster_pixels).dump(2) + "\n");
    write_png(base / "app_icon.png", app_icon());

    std::vector<Summary> summary;
    for (const Model& m : models) {
        const auto& lo = m.bounds.lo;
        const auto& hi = m.bounds.hi;
        // Slots 0 and 18 are the views at 0 and 90 degrees (18 * 5). The triangle count comes from
        // the built mesh, the dimensions from the loaded file.
        summary.push_back({m.animal.code,
                           m.animal.id,
                           m.animal.mesh.triangle_count(),
                           m.animal.withers_target_m,
                           {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]},
                           m.projections[0].area_m2,
                           m.projections[18].area_m2});
    }
    return summary;
}

}  // namespace sample_data
