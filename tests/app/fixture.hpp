/*
 * Generates a complete data root on disk and runs the real interpreter, core and window over it,
 * with dialogs that answer by themselves. SetUp writes the default models, a test may then add a
 * preferences file or Tk options, and open() builds the three objects in order of dependence;
 * TearDown releases them in reverse. The window owns the fake dialogs, while the fixture keeps a
 * plain pointer to read what was shown. Input changes lead to a recalculation in the event loop,
 * so tests call settle() or wait_for() before they read results.
 */
#pragma once
// A small data root of two models and a window built on it, for the window tests.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"
#include "app/app.hpp"
#include "explore/explore_page.hpp"
#include "imaging/image.hpp"
#include "shared/temp_dir.hpp"
#include "tk/interp.hpp"

namespace app_test {

using namespace std::chrono_literals;

using qv_testing::TempDir;

// Creates the parent folders first, so a test can write the preferences file before its folder
// exists. An existing file is replaced.
inline void write_file(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, so the text is flushed and the file closed at the end of this
    // statement and can be read at once.
    std::ofstream(file, std::ios::binary) << text;
}

// Binary mode keeps line ends as they are, which the exact text comparisons need. A file that
// cannot be opened reads as an empty string.
inline std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Model {
    std::string code;
    std::string id;
    // With 1.0 the area is 1.45 at 45°, 1.90 at 90° and 1.45 again at 135°.
    double area0;  // area at 0°; the area grows by 0.01 m² per degree up to 90°, then falls again
};

/// Register and projection index for `models` under base/ch12_model_work.
inline void write_data_root(const std::filesystem::path& base, const std::vector<Model>& models) {
    nlohmann::ordered_json reg{{"models", nlohmann::ordered_json::array()}};
    nlohmann::ordered_json index;
    index["angles"] = nlohmann::ordered_json::array();
    // 0 to 175 in steps of 5 gives 36 angles. The loops for the records and the masks below must
    // cover the same range, or a listed angle would lack its area or its picture.
    for (int a = 0; a < 180; a += 5) index["angles"].push_back(a);
    index["models"] = nlohmann::ordered_json::object();
    index["longest_axis_raster_pixels"] = 256;
    for (const auto& m : models) {
        reg["models"].push_back({{"code", m.code},
                                 {"id", m.id},
                                 {"obj", "meshes/" + m.code + ".obj"},
                                 {"sha256_obj", "digest-" + m.code},
                                 {"withers_target_m", 1.2},
                                 {"caution", "Test model."}});
        nlohmann::ordered_json record;
        // Must be the same text as the register's sha256_obj, so that both files speak of the same
        // mesh.
        record["sha256_obj"] = "digest-" + m.code;
        record["projections"] = nlohmann::ordered_json::object();
        for (int a = 0; a < 180; a += 5) {
            // For area0 0.5 at 120° this is 0.5 + 0.01 * 60 = 1.1.
            const double area = m.area0 + 0.01 * (a <= 90 ? a : 180 - a);
            record["projections"][std::to_string(a)] = {
                {"area_m2", area},
                {"png", m.code + "_" + std::to_string(a) + ".png"},
                {"projection_width_m", 1.0},
                {"projection_height_m", 1.0}};
        }
        // Agrees with the two bounds below: 1.0 - (-1.0) = 2.0, 0.3 - (-0.3) = 0.6 and 1.4 - 0.0 =
        // 1.4. Change them together.
        record["bounding_dimensions_m"] = {{"x_length", 2.0}, {"y_width", 0.6}, {"z_height", 1.4}};
        record["bounds_min_m"] = {-1.0, -0.3, 0.0};
        record["bounds_max_m"] = {1.0, 0.3, 1.4};
        index["models"][m.code] = record;
    }
    // One small mask serves every angle: a filled box inside a dark margin.
    imaging::Image mask(20, 14, 1, 0);
    // Rows 2 to 11 and columns 2 to 17 are filled, 16 x 10 pixels, which leaves a margin of 2 on
    // every side.
    for (int y = 2; y < 12; ++y)
        for (int x = 2; x < 18; ++x) mask.row(y)[x] = 255;
    // Encoded once, since the same bytes are written for every model and angle.
    const auto png = imaging::encode_png(mask);
    std::filesystem::create_directories(base / "ch12_model_work" / "projections");
    for (const auto& m : models)
        for (int a = 0; a < 180; a += 5)
            imaging::write_file_atomic(base / "ch12_model_work" / "projections" /
                                           (m.code + "_" + std::to_string(a) + ".png"),
                                       png);
    // Both files are replaced when a test calls this again with other models. Masks of earlier
    // models stay in the folder, but the new index no longer lists them.
    write_file(base / "ch12_model_work" / "model_register.json", reg.dump(2));
    write_file(base / "ch12_model_work" / "projection_index_full.json", index.dump(2));
}

inline const std::vector<Model>& two_models() {
    static const std::vector<Model> models{{"AA", "Alpha cow", 1.0}, {"BB", "Beta sheep", 0.5}};
    return models;
}

/// Answers the dialogs of the window under test and records them.
class FakeDialogs : public window::Dialogs {
  public:
    // What save_file returns. Left empty, it stands for a dialog closed without a choice.
    std::optional<std::filesystem::path> answer;
    // One entry per dialog in order of appearance, with the kind as prefix, such as "save: " or
    // "error: ".
    std::vector<std::string> shown;
    std::optional<std::filesystem::path> save_file(const std::string& title, const std::string&,
                                                   const std::vector<FileType>&,
                                                   const std::string&) override {
        shown.push_back("save: " + title);
        return answer;
    }
    void error(const std::string& title, const std::string& message) override {
        shown.push_back("error: " + title + ": " + message);
    }
    void info(const std::string& title, const std::string& message) override {
        shown.push_back("info: " + title + ": " + message);
    }
};

/// A real window over a temporary data root and home folder.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { write_data_root(root.path(), two_models()); }

