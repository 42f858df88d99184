// The window on a screen smaller than its need: a program of its own, as the
// second screen's display connection stays open for the rest of a program's tests.
#include "fixture.hpp"

namespace app_test {
namespace {

using SmallScreenTest = WidgetTest;

// On a screen smaller than the window's need the rows wrap: every control of every
// page is inside the window at its requested size, and the Graphs list shows its scroll bar while
// it hides rows, with a selected row in view.
TEST_F(SmallScreenTest, EveryControlIsWhole) {
    const auto screen = small_screen();
    if (!screen) GTEST_SKIP() << "no display";
    tk_args = {"-display", *screen};
    const char* const CONTROLS[] = {"TButton", "TCheckbutton", "TEntry",
                                    "TLabel",  "TCombobox",    "Listbox"};
    for (const char* theme : {"Light", "Dark"}) {
        for (const int size : {11, 14, 16}) {
            SCOPED_TRACE(std::string(theme) + " text " + std::to_string(size));
            write_file(prefs_file(),
                       "{\"font\": " + std::to_string(size) + ", \"theme\": \"" + theme + "\"}");
            try {
                open();
            } catch (const tk::Error&) {
                GTEST_SKIP() << "the X server has no small screen";
            }
            ASSERT_EQ(number({"winfo", "screenwidth", "."}), 1024);
            for (const auto& page :
                 {window->chrome().explore_page(), window->chrome().compare_page(),
                  window->chrome().graphs_page()}) {
                window->chrome().select(page);
                settle();
                tk->call("update");
                settle();
                tk->call("update");
                EXPECT_LE(width("."), 1024);
                EXPECT_LE(height("."), 700);
                const int x0 = number({"winfo", "rootx", "."});
                const int y0 = number({"winfo", "rooty", "."});
                for (const auto& path : mapped_below(".")) {
                    const std::string cls = tk->text("winfo", "class", path);
                    if (std::find(std::begin(CONTROLS), std::end(CONTROLS), cls) ==
                        std::end(CONTROLS))
                        continue;
                    // The controls column and the list scroll; the column's widths
                    // have a test of their own.
                    if (path.starts_with(controls())) continue;
                    EXPECT_GE(width(path), reqwidth(path)) << path;
                    if (cls != "Listbox") {
                        EXPECT_GE(height(path), reqheight(path)) << path;
                    }
                    const int x = number({"winfo", "rootx", path}) - x0;
                    const int y = number({"winfo", "rooty", path}) - y0;
                    EXPECT_GE(x, 0) << path;
                    EXPECT_GE(y, 0) << path;
                    EXPECT_LE(x + width(path), width(".")) << path;
                    EXPECT_LE(y + height(path), height(".")) << path;
                }
            }
            const std::string list = window->chrome().graphs_page() + ".body.animals.list";
            const auto view = tk->call(list, "yview").list();
            const bool hidden = tk->to_double(view.at(0)) > 0 || tk->to_double(view.at(1)) < 1;
            EXPECT_EQ(tk->text("winfo", "ismapped",
                               window->chrome().graphs_page() + ".body.animals.scroll"),
                      hidden ? "1" : "0");
            bool selected_shown = false;
            for (const auto& row : tk->call(list, "curselection").list())
                selected_shown |= !tk->call(list, "bbox", row).list().empty();
            EXPECT_TRUE(selected_shown);
            EXPECT_TRUE(errors.empty());
            TearDown();
        }
    }
}

}  // namespace
}  // namespace app_test
