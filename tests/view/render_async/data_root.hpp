#pragma once
// A tiny data root in a temporary folder: a one-triangle model, a model without
// faces, and a model whose mesh is a FIFO, so a render of it waits until the test
// feeds the mesh (or forever). With an executable copied beside it, a worker
// started from that copy finds this data root as its own.

#include <chrono>
#include <filesystem>
#include <fstream>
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
                              {"obj", std::string("meshes/") + code + ".obj"},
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
        write_text(base_ / "meshes/TRI.obj", TRIANGLE_OBJ);
        write_text(base_ / "meshes/EMPTY.obj", "v 0 0 0\n");
        if (::mkfifo(hold_mesh().c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        if (!executable.empty()) {
            executable_ = base_ / executable.filename();
            fs::copy_file(executable, executable_);
        }
    }

    const fs::path& base() const { return base_; }
    fs::path work() const { return base_ / "ch12_model_work"; }
    fs::path hold_mesh() const { return base_ / "meshes/HOLD.obj"; }
    const fs::path& executable() const { return executable_; }

    /// Hands the triangle mesh to a worker reading HOLD; false when none opened it in time.
    bool feed_hold(std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const int fd = ::open(hold_mesh().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                const std::string text = TRIANGLE_OBJ;
                const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
                ::close(fd);
                return ok;
            }
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

  private:
    TempFolder folder_;
    fs::path base_;
    fs::path executable_;
};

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
