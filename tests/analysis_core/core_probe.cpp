// Makes a Core from the executable path given as its argument and reports a
// failure the way the program's start-up does: the message on standard error, status 1.

#include <exception>
#include <iostream>

#include "analysis_core/core.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: core_probe <executable path>\n";
        return 2;
    }
    try {
        const auto core = analysis_core::Core::from_executable(argv[1]);
        std::cout << core.models().size() << " models\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
