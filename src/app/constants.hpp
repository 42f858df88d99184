#pragma once
// The program's constants.

#include <filesystem>

namespace app {

/// The project's version, from the top-level CMakeLists.txt.
inline constexpr const char* VERSION = QV_VERSION;
inline constexpr const char* TITLE = "Quorvane | Vettrel";
/// The book's web page, fixed at build time (CMake cache variable QV_BOOK_URL).
inline constexpr const char* BOOK_URL = QV_BOOK_URL;

/// The stored text sizes taken as they are: the window can still be laid out and
/// started at either end.
inline constexpr int SMALLEST_TEXT_SIZE = 6;
inline constexpr int LARGEST_TEXT_SIZE = 32;

/// The window's minimum size, where the screen has room for it.
inline constexpr int MIN_WIDTH = 1000;
inline constexpr int MIN_HEIGHT = 690;

/// The user manual beside the model data.
inline std::filesystem::path manual_path(const std::filesystem::path& base) {
    return base / "User_Manual.pdf";
}

}  // namespace app
