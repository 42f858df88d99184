#pragma once
// A picture for canvas image items that the program repaints often and whole.
// A Tk photo keeps its own 32-bit copy, converts it for the screen and sends it
// to the X server on every change, several milliseconds for a canvas-sized
// picture. A picture instead takes x8r8g8b8 words (0x00RRGGBB), which is what a
// 24-bit TrueColor X server shows, and hands them over as they are: through
// shared memory where the server can attach it, else in the request. Where the
// server wants another pixel layout, the words go through a photo.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tk/interp.hpp"

namespace tk {

class Picture {
  public:
    enum class Path {
        Shared,  // the words in shared memory, the server reads them there
        Plain,   // the words sent in the request
        Photo,   // converted through a Tk photo
    };

    /// An empty picture with a fresh image name, on the fastest path the main
    /// window's display allows, never faster than `fastest`.
    explicit Picture(Interp& interp, Path fastest = Path::Shared);
    Picture(Picture&& other) noexcept;
    Picture& operator=(Picture&& other) noexcept;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture();

    /// The image name, for -image options and canvas items.
    const std::string& name() const { return name_; }
    Path path() const;

    /// Room for a `width` × `height` picture: rows from the top, `width` words
    /// apart. The picture on show stays until show(); what the room held before is
    /// not kept. Error for an empty size.
    std::span<std::uint32_t> prepare(int width, int height);
    /// Shows what was written to the room of the last prepare().
    void show();

  private:
    struct State;
    Interp* interp_ = nullptr;
    std::string name_;
    std::unique_ptr<State> state_;
};

}  // namespace tk
