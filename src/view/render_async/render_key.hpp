#pragma once
// The records that cross between the window and the render worker.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace render_async {

/// What the view asks the worker to draw; compared by value, field by field.
struct RenderKey {
    std::string code;  ///< model code
    std::string mode;  ///< display mode text
    double scale = 1.0;
    bool dark = false;
    std::pair<int, int> size{100, 100};  ///< (width, height) in pixels
    bool grid = false;
    double az = 90.0;  ///< degrees
    double el = 0.0;   ///< degrees
    double zoom = 1.0;
    bool fixed = false;

    bool operator==(const RenderKey&) const = default;
};

/// The answer to one key: a picture, or a failure with its error text. An error
/// may carry an empty text; it is still a failure, told by `error` being set.
/// A picture may come with a note: what the model is drawn without (a texture
/// that could not be read), for the status line.
struct RenderReply {
    RenderKey key;
    std::optional<std::vector<std::uint8_t>> pixels;  ///< RGB, rows from the top
    std::optional<std::pair<int, int>> size;          ///< (width, height)
    std::optional<double> mpp;                        ///< metres per pixel
    std::optional<std::string> error;
    std::optional<std::string> note{};

    /// True for a complete picture: pixels, size and metres per pixel, and no error.
    bool has_picture() const { return !error && pixels && size && mpp; }
    /// Every reply without a picture is a failure, whatever its error text.
    bool failed() const { return !has_picture(); }

    bool operator==(const RenderReply&) const = default;
};

/// The failure text of a render that timed out or whose worker died.
inline constexpr const char* STOPPED_TEXT =
    "Renderer stopped or timed out; select another view to retry.";

}  // namespace render_async