    /// Builds the interpreter, the core and the window (after any preferences file
    /// a test wrote).
    app::App& open(const std::vector<Model>& models = {}) {
        // An empty list keeps the data root from SetUp; otherwise the register and index are
        // rewritten before the core is built on them.
        if (!models.empty()) write_data_root(root.path(), models);
        tk = std::make_unique<tk::Interp>("quorvane", tk_args);
        // Errors reported to the sink are collected, so a test can require that there were none.
        tk->set_error_sink([this](const std::string& message, const std::string& details) {
            errors.push_back(message);
            (void)details;
        });
        core = std::make_unique<analysis_core::Core>(root.path());
        auto fake = std::make_unique<FakeDialogs>();
        // Taken before the move below gives the object to the window, so it is valid only while
        // that window lives.
        dialogs = fake.get();
        window = std::make_unique<app::App>(*tk, *core, app::AppPaths{root.path(), prefs_file()},
                                            std::move(fake));
        return *window;
    }

    // The window holds references to the interpreter and the core, so it goes first. A test may
    // call this itself to open a second window; running it again on empty pointers does nothing.
    void TearDown() override {
        window.reset();
        core.reset();
        tk.reset();
    }

    // Lies in a temporary home, so the preferences of the person running the tests are not
    // touched.
    std::filesystem::path prefs_file() const {
        return home.path() / ".quorvane" / "preferences.json";
    }

    /// Runs the event loop until `done` holds; fails the test after 5 s.
    void wait_for(const std::function<bool()>& done, const char* what = "condition") {
        // ASSERT_TRUE returns only from this helper: after a timeout the test is marked as failed
        // but its next lines still run.
        ASSERT_TRUE(tk->run_until(done, 5s)) << "timed out waiting for " << what;
    }
    /// Lets the pending recalculation run.
    void settle() {
        // Waits until no recalculation is pending, then drains the event loop so that work it left
        // behind is done too.
        wait_for([this] { return !window->pending(); }, "the recalculation");
        tk->drain();
    }
    std::string status() { return tk->text("set", window->chrome().status_var()); }
    std::string result_text() {
        return tk->text(window->explore().result_text_label(), "cget", "-text");
    }

    /// The small screen of the test X server (1024 x 700), when it has one.
    static std::optional<std::string> small_screen() {
        const char* display = std::getenv("DISPLAY");
        // ":99" becomes ":99.1", the second screen of that display. A name that already contains a
        // dot, such as ":99.0", gives nothing, because a suffix cannot simply be added.
        if (!display || std::string(display).find('.') != std::string::npos) return std::nullopt;
        return std::string(display) + ".1";
    }

    TempDir root;
    TempDir home;
    // Read when open() creates the interpreter, so it has to be filled before that call.
    std::vector<std::string> tk_args;  ///< Tk's own options, e.g. -display
    std::unique_ptr<tk::Interp> tk;
    std::unique_ptr<analysis_core::Core> core;
    std::unique_ptr<app::App> window;
    FakeDialogs* dialogs = nullptr;
    std::vector<std::string> errors;
};

/// The window test with readers of the widgets' sizes.
class WidgetTest : public WindowTest {
  protected:
    // Each word becomes one Tcl object, so the command is run without being parsed as a script and
    // special characters in a path stay plain.
    int number(const std::vector<std::string>& words) {
        std::vector<tk::Obj> objs;
        for (const auto& word : words) objs.emplace_back(tk::to_obj(word));
        return tk->to_int(tk->eval(objs));
    }
    // The size on screen, meaningful only once the layout has run; the req variants give the size
    // the widget asks for.
    int width(const std::string& path) { return number({"winfo", "width", path}); }
    int reqwidth(const std::string& path) { return number({"winfo", "reqwidth", path}); }
    int height(const std::string& path) { return number({"winfo", "height", path}); }
    int reqheight(const std::string& path) { return number({"winfo", "reqheight", path}); }
    std::string controls() { return tk->text("winfo", "parent", window->explore().adv_btn()); }

    /// The mapped descendants of `path`, depth first.
    std::vector<std::string> mapped_below(const std::string& path) {
        std::vector<std::string> out;
        for (const auto& child : tk->call("winfo", "children", path).list()) {
            // Skipping an unmapped child skips its whole subtree, so the widgets inside a hidden
            // panel are left out as well.
            if (tk->text("winfo", "ismapped", child.str()) != "1") continue;
            out.push_back(child.str());
            for (auto& below : mapped_below(child.str())) out.push_back(below);
        }
        return out;
    }
};

}  // namespace app_test
