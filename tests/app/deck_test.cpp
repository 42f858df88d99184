/*
 * Drives a TabDeck inside a real Tk interpreter, with three empty frames added as its pages. The
 * tests change page either through select() or by invoking a tab button. They then compare the
 * deck's own answers with what Tk reports about widget styles, placement and sizes. A counter fed
 * by on_change shows which actions count as a change of page.
 */
#include <gtest/gtest.h>

#include "app/deck.hpp"
#include "tk/interp.hpp"

namespace {

class DeckTest : public ::testing::Test {
  protected:
    DeckTest() : tk("deck_test", {}), deck(tk, ".deck") {
        tk.call("pack", deck.path(), "-fill", "both", "-expand", 1);
        for (const char* name : {"one", "two", "three"}) {
            // Pages are children of the deck's body, so their paths extend body(), as in body() +
            // ".one".
            pages.push_back(deck.body() + "." + name);
            tk.call("ttk::frame", pages.back());
        }
        deck.add(pages[0], "Explore animal");
        deck.add(pages[1], "Compare");
        deck.add(pages[2], "Graphs");
        // Set after the three add calls, so the counter starts with all pages in place.
        deck.on_change = [this] { ++changes; };
    }
    std::string style(int i) {
        return tk.text(deck.buttons()[static_cast<std::size_t>(i)], "cget", "-style");
    }

    // Declared before the deck, which is built on it and so is destroyed first.
    tk::Interp tk;
    app::TabDeck deck;
    std::vector<std::string> pages;
    int changes = 0;
};

TEST_F(DeckTest, FirstPageShownAtOnceWithoutCallback) {
    EXPECT_EQ(deck.select(), pages[0]);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(style(0), "ActiveTab.TButton");
    EXPECT_EQ(style(1), "TButton");
    EXPECT_EQ(style(2), "TButton");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(deck.index(pages[static_cast<std::size_t>(i)]), i);
    EXPECT_EQ(tk.text(deck.buttons()[1], "cget", "-text"), "Compare");
}

TEST_F(DeckTest, SelectByPathShowsAndRestyles) {
    EXPECT_EQ(deck.select(std::string(pages[1])), pages[1]);
    EXPECT_EQ(deck.select(), pages[1]);
    EXPECT_EQ(deck.index(deck.select()), 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(style(0), "TButton");
    EXPECT_EQ(style(1), "ActiveTab.TButton");
    // Tk answers "place info" with an empty string for a widget that place does not manage.
    EXPECT_EQ(tk.text("place", "info", pages[0]), "") << "the old page is no longer placed";
}

TEST_F(DeckTest, TabButtonOfThePageOnShowChangesNothing) {
    tk.call(deck.buttons()[0], "invoke");
    EXPECT_EQ(changes, 0);
    tk.call(deck.buttons()[2], "invoke");
    EXPECT_EQ(deck.select(), pages[2]);
    EXPECT_EQ(changes, 1);
}

TEST_F(DeckTest, UnknownPageFailsBeforeAnythingChanges) {
    EXPECT_THROW(deck.index(".nowhere"), tk::Error);
    EXPECT_THROW(deck.select(std::string(".nowhere")), tk::Error);
    EXPECT_EQ(deck.select(), pages[0]);
    EXPECT_EQ(changes, 0);
}

TEST_F(DeckTest, PagesKeepTheirContentsAndNeverGrowTheBody) {
    tk.call("wm", "geometry", ".", "400x300");
    // A 2000 pixel child in a 400 pixel window would stretch the body if page sizes were passed
    // upwards.
    const std::string big = pages[2] + ".big";
    tk.call("frame", big, "-width", 2000, "-height", 2000);
    tk.call("pack", big);
    tk.call("label", pages[0] + ".l", "-text", "kept");
    tk.call("pack", pages[0] + ".l");
    deck.select(std::string(pages[2]));
    tk.call("update");
    EXPECT_EQ(tk.text("winfo", "width", "."), "400");
    EXPECT_EQ(tk.text("winfo", "width", pages[2]), tk.text("winfo", "width", deck.body()));
    deck.select(std::string(pages[0]));
    tk.call("update");
    EXPECT_EQ(tk.text(pages[0] + ".l", "cget", "-text"), "kept");
    EXPECT_EQ(tk.text("winfo", "ismapped", pages[0] + ".l"), "1");
}

}  // namespace
