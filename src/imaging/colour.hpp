#pragma once
// Colours as the pictures hold them, and the "#rrggbb" texts the themes and
// palettes write them in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace imaging {

/// An RGB colour, each channel 0..255 as the 8-bit images store it.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

/// The colour of "#rrggbb" (either case of hex digit), or nothing for any other text;
/// callers word their own error.
inline std::optional<Rgb> parse_hex_colour(std::string_view text) {
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const auto channel = [&](std::size_t at) -> std::optional<std::uint8_t> {
        const int hi = digit(text[at]);
        const int lo = digit(text[at + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        return static_cast<std::uint8_t>(hi * 16 + lo);
    };
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    const auto r = channel(1), g = channel(3), b = channel(5);
    if (!r || !g || !b) return std::nullopt;
    return Rgb{*r, *g, *b};
}

}  // namespace imaging
