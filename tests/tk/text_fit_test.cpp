// Breaking texts into lines: every character 10 pixels wide, the ellipsis too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tk/text_fit.hpp"

namespace {

// Counts characters by skipping UTF-8 continuation bytes, those of the form 10xxxxxx. "°" is two
// bytes and "…" three, yet each measures 10 pixels.
int width(std::string_view text) {
    int characters = 0;
    for (char byte : text)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
    return 10 * characters;
}

// One call of fit_text and its expected result. The room is in pixels, a most of 0 sets no limit
// on the lines, and glue keeps a number on the same line as its unit where the room allows.
struct Case {
    const char* what;
    const char* text;
    int room;
    int most;
    bool glue;
    std::vector<std::string> lines;
    bool shortened;
};

TEST(FitText, LinesAsTheCasesSay) {
    // Where lines are cut off, the ellipsis needs room too: in "aa bb cc dd" at 20 pixels and two
    // lines, "bb" fills the second line, so it gives up a character and becomes "b…".
    const Case cases[] = {
        {"fits", "Ready", 100, 2, false, {"Ready"}, false},
        {"empty", "", 100, 2, false, {""}, false},
        {"at blanks", "aaa bbb ccc", 70, 0, false, {"aaa bbb", "ccc"}, false},
        {"exactly the room", "aaa bbb", 70, 0, false, {"aaa bbb"}, false},
        {"line feeds kept", "ab\n\ncd", 100, 0, false, {"ab", "", "cd"}, false},
        {"a long word between characters", "abcdefgh", 30, 0, false, {"abc", "def", "gh"}, false},
        {"characters, not bytes", "°°°°", 20, 0, false, {"°°", "°°"}, false},
        {"a room below one character", "ab", 1, 0, false, {"a", "b"}, false},
        {"Tk would split the quantity",
         "wind: 300.00 mph / 134.11 m/s",
         120,
         0,
         false,
         {"wind: 300.00", "mph / 134.11", "m/s"},
         false},
        {"the number keeps its unit",
         "wind: 300.00 mph / 134.11 m/s",
         120,
         0,
         true,
         {"wind:", "300.00 mph /", "134.11 m/s"},
         false},
        {"a quantity wider than the room breaks",
         "134.11 m/s",
         60,
         0,
         true,
         {"134.11", "m/s"},
         false},
        {"no unit after a word", "at 90° view", 50, 0, true, {"at", "90°", "view"}, false},
        {"shortened on the last line", "aaa bbb ccc ddd", 70, 1, false, {"aaa bb…"}, true},
        {"the ellipsis after a whole line", "aaa bbb ccc", 80, 1, false, {"aaa bbb…"}, true},
        {"no blank before the ellipsis", "aaaaaa bbb", 80, 1, false, {"aaaaaa…"}, true},
        {"most lines kept", "aa bb cc dd", 20, 2, false, {"aa", "b…"}, true},
        {"room for the ellipsis only", "aa bb", 10, 1, false, {"…"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const tk::FittedText fitted = tk::fit_text(c.text, c.room, c.most, c.glue, width);
        EXPECT_EQ(fitted.lines, c.lines);
        EXPECT_EQ(fitted.shortened, c.shortened);
    }
}

// An empty line in the middle survives as two line feeds in a row.
TEST(FitText, JoinedByLineFeeds) {
    EXPECT_EQ((tk::FittedText{{"a", "", "b"}, false}).joined(), "a\n\nb");
}

// What the Compare page's name column shows in `room`.
std::string whole_or_shortened(const std::string& text, int room) {
    // Text that fits never reaches with_ellipsis, which is why an empty text in no room stays
    // empty instead of becoming an ellipsis.
    return width(text) <= room ? text : tk::with_ellipsis(text, room, width);
}

// "Alpha cow" measures 90. At 89 the ellipsis takes 10 and leaves 79, enough for seven characters,
// "Alpha c". At 70 six are left, and the sixth is the blank that is dropped.
TEST(FitTextTest, WholeOrShortenedWithAnEllipsis) {
    const struct {
        const char* text;
        int room;
        const char* shown;
    } cases[] = {
        {"Alpha cow", 90, "Alpha cow"},    // exactly fits
        {"Alpha cow", 89, "Alpha c…"},     // one pixel short
        {"Alpha cow", 70, "Alpha…"},       // the blank before the cut goes
        {"Gämse im Ödland", 50, "Gäms…"},  // whole characters only
        {"Alpha cow", 10, "…"},            // room for the ellipsis alone
        {"Alpha cow", 0, "…"},             // no room at all
        {"", 0, ""},                       // nothing to shorten
    };
    for (const auto& c : cases)
        EXPECT_EQ(whole_or_shortened(c.text, c.room), c.shown) << c.text << " in " << c.room;
}

}  // namespace
