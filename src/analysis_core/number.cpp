// Range checks and the relative wind.

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string_view>

#include <locale.h>

#include <fmt/format.h>

#include "analysis_core/core.hpp"
#include "analysis_core/detail.hpp"
#include "analysis_core/numtext.hpp"

namespace analysis_core {
namespace {

// The white space that may surround a number: the ASCII blanks and the Unicode
// spaces that text pasted from a web page or a spreadsheet brings along (the
// no-break and typographic spaces, line and paragraph separators, and the
// byte-order mark a spreadsheet's UTF-8 export starts with).
constexpr std::string_view SPACES[] = {
    " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\u0085", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF",
};

std::string_view trimmed(std::string_view text) {
    for (bool more = true; more;) {
        more = false;
        for (std::string_view space : SPACES) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                more = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                more = true;
            }
        }
    }
    return text;
}

// Typed text as a message shows it: between single quotes, control characters
// as blanks, and cut after ECHO_CHARACTERS characters so that a long paste cannot
// fill the window.
constexpr std::size_t ECHO_CHARACTERS = 40;

std::string echo(std::string_view text) {
    std::string out = "'";
    std::size_t characters = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool starts_character = (c & 0xC0) != 0x80;
        if (starts_character && ++characters > ECHO_CHARACTERS) {
            out += "…";
            break;
        }
        out.push_back(c < 0x20 || c == 0x7f ? ' ' : ch);
    }
    return out + "'";
}

bool equals_word(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    return true;
}

// Whether `text` is a decimal number: sign, digits with an optional fraction,
// optional exponent. Hexadecimal and other forms strtod knows are refused.
bool is_decimal(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == text.size();
}

// The decimal point of strtod follows the C locale whatever the process locale is.
double read_decimal(const std::string& text) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(text.c_str(), nullptr, c_locale);
}

// The number a text holds, or none when it holds none.
std::optional<double> read_number(std::string_view body) {
    std::string_view word = body;
    bool negative = false;
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
        negative = word.front() == '-';
        word.remove_prefix(1);
    }
    if (equals_word(word, "inf") || equals_word(word, "infinity"))
        return negative ? -HUGE_VAL : HUGE_VAL;
    if (equals_word(word, "nan")) return std::nan("");
    return decimal(body);
}

constexpr double DEG_TO_RAD = std::numbers::pi / 180.0;
constexpr double RAD_TO_DEG = 180.0 / std::numbers::pi;

}  // namespace

std::optional<double> decimal(std::string_view text) {
    if (!is_decimal(text)) return std::nullopt;
    return read_decimal(std::string(text));
}

double number(double value, double low, double high, const std::string& label) {
    // A negative zero ("-0") is zero: no number shown or written carries its sign.
    if (std::isfinite(value) && low <= value && value <= high) return value == 0.0 ? 0.0 : value;
    throw ValueError(label + ": enter " + general(low) + "–" + general(high) + ".");
}

double number(const std::string& text, double low, double high, const std::string& label) {
    const std::string_view body = trimmed(text);
    const auto value = read_number(body);
    if (!value) throw ValueError(label + ": " + echo(body) + " is not a number.");
    return number(*value, low, high, label);
}

double floor_mod(double value, double modulus) {
    double r = std::fmod(value, modulus);
    if (r != 0.0) {
        if ((r < 0.0) != (modulus < 0.0)) r += modulus;
    } else {
        r = std::copysign(0.0, modulus);
    }
    // A tiny negative value wraps to the modulus itself after rounding; it is the start of the
    // range.
    return r >= modulus ? 0.0 : r;
}

Wind wind(double ambient, double direction, double walking, double heading) {
    ambient = number(ambient, 0, 300, "Wind speed");
    walking = number(walking, 0, 100, "Animal speed");
    const double a = direction * DEG_TO_RAD;
    const double h = heading * DEG_TO_RAD;
    const double east = ambient * std::sin(a) + walking * std::sin(h);
    const double north = ambient * std::cos(a) + walking * std::cos(h);
    const double speed = std::hypot(east, north);
    if (speed < CALM_MPH) return Wind{0.0, std::nullopt};
    const double bearing = std::atan2(east, north) * RAD_TO_DEG;
    return Wind{speed, floor_mod(bearing - heading, 360.0)};
}

Wind wind(const std::string& ambient, double direction, const std::string& walking,
          double heading) {
    const double ambient_mph = number(ambient, 0, 300, "Wind speed");
    const double walking_mph = number(walking, 0, 100, "Animal speed");
    return wind(ambient_mph, direction, walking_mph, heading);
}

}  // namespace analysis_core
