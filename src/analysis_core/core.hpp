#pragma once
// The analysis core: data root, model register, projection index, and the
// conditional force calculation. One object per process, made first thing in main.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis_core/errors.hpp"

namespace analysis_core {

inline constexpr double MPS = 0.44704;            ///< metres per second in one mph
inline constexpr double N_TO_LBF = 0.2248089431;  ///< pounds-force per newton
inline constexpr double CALM_MPH = 1e-09;         ///< relative speeds below this are calm
extern const char* const METHOD;                  ///< the `method` of every result record

/// One model register entry. Keys other than `code` are read on use, so a missing
/// one fails where it is needed, with a KeyError naming it, the model and the file.
struct ModelEntry {
    std::string code;
    nlohmann::json fields;            ///< the entry as read
    std::filesystem::path file = {};  ///< the register it was read from

    std::string id() const;
    std::string obj() const;
    std::string sha256_obj() const;
    double withers_target_m() const;
    std::string caution() const;
};

/// The condition args: what `calculate` takes after the model code.
struct ConditionArgs {
    double speed = 0.0;           ///< relative wind, mph
    std::optional<double> angle;  ///< incoming, degrees clockwise from the nose; none in calm air
    double rho = 1.2;             ///< air density, kg/m³
    double cd = 0.8;
    double scale = 1.0;
    double low = 0.8;
    double high = 0.8;
    bool operator==(const ConditionArgs&) const = default;
};

/// Relative wind: speed in mph and incoming angle (none in calm air).
struct Wind {
    double speed = 0.0;
    std::optional<double> angle;
    bool operator==(const Wind&) const = default;
};

/// The result record of `calculate`, fields in the record's key order.
struct Result {
    std::string code;
    std::string subject;
    std::string obj_path;
    std::string sha256_obj;
    std::optional<double> angle_deg;
    double relative_wind_mph = 0;
    double rho_kg_m3 = 0;
    double assumed_cd = 0;
    double cd_low = 0;
    double cd_high = 0;
    double scale = 0;
    std::optional<double> area_m2;
    double front_m2 = 0;
    double broadside_m2 = 0;
    double dynamic_pressure_pa = 0;
    double force_n = 0;
    double force_low_n = 0;
    double force_high_n = 0;
    double force_lbf = 0;
    double withers_target_m = 0;
    std::vector<std::pair<std::string, double>> dimensions_m;  ///< stored key order
    nlohmann::json raster_pixels;                              ///< as stored in the index
    std::string method;
    std::string caution;
    bool operator==(const Result&) const = default;
};

/// The five motion keys appended to a result by the recalculation and a capture.
struct Motion {
    double ambient_wind_mph = 0.0;
    bool motion_enabled = false;
    double animal_speed_mph = 0.0;
    std::optional<double> animal_heading_deg;
    std::optional<double> ambient_from_deg;
    bool operator==(const Motion&) const = default;
};

/// The result record as an ordered JSON object of its 24 keys (none as null).
nlohmann::ordered_json to_json(const Result& result);
/// Appends the five motion keys, in their order, to a record made by `to_json`.
void append_motion(nlohmann::ordered_json& record, const Motion& motion);

/// Silhouette lookup: the record of the nearest stored axis, mirror flag, snapped angle.
struct Preview {
    nlohmann::json record;
    bool mirror = false;
    int angle = 0;
};

/// The three numbers under `key` (`bounds_min_m`, `bounds_max_m`) of an index model
/// record; KeyError naming the key when absent, else ValueError
/// "'<key>' is not a list of three numbers" for anything else.
std::array<double, 3> corner(const nlohmann::json& record, const std::string& key);

/// Range check: the value as a double when finite and low <= value <= high,
/// else ValueError "<label>: enter <low>–<high>.".
double number(double value, double low, double high, const std::string& label);
/// As above for a text, read as a decimal floating-point number; text that is not
/// a number fails with the reader's own ValueError.
double number(const std::string& text, double low, double high, const std::string& label);

/// The value of a decimal number: optional sign, digits with an optional fraction, optional
/// exponent, read with the point as separator whatever the locale; none for any other text
/// (blanks, "inf", "nan" and hexadecimal included).
std::optional<double> decimal(std::string_view text);

/// `value` modulo `modulus` (> 0) with the floored rule: from 0 up to, not including, the
/// modulus, and never a negative zero.
double floor_mod(double value, double modulus);

/// Relative wind from the ambient wind (speed, bearing it blows from) and the
/// animal's motion (speed, heading). Calm air gives (0.0, none).
Wind wind(const std::string& ambient, double direction, const std::string& walking = "0",
          double heading = 0.0);
Wind wind(double ambient, double direction, double walking = 0.0, double heading = 0.0);

/// Writes rows as CSV (UTF-8 with BOM, CRLF, header from the first row's keys).
/// An empty list writes nothing. The file is written whole or not at all.
void export_csv(const std::filesystem::path& path, const std::vector<nlohmann::ordered_json>& rows);

class Core {
  public:
    /// Fixes the data root from the executable's real path and reads the register.
    static Core from_executable(const std::filesystem::path& executable);
    /// Reads the register under `base`/ch12_model_work (tests, tools).
    explicit Core(std::filesystem::path base);

    const std::filesystem::path& base() const { return base_; }
    const std::filesystem::path& work() const { return work_; }
    const std::vector<ModelEntry>& models() const { return models_; }
    /// The register entry for `code`; KeyError naming the code when absent.
    const ModelEntry& by_code(const std::string& code) const;
    bool has_code(const std::string& code) const;
    /// The mesh file of `entry`: its `obj` joined to the data root and lexically
    /// normalised; fileio::PathError naming it when that leads outside the data root.
    std::filesystem::path mesh_file(const ModelEntry& entry) const;

    /// The projection index, read and checked on first use and kept once it passes.
    const nlohmann::json& index() const;

    double projection(const std::string& code, double angle) const;
    Preview preview(const std::string& code, double angle) const;
    Result calculate(const std::string& code, double speed, std::optional<double> angle, double rho,
                     double cd, double scale, std::optional<double> low = std::nullopt,
                     std::optional<double> high = std::nullopt) const;
    Result calculate(const std::string& code, const ConditionArgs& args) const;

  private:
    struct Kept;  // the checked index and the numbers parsed from it once
    struct IndexedModel;
    /// Register values parsed once; an absent one is read on use, so it fails as the entry would.
    struct EntryFacts {
        std::optional<std::string> id, obj, sha256_obj, caution;
        std::optional<double> withers_target_m;
    };

    const Kept& kept() const;
    /// The KeyError for a code the register lacks, naming the register.
    KeyError unknown_code(const std::string& code) const;
    double area(const IndexedModel& model, double angle) const;

    std::filesystem::path base_;
    std::filesystem::path work_;
    std::vector<ModelEntry> models_;
    std::vector<EntryFacts> facts_;                         // parallel to models_
    std::unordered_map<std::string, std::size_t> by_code_;  // code to the last entry with it
    mutable std::shared_ptr<const Kept> kept_;              // empty until a load passes its checks
};

}  // namespace analysis_core
