// Data root, model register and projection index.

#include <fmt/format.h>
#include <fmt/std.h>

#include "analysis_core/core.hpp"
#include "analysis_core/detail.hpp"
#include "analysis_core/json_read.hpp"
#include "analysis_core/kept.hpp"
#include "analysis_core/numtext.hpp"
#include "fileio/fileio.hpp"

namespace analysis_core {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

const char* const METHOD =
    "Orthographic triangle union; 5° axes, linear interpolation; opaque hair cards; hypothetical "
    "Cd.";

namespace {

constexpr const char* ENTRY = "Model register entry";
constexpr const char* INDEX_RECORD = "Projection index model record";

// Reads a JSON file whole; `what` names the file in the messages.
ordered_json read_json(const fs::path& path, const char* what) {
    std::string text;
    try {
        // The file layer's error is thrown again with the same reason and code, so callers can
        // still tell causes apart while the message gains the kind of file and its path. Parsing
        // stays outside the try and reports its own failures.
        text = fileio::read_file(path, fileio::json_cap);
    } catch (const fileio::FileError& e) {
        throw FileError(fmt::format("Cannot read {} {}: {}", what, path.string(), e.reason()),
                        e.reason(), e.code());
    }
    return parse_json(text, what, path);
}

// Gives none both for an absent key and for a value of another kind, so building the register
// never fails over these members. A `withers_target_m` stored as the text "1.6" therefore gives
// none, and the error comes only when the member is read through ModelEntry. Every T but double is
// read as text.
template <class T>
std::optional<T> optional_member(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if constexpr (std::is_same_v<T, double>) {
        if (it->is_number()) return it->get<double>();
    } else {
        if (it->is_string()) return it->get<std::string>();
    }
    return std::nullopt;
}

// What keeps `angles` from being 0, 5, …, 175, or none when it is that list.
std::optional<std::string> angles_mismatch(const json& angles) {
    if (!angles.is_array()) return fmt::format("it is {}, not a list", angles.dump());
    // The length is settled first, which keeps the indexing below within the list.
    if (angles.size() != AXES)
        return fmt::format("it holds {} values, not {}", angles.size(), AXES);
    for (int i = 0; i < AXES; ++i) {
        const json& a = angles[static_cast<std::size_t>(i)];
        // Compared as doubles, so 45 and 45.0 both pass. Messages count from 1: i = 9 must hold 45
        // and is reported as value 10.
        if (!a.is_number() || a.get<double>() != 5.0 * i)
            return fmt::format("value {} is {}, not {}", i + 1, a.dump(), 5 * i);
    }
    return std::nullopt;
}

// What makes a stored area, width or height unusable, or none: each must be a finite positive
// number no larger than LARGEST_PROJECTION. A missing one fails where it is used.
std::optional<std::string> projection_mismatch(const json& record) {
    // A record that is not an object passes here; the parsing step in kept() skips it too, and its
    // axis then has no area.
    if (!record.is_object()) return std::nullopt;
    for (const char* key : {"area_m2", "projection_width_m", "projection_height_m"}) {
        const auto it = record.find(key);
        if (it == record.end()) continue;
        if (it->is_number() && it->get<double>() > 0 && it->get<double>() <= LARGEST_PROJECTION)
            continue;
        // Of the three keys only `area_m2` starts with 'a', so the first letter is enough to pick
        // the unit.
        return fmt::format("'{}' is {}, not a positive number no larger than {} {}", key,
                           it->dump(), general(LARGEST_PROJECTION), *key == 'a' ? "m²" : "m");
    }
    return std::nullopt;
}

using Dimensions = std::vector<std::pair<std::string, double>>;

// `bounding_dimensions_m` of each index model record, in stored order, where it is an
// object of numbers.
std::unordered_map<std::string, Dimensions> stored_dimensions(const ordered_json& index) {
    std::unordered_map<std::string, Dimensions> out;
    const auto models = index.find("models");
    if (models == index.end() || !models->is_object()) return out;
    for (auto it = models->begin(); it != models->end(); ++it) {
        const auto d = it->find("bounding_dimensions_m");
        if (d == it->end() || !d->is_object()) continue;
        Dimensions dims;
        for (auto v = d->begin(); v != d->end(); ++v) {
            // Stopping early leaves `dims` shorter than the stored object, and the size test below
            // then drops the model's dimensions as a whole instead of keeping part of them. With
            // three keys and a text in the second, 1 is compared with 3 and nothing is kept.
            if (!v->is_number()) break;
            dims.emplace_back(v.key(), v->get<double>());
        }
        if (dims.size() == d->size()) out.emplace(it.key(), std::move(dims));
    }
    return out;
}

// The result only refers to the entry's code and file path, so the entry must outlive it.
detail::Where where_in_register(const ModelEntry& entry) {
    return {"the register entry", entry.code, entry.file};
}

}  // namespace

// These accessors read `fields` anew on each call and throw KeyError for an absent member or
// ValueError for one of the wrong kind. The register is accepted without them, so a caller meets
// the failure here.
std::string ModelEntry::id() const {
    const auto where = where_in_register(*this);
    return detail::text_member(fields, "id", ENTRY, &where);
}
std::string ModelEntry::obj() const {
    const auto where = where_in_register(*this);
    return detail::text_member(fields, "obj", ENTRY, &where);
}
std::string ModelEntry::sha256_obj() const {
    const auto where = where_in_register(*this);
    return detail::text_member(fields, "sha256_obj", ENTRY, &where);
}
double ModelEntry::withers_target_m() const {
    const auto where = where_in_register(*this);
    return detail::number_member(fields, "withers_target_m", ENTRY, &where);
}
std::string ModelEntry::caution() const {
    const auto where = where_in_register(*this);
    return detail::text_member(fields, "caution", ENTRY, &where);
}

Core Core::from_executable(const fs::path& executable) {
    std::error_code error;
    // Symbolic links are resolved first, so a link to the program placed elsewhere still leads to
    // the data beside the real file.
    const fs::path real = fs::canonical(executable, error);
    if (error)
        throw FileError(fmt::format("Cannot resolve the program's path {}: {}", executable.string(),
                                    error.message()),
                        error.message(), error.value());
    const fs::path folder = real.parent_path();
    // For a program at X/Contents/MacOS/prog this is X/Contents/Resources. The test below uses the
    // error-code form, so a folder that does not exist reads as false and the program's own folder
    // is taken.
    const fs::path resources = folder.parent_path() / "Resources";
    // The bundle layout wins only when its data folder really is a folder.
    if (fs::is_directory(resources / "ch12_model_work", error)) return Core(resources);
    return Core(folder);
}

// `work_` is built from the member `base_`, since the parameter has been moved from by then. This
// relies on `base_` being declared before `work_` in the class.
Core::Core(fs::path base) : base_(std::move(base)), work_(base_ / "ch12_model_work") {
    const fs::path path = work_ / "model_register.json";
    ordered_json data = read_json(path, "model register");
    if (!data.is_object())
        throw ValueError(
            fmt::format("Model register {}: the top level is not a JSON object.", path.string()));
    const auto list = data.find("models");
    if (list == data.end())
        throw ValueError(fmt::format("Model register {} has no 'models' list.", path.string()));
    if (!list->is_array())
        throw ValueError(fmt::format("Model register {}: 'models' is not a list.", path.string()));

    models_.reserve(list->size());
    for (ordered_json& item : *list) {
        // Entry numbers in messages count from 1; each accepted entry adds one to `models_`, so
        // its size gives the position.
        const std::size_t n = models_.size() + 1;
        if (!item.is_object())
            throw ValueError(
                fmt::format("Model register {}: entry {} is not a JSON object.", path.string(), n));
        const auto code = item.find("code");
        if (code == item.end() || !code->is_string())
            throw ValueError(
                fmt::format("Model register {}: entry {} has no text 'code'.", path.string(), n));
        // Braced initialisers run left to right, so the code is copied out before `item`, which
        // `code` points into, is moved away.
        ModelEntry entry{code->get<std::string>(), sorted_json(std::move(item)), path};
        // One record of facts goes in for each entry, which keeps `facts_` and `models_` on the
        // same indices. It must be filled before `entry` is moved below.
        facts_.push_back(EntryFacts{optional_member<std::string>(entry.fields, "id"),
                                    optional_member<std::string>(entry.fields, "obj"),
                                    optional_member<std::string>(entry.fields, "sha256_obj"),
                                    optional_member<std::string>(entry.fields, "caution"),
                                    optional_member<double>(entry.fields, "withers_target_m")});
        // The size before the push is the index the entry is about to get. Assignment replaces an
        // earlier index, so if entries 0 and 4 share a code, lookups give 4, while both stay in
        // `models_`.
        by_code_[entry.code] = models_.size();
        models_.push_back(std::move(entry));
    }
}

// The reference points into `models_` and is good only as long as that list is.
const ModelEntry& Core::by_code(const std::string& code) const {
    const auto it = by_code_.find(code);
    if (it == by_code_.end()) throw unknown_code(code);
    return models_[it->second];
}

bool Core::has_code(const std::string& code) const {
    return by_code_.contains(code);
}

KeyError Core::unknown_code(const std::string& code) const {
    const fs::path file = work_ / "model_register.json";
    // The text is made while the local `file` still exists, because Where holds only a reference
    // to it. The message reads "Missing key 'X' in the models of …/model_register.json".
    return KeyError(code, detail::Where{"the models", "", file}.text());
}

fs::path Core::mesh_file(const ModelEntry& entry) const {
    return fileio::inside(base_, base_, entry.obj());
}

const json& Core::index() const {
    return kept().index;
}

// Loads in a fixed order: parse, sort, check the axes, compare digests, check sizes, then build
// the parsed form. `kept_` is set last, so a throw at any step leaves it empty and the next call
// reads the file again.
const Core::Kept& Core::kept() const {
    if (kept_) return *kept_;

    const fs::path path = work_ / "projection_index_full.json";
    ordered_json stored = read_json(path, "projection index");
    // Only the dimensions keep the file's key order: take them before the rest is sorted.
    auto dimensions = stored_dimensions(stored);
    auto kept = std::make_shared<Kept>();
    kept->file = path;
    // The JSON must reach its final place before anything points into it: the model records and
    // `raster_pixels` below are pointers into this member.
    kept->index = sorted_json(std::move(stored));
    const json& index = kept->index;
    if (!index.is_object())
        throw ValueError(
            fmt::format("Projection index {}: the top level is not a JSON object.", path.string()));

    const detail::Where top{"the top level", "", path};
    // The axes are checked first because the later steps take slot i to mean 5 * i degrees without
    // looking at this list again.
    if (const auto wrong =
            angles_mismatch(detail::member(index, "angles", "Projection index", &top)))
        throw IndexCheckError(
            fmt::format("The projection index {}: 'angles' must be 0, 5, …, 175, but {}.",
                        path.string(), *wrong));
    const json& models = detail::member(index, "models", "Projection index", &top);
    if (!models.is_object()) throw ValueError("Projection index: 'models' is not a JSON object.");
    const detail::Where in_models{"'models'", "", path};
    // Every register entry must have a record in the index with an equal digest. An absent model
    // or digest gives KeyError, and a differing digest gives IndexCheckError. Models found only in
    // the index are not compared.
    for (const ModelEntry& entry : models_) {
        const json& record =
            detail::member(models, entry.code, "Projection index 'models'", &in_models);
        const detail::Where in_record{"the record", entry.code, path};
        const auto in_entry = where_in_register(entry);
        const json& indexed = detail::member(record, "sha256_obj", INDEX_RECORD, &in_record);
        const json& registered = detail::member(entry.fields, "sha256_obj", ENTRY, &in_entry);
        if (indexed != registered)
            throw IndexCheckError(fmt::format(
                "The projection index {} does not match the model register {}: model '{}' has "
                "'sha256_obj' {} in the index and {} in the register.",
                path.string(), entry.file.string(), entry.code, indexed.dump(), registered.dump()));
    }
    // A second pass, so a digest mismatch in any model is reported before a bad size in another.
    // The lookup needs no end test, since the first pass has found every code.
    for (const ModelEntry& entry : models_) {
        const json& record = *models.find(entry.code);
        const auto p = record.find("projections");
        if (p == record.end() || !p->is_object()) continue;
        for (int i = 0; i < AXES; ++i) {
            const auto r = p->find(detail::angle_key(5 * i));
            // An absent axis is no error at load; its slot simply gets no area below.
            if (r == p->end()) continue;
            if (const auto wrong = projection_mismatch(*r))
                throw IndexCheckError(
                    fmt::format("The projection index {}: model '{}', angle {}: {}.", path.string(),
                                entry.code, 5 * i, *wrong));
        }
    }

    // The checks passed: parse what calculate and projection read on every call.
    for (auto it = models.begin(); it != models.end(); ++it) {
        // Every model in the index gets a parsed form, including those the register does not list.
        IndexedModel& model = kept->models[it.key()];
        model.record = &it.value();
        model.code = it.key();
        if (!it->is_object()) continue;
        if (const auto p = it->find("projections"); p != it->end() && p->is_object()) {
            for (int i = 0; i < AXES; ++i) {
                const auto r = p->find(detail::angle_key(5 * i));
                if (r == p->end() || !r->is_object()) continue;
                const auto area = r->find("area_m2");
                if (area == r->end() || !area->is_number()) continue;
                // Slot i stands for 5 * i degrees, so the record under "45" fills slot 9. The bit
                // in `has_area` tells a stored area from a slot that was never filled.
                model.areas[static_cast<std::size_t>(i)] = area->get<double>();
                model.has_area.set(static_cast<std::size_t>(i));
            }
        }
        if (const auto d = dimensions.find(it.key()); d != dimensions.end())
            model.dimensions = std::move(d->second);
    }
    // Follows the order of `models_`, so a register position also finds its index model; entries
    // sharing a code share one pointer. `at` finds each code because the digest pass required it.
    for (const ModelEntry& entry : models_) kept->by_entry.push_back(&kept->models.at(entry.code));
    if (const auto r = index.find("longest_axis_raster_pixels"); r != index.end())
        kept->raster_pixels = &*r;

    // Moving the shared pointer hands over ownership without moving the object, so the pointers
    // into its JSON stay good.
    kept_ = std::move(kept);
    return *kept_;
}

}  // namespace analysis_core
