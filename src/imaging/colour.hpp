#pragma once
// "#rrggbb" colour texts, as the themes and palettes write them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace imaging {

/// The channels of "#rrggbb" (either case of hex digit), or nothing for any other text;
/// callers word their own error.
inline std::optional<std::array<std::uint8_t, 3>> parse_hex_colour(std::string_view text) {
    const auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::array<std::uint8_t, 3> rgb{};
    for (std::size_t k = 0; k < 3; ++k) {
        const int hi = digit(text[1 + 2 * k]);
        const int lo = digit(text[2 + 2 * k]);
        if (hi < 0 || lo < 0) return std::nullopt;
        rgb[k] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return rgb;
}

}  // namespace imaging
