#pragma once
// The number texts of the whole program, in one place. None of them shows a
// negative zero: a value that prints as zero prints without a minus sign.

#include <string>

namespace analysis_core {

/// Fixed-point text with `decimals` digits, rounded from the exact binary value,
/// an exact tie going to the even digit ("%.*f").
std::string fixed(double value, int decimals);

/// The general format with at most `significant` digits, as "%g" prints it:
/// trailing zeros and point dropped, exponent form outside 1e-4 .. 10^significant.
std::string general(double value, int significant = 6);

/// The shortest text that reads back to the same double; whole numbers keep ".0"
/// ("1.0", "0.8", "1e-05", "1e+16", "inf", "nan").
std::string shortest(double value);

/// A number cell of the CSV exports: the shortest round-trip digits, plain from
/// 1e-4 up to below 1e16, otherwise with an exponent of a sign and two digits at least.
std::string csv_number(double value);

}  // namespace analysis_core
