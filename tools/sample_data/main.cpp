// sample_data <data root> [--report]
// Writes the sample data set under the data root; --report lists the models.

#include <chrono>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "data_set.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--report") != 0)) {
        std::cerr << "usage: sample_data <data root> [--report]\n";
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        const std::filesystem::path base = argv[1];
        sample_data::generate(base);
        if (argc == 3) {
            std::ifstream in(base / "ch12_model_work" / "projection_index_full.json");
            const auto index = nlohmann::json::parse(in);
            std::ifstream reg(base / "ch12_model_work" / "model_register.json");
            const auto models = nlohmann::json::parse(reg)["models"];
            for (const auto& m : models) {
                const auto& rec = index["models"][m["code"].get<std::string>()];
                const auto& d = rec["bounding_dimensions_m"];
                fmt::print(
                    "{} {:28} withers {:.2f} m  L {:.2f} W {:.2f} H {:.2f} m  front {:.3f} "
                    "side {:.3f} m2\n",
                    m["code"].get<std::string>(), m["id"].get<std::string>(),
                    m["withers_target_m"].get<double>(), d["x_length"].get<double>(),
                    d["y_width"].get<double>(), d["z_height"].get<double>(),
                    rec["projections"]["0"]["area_m2"].get<double>(),
                    rec["projections"]["90"]["area_m2"].get<double>());
            }
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            fmt::print("generated in {:.2f} s\n", took.count());
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "sample_data: " << e.what() << "\n";
        return 1;
    }
}
