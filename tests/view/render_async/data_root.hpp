#pragma once
// A tiny data root in a temporary folder: a one-triangle model, a model without
// faces, and a second triangle model to hold in flight while its worker is
// paused. With an executable copied beside it, a worker started from that copy
// finds this data root as its own.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "analysis_core/fixture.hpp"
#include "view/render_async/render_key.hpp"

namespace render_fixture {

namespace fs = std::filesystem;
using fixture::TempFolder;
using fixture::write_text;
using nlohmann::json;

inline constexpr const char* TRIANGLE_OBJ = "v -0.5 0 0\nv 0.5 0 0\nv 0 0 1\nf 1 2 3\n";

class DataRoot {
  public:
    /// `executable`: a worker executable to copy beside the data; empty for none.
    /// `digests_match`: false makes every index check fail (an error without text).
    explicit DataRoot(const fs::path& executable = {}, bool digests_match = true)
        : base_(folder_.path() / "bin") {
        json models = json::array();
        json index_models = json::object();
        for (const char* code : {"TRI", "EMPTY", "HOLD"}) {
            const std::string sha = std::string("sha-") + code;
            models.push_back({{"code", code},
                              {"id", std::string("Model ") + code},
                              {"obj", std::string("ch12_model_work/meshes/") + code + ".obj"},
                              {"sha256_obj", sha},
                              {"withers_target_m", 1.0},
                              {"caution", ""}});
            index_models[code] = {
                {"sha256_obj", digests_match ? sha : "other"},
                {"projections", json::object()},
                {"bounding_dimensions_m", {{"x_length", 1.0}, {"y_width", 0.0}, {"z_height", 1.0}}},
                {"bounds_min_m", {-0.5, 0.0, 0.0}},
                {"bounds_max_m", {0.5, 0.0, 1.0}}};
        }
        json angles = json::array();
        for (int d = 0; d < 180; d += 5) angles.push_back(d);
        write_text(work() / "model_register.json", json{{"models", models}}.dump());
        write_text(
            work() / "projection_index_full.json",
            json{{"angles", angles}, {"models", index_models}, {"longest_axis_raster_pixels", 512}}
                .dump());
        write_text(work() / "meshes/TRI.obj", TRIANGLE_OBJ);
        write_text(work() / "meshes/EMPTY.obj", "v 0 0 0\n");
        write_text(work() / "meshes/HOLD.obj", TRIANGLE_OBJ);
        if (!executable.empty()) {
            executable_ = base_ / executable.filename();
            fs::copy_file(executable, executable_);
        }
    }

    const fs::path& base() const { return base_; }
    fs::path work() const { return base_ / "ch12_model_work"; }
    const fs::path& executable() const { return executable_; }

  private:
    TempFolder folder_;
    fs::path base_;
    fs::path executable_;
};

/// Stops the worker `pid` and waits until it is stopped: it answers nothing, as
/// a worker stuck in a job would, until resume_worker. False when it did not stop.
inline bool pause_worker(pid_t pid) {
    if (::kill(pid, SIGSTOP) != 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto end = text.rfind(") ");
        if (end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'T') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

inline void resume_worker(pid_t pid) {
    ::kill(pid, SIGCONT);
}

inline render_async::RenderKey key(const std::string& code, double az = 90.0, int w = 160,
                                   int h = 120) {
    render_async::RenderKey k;
    k.code = code;
    k.mode = "Shaded model";
    k.size = {w, h};
    k.az = az;
    return k;
}

}  // namespace render_fixture
