/*
 * Fills a chart cache past its limit and checks which keys remain, in which order, and what a
 * repeated key does.
 */
#include <gtest/gtest.h>

#include "charts/chart_cache.hpp"

namespace charts {
namespace {

// A one-byte image, enough to tell entries apart by content.
Png bytes(std::uint8_t b) {
    return std::make_shared<const std::vector<std::uint8_t>>(1, b);
}

TEST(ChartCache, KeepsTheLastEightByInsertion) {
    ChartCache cache;
    for (int i = 1; i <= 9; ++i) cache.insert("k" + std::to_string(i), bytes(std::uint8_t(i)));
    EXPECT_EQ(cache.size(), 8u);
    EXPECT_EQ(cache.find("k1"), nullptr);
    ASSERT_NE(cache.find("k2"), nullptr);  // a look-up does not move it
    EXPECT_EQ((*cache.find("k2"))[0], 2);
    // Again a ninth key: k2 is now the oldest insertion and goes, despite the look-ups just made.
    cache.insert("k1", bytes(1));
    EXPECT_EQ(cache.find("k2"), nullptr);
    EXPECT_EQ(cache.keys(),
              (std::vector<std::string>{"k3", "k4", "k5", "k6", "k7", "k8", "k9", "k1"}));
    cache.insert("k5", bytes(50));  // same key: replaced where it stands
    EXPECT_EQ(cache.keys()[2], "k5");
    EXPECT_EQ((*cache.find("k5"))[0], 50);
}

}  // namespace
}  // namespace charts
