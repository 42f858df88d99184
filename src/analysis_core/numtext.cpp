#include "analysis_core/numtext.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include <fmt/format.h>

namespace analysis_core {

namespace {

// A value that prints as zero prints without a sign: "-0.00" and "-0" read as
// a number below zero that is not there.
std::string unsigned_zero(std::string text) {
    if (text.starts_with('-') && text.find_first_not_of("0.", 1) == std::string::npos)
        text.erase(0, 1);
    return text;
}

}  // namespace

std::string fixed(double value, int decimals) {
    return unsigned_zero(fmt::format("{:.{}f}", value, decimals < 0 ? 0 : decimals));
}

std::string general(double value, int significant) {
    return unsigned_zero(fmt::format("{:.{}g}", value, significant < 1 ? 1 : significant));
}

std::string shortest(double value) {
    if (value == 0.0) return "0.0";
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // The shortest round-trip digits in exponent form, e.g. "-1.2345e+02";
    // they are laid out again below the way Python's repr does it.
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));

    std::string out;
    if (text.front() == '-') {
        out.push_back('-');
        text.remove_prefix(1);
    }
    const std::size_t e_pos = text.find('e');
    const int exponent = std::atoi(std::string(text.substr(e_pos + 1)).c_str());
    std::string digits;
    for (char c : text.substr(0, e_pos))
        if (c != '.') digits.push_back(c);

    if (exponent < -4 || exponent >= 16) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out += fmt::format("e{}{:02d}", exponent < 0 ? '-' : '+', std::abs(exponent));
        return out;
    }
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
    } else {
        out.append(digits, 0, whole);
        out.push_back('.');
        out.append(digits, whole);
    }
    return out;
}

std::string csv_number(double value) {
    return shortest(value);
}

}  // namespace analysis_core
