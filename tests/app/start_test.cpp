#include "fixture.hpp"

namespace app_test {
namespace {

TEST_F(WindowTest, StartsWithDefaultsWithoutPreferencesFile) {
    auto& app = open();
    EXPECT_EQ(app.v("theme"), "System");
    EXPECT_EQ(app.v("font"), "11");
    EXPECT_EQ(app.v("units"), "Both");
    EXPECT_EQ(app.v("animal"), "Alpha cow");
    EXPECT_EQ(app.v("ref"), "Alpha cow");
    EXPECT_EQ(tk->text("wm", "title", "."), "Quorvane | Vettrel");
    EXPECT_FALSE(app.result()) << "construction computes no result";
    EXPECT_TRUE(app.pending());
    tk->call("update");
    EXPECT_EQ(tk->text("winfo", "width", "."), "1280");
    EXPECT_EQ(tk->text("winfo", "height", "."), "850");
    EXPECT_EQ(tk->text("wm", "minsize", "."), "1000 690");
    settle();
    ASSERT_TRUE(app.result());
    EXPECT_EQ(status(), "Ready • area interpolated between 5° mesh projections.");
}

}  // namespace
}  // namespace app_test
