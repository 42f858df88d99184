#pragma once
// The CPU mesh renderer of the render worker: one loaded model, drawn on request.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis_core/core.hpp"
#include "imaging/image.hpp"
#include "view/cpu_viewer/mesh.hpp"

namespace cpu_viewer {

/// An RGB picture and its metres per pixel, with what the model's load left out.
struct Rendered {
    imaging::Image image;
    double mpp = 0.0;
    std::optional<std::string> note;
};

class Viewer {
  public:
    /// A viewer with no model loaded; `threads` as for `rasterise` (1 = reference path).
    /// It works on the process's threads; with 0 (the CPUs the process may run on) a
    /// small picture is drawn on one thread, where waking the others costs more than
    /// they save.
    explicit Viewer(const analysis_core::Core& core, int threads = 0);

    std::optional<std::string> code;  ///< register code of the loaded model
    std::vector<MeshPart> parts;      ///< the loaded model
    /// The files of the loaded model that were left out (textures it is drawn
    /// without), one sentence each, joined by "; "; none when nothing was.
    std::optional<std::string> note;
    double az = 90.0;  ///< camera azimuth, degrees
    double el = 0.0;   ///< camera elevation, degrees
    double zoom = 1.0;
    bool fixed = false;  ///< fixed-scale framing (5 m / zoom image height)

    /// Makes `code` the loaded model; returns at once when it already is. Materials and
    /// textures must lie in the data root. On failure the model loaded before stays
    /// (unknown code, reader error, "No renderable mesh", a mesh over the memory budget).
    void load(const std::string& code);

    /// Draws the model with the camera fields; size is (width, height), each at least 100.
    Rendered render(const std::string& code, const std::string& mode, double scale, bool dark,
                    std::pair<int, int> size, bool grid = false);

    /// Empties the loaded parts.
    void close();

  private:
    const analysis_core::Core& core_;
    int threads_;
    int workers_;  // threads that share a render
    // Per-vertex screen positions and shades of the last render, kept so that the next
    // one reuses their memory.
    std::vector<std::vector<Vec3f>> projected_;
    std::vector<std::vector<float>> shades_;
};

}  // namespace cpu_viewer
