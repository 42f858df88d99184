#pragma once
// The scan-conversion of mesh parts into a colour and a depth buffer.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "imaging/colour.hpp"
#include "view/cpu_viewer/mesh.hpp"

namespace cpu_viewer {

using imaging::Rgb;

enum class Mode { Silhouette, Shaded, Textured, Wireframe };
/// "Silhouette", "Wireframe", "Textured model"; every other text draws the shaded model.
Mode mode_from_text(std::string_view text);

/// The colour buffer (RGB, row by row from the top) and the depth buffer (larger is
/// nearer, −∞ where nothing was drawn) of one render.
struct Buffers {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> rgb;
    std::vector<float> depth;
    Buffers(int width, int height, Rgb fill);
};

/// Draws a one-pixel line between two points (pixel coordinates), clipped to the image.
void draw_line(Buffers& buffers, float x0, float y0, float x1, float y1, Rgb colour);

/// Rasterises one part: pixel centres inside a face (weights >= −1e-5, both windings,
/// degenerate faces skipped) whose depth is >= the buffer's are drawn; the greatest depth
/// wins, the later face at equal depth. `projected` and `shade` hold one entry per vertex.
/// `threads` > 1 splits the image into row bands that each thread owns whole; 1 is the
/// plain reference path; 0 uses the CPUs the process may run on, at most 8. Every count
/// gives the same image.
void rasterise(Buffers& buffers, const MeshPart& part, std::span<const Vec3f> projected,
               std::span<const float> shade, Mode mode, Rgb ink, Rgb bg, int threads = 1);

/// One part with its projected vertices and per-vertex shades.
struct PartInput {
    const MeshPart& part;
    std::span<const Vec3f> projected;
    std::span<const float> shade;
};

/// Rasterises the parts in order into the same buffers, as one `rasterise` call per part
/// would, with one set of threads for all of them.
void rasterise(Buffers& buffers, std::span<const PartInput> parts, Mode mode, Rgb ink, Rgb bg,
               int threads = 1);

}  // namespace cpu_viewer
