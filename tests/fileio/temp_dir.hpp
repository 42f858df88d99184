/*
 * Lets tests write a file with put() and read it back whole with got(), in binary mode so that
 * contents compare byte for byte.
 */
#pragma once
// The shared temporary folder, and one-line file fixtures.

#include "shared/temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fileio::testing {

using qv_testing::TempDir;

inline void put(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened reads as empty.
inline std::string got(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fileio::testing
