// sample_data <data root> [--report]
// Writes the sample data set under the data root; --report lists the models.

#include <chrono>
#include <cstring>
#include <exception>
#include <iostream>

#include <fmt/format.h>

#include "data_set.hpp"

// Exits with 2 for wrong arguments, 1 when an exception is caught and 0 on success. The order of
// the argument test matters: argv[2] is read only once argc is known to be 3.
int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--report") != 0)) {
        std::cerr << "usage: sample_data <data root> [--report]\n";
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const std::filesystem::path base = argv[1];
        const auto summary = sample_data::generate(base);
        if (argc == 3) {
            for (const auto& m : summary) {
                fmt::print(
                    "{} {:28} withers {:.2f} m  {:.2f} x {:.2f} x {:.2f} m  {:7} triangles  "
                    "front {:.3f} m2  broadside {:.3f} m2\n",
                    m.code, m.id, m.withers_m, m.size_m[0], m.size_m[1], m.size_m[2], m.triangles,
                    m.front_m2, m.broadside_m2);
            }
            // The clock is read after the table is printed, so the reported time includes the
            // printing as well as the generation. Without --report nothing is written to standard
            // output here.
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            fmt::print("generated in {:.2f} s\n", took.count());
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "sample_data: " << e.what() << "\n";
        return 1;
    }
}
