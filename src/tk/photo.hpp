#pragma once
// Photo images filled from raw pixel buffers (no PNG round trip on the way to Tk).

#include <cstdint>
#include <filesystem>
#include <string>

#include "tk/interp.hpp"

namespace tk {

/// An owned Tk photo image; deleted with its owner.
class Photo {
  public:
    /// An empty photo with a fresh name.
    explicit Photo(Interp& interp);
    /// A photo read by Tk from an image file; Error when Tk cannot read it.
    static Photo from_file(Interp& interp, const std::filesystem::path& file);
    Photo(Photo&& other) noexcept;
    Photo& operator=(Photo&& other) noexcept;
    Photo(const Photo&) = delete;
    Photo& operator=(const Photo&) = delete;
    ~Photo();

    /// The image name, for -image options and canvas items.
    const std::string& name() const { return name_; }
    int width() const;
    int height() const;

    /// Replaces the picture with `width` × `height` pixels, rows from the top,
    /// 3 bytes (RGB) or 4 bytes (RGBA) a pixel. Error when Tk refuses it.
    void put_rgb(const std::uint8_t* pixels, int width, int height);
    void put_rgba(const std::uint8_t* pixels, int width, int height);

  private:
    Photo(Interp& interp, std::string name) : interp_(&interp), name_(std::move(name)) {}
    void put(const std::uint8_t* pixels, int width, int height, int channels);
    Interp* interp_ = nullptr;
    std::string name_;
};

}  // namespace tk
