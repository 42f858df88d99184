#include <gtest/gtest.h>

#include "app/platform.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Platform, CaptureOutputOfAChild) {
    EXPECT_EQ(app::run_capture({"printf", "%s", "[exit] $x {"}, 2000ms), "[exit] $x {");
    EXPECT_FALSE(app::run_capture({"no-such-program-qv"}, 2000ms));
}

TEST(Platform, CaptureGivesUpAfterItsLimit) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(app::run_capture({"sleep", "5"}, 100ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(Platform, DarkAnswer) {
    EXPECT_TRUE(app::dark_answer(std::string("Dark\n"), std::nullopt));
    EXPECT_FALSE(app::dark_answer(std::string("Light"), std::nullopt));
    EXPECT_FALSE(app::dark_answer(std::string(""), std::string("'default'\n")));
    EXPECT_TRUE(app::dark_answer(std::nullopt, std::string("'prefer-dark'\n")));
    EXPECT_FALSE(app::dark_answer(std::nullopt, std::nullopt));
}

TEST(Platform, SpawnWithoutWaiting) {
    EXPECT_TRUE(app::spawn_detached({"true"}));
    EXPECT_FALSE(app::spawn_detached({"no-such-program-qv"}));
    EXPECT_TRUE(app::on_path("sh"));
    EXPECT_FALSE(app::on_path("no-such-program-qv"));
}

}  // namespace
