// A failed allocation in the bands that resample or encode a large image on several
// threads ends the call with std::bad_alloc wherever it happens, and the next call
// gives the whole result.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "failing_new.hpp"
#include "imaging/image.hpp"

namespace imaging {
namespace {

Image noise(int w, int h, int channels) {
    Image image(w, h, channels);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    return image;
}

TEST(BandFailure, EndsTheCallAndLeavesTheNextWhole) {
    const Image grey = noise(400, 300, 1);
    const Image rgb = noise(1600, 1200, 3);
    using Bytes = std::vector<std::uint8_t>;
    const struct {
        const char* name;
        std::function<Bytes()> call;
    } cases[] = {
        {"bilinear enlargement", [&] { return resize(grey, 1200, 900, Filter::Bilinear).pixels; }},
        {"bilinear reduction", [&] { return resize(rgb, 800, 600, Filter::Bilinear).pixels; }},
        {"Lanczos-3", [&] { return resize(grey, 1200, 900, Filter::Lanczos3).pixels; }},
        {"words",
         [&] {
             std::vector<std::uint32_t> words(std::size_t{1200} * 900);
             resize_xrgb(grey, 1200, 900, words.data(), 1200);
             Bytes bytes(words.size() * 4);
             std::memcpy(bytes.data(), words.data(), bytes.size());
             return bytes;
         }},
        {"PNG pieces", [&] { return encode_png_parallel(rgb, 2, 4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes whole = c.call();
        failing_new::fail_each(
            40, [&] { c.call(); }, [&] { EXPECT_EQ(c.call(), whole); });
    }
}

}  // namespace
}  // namespace imaging
