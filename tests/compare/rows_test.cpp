/*
 * Checks how comparison rows become cell texts, percentages, identifiers, sort keys and JSON
 * records. Tests of rows start from row() and adjust a member or two. Percentages take two steps:
 * reference_force picks the force to measure against, then set_differences stores the results in
 * the rows, where cells() shows them as the ninth text.
 */
#include <gtest/gtest.h>

#include <limits>

#include "compare/rows.hpp"

namespace {

using compare::Row;

// Without an angle the area is absent too and the wind is 0, the calm-air form. The range is three
// to five quarters of the force, so 10 gives 7.5 to 12.5.
Row row(const std::string& code, double force, std::optional<double> angle = 90.0) {
    Row r;
    r.result.code = code;
    r.result.subject = "Animal " + code;
    r.result.angle_deg = angle;
    r.result.area_m2 = angle ? std::optional<double>(1.25) : std::nullopt;
    r.result.relative_wind_mph = angle ? 30.0 : 0.0;
    r.result.assumed_cd = 0.8;
    r.result.scale = 1.0;
    r.result.force_n = force;
    r.result.force_low_n = force * 0.75;
    r.result.force_high_n = force * 1.25;
    return r;
}

TEST(Cells, NineTextsWithDashesAndDecimals) {
    Row r = row("AA", 7.5);
    r.result.scale = 0.125;  // an exact tie rounds to the even digit
    r.reference_difference_pct = 100.0;
    // Both ends of the range are ties as well: 7.5 * 0.75 = 5.625 goes down to 5.62, and 7.5 *
    // 1.25 = 9.375 goes up to 9.38.
    EXPECT_EQ(compare::cells(r),
              (std::vector<std::string>{"Animal AA", "0.12", "90.0", "30.00", "0.80", "1.250",
                                        "7.50", "5.62–9.38", "+100.0"}));
}

TEST(Cells, CalmAirShowsEmDashes) {
    Row r = row("AA", 0.0, std::nullopt);
    auto texts = compare::cells(r);
    EXPECT_EQ(texts[2], "—");
    EXPECT_EQ(texts[5], "—");
    EXPECT_EQ(texts[6], "0.00");
    EXPECT_EQ(texts[7], "0.00–0.00");
    EXPECT_EQ(texts[8], "—");
}

TEST(Cells, LabelNamesACapturedRow) {
    Row r = row("AA", 1.0);
    r.label = "Animal AA / condition 3";
    EXPECT_EQ(compare::cells(r)[0], "Animal AA / condition 3");
    EXPECT_EQ(compare::row_name(r), "Animal AA / condition 3");
}

TEST(Differences, SignedPercentOfTheFirstReferenceRow) {
    // The second AA row is measured against the first like any other: (40 - 10) / 10 gives +300.0.
    // A force of 0 gives -100.0, not a dash.
    std::vector<Row> rows{row("AA", 10.0), row("BB", 20.0), row("CC", 5.0), row("AA", 40.0),
                          row("DD", 0.0, std::nullopt)};
    auto force = compare::reference_force(rows, std::string("AA"));
    ASSERT_EQ(force, 10.0);  // the first row of the reference animal
    compare::set_differences(rows, force);
    std::vector<std::string> texts;
    for (const auto& r : rows) texts.push_back(compare::cells(r)[8]);
    EXPECT_EQ(texts, (std::vector<std::string>{"+0.0", "+100.0", "-50.0", "+300.0", "-100.0"}));
}

TEST(Differences, TheSignIsTheValuesNotTheRoundedTexts) {
    // The sign is taken before rounding, so -1e-300 keeps its minus, while negative zero isn't
    // below zero and gets a plus.
    const std::pair<double, const char*> cases[] = {
        {-0.03, "-0.0"}, {-0.05, "-0.1"},   {0.03, "+0.0"},    {0.0, "+0.0"},
        {-0.0, "+0.0"},  {-1e-300, "-0.0"}, {-12.34, "-12.3"}, {99.96, "+100.0"}};
    for (const auto& [pct, text] : cases) {
        Row r = row("AA", 1.0);
        r.reference_difference_pct = pct;
        EXPECT_EQ(compare::cells(r)[8], text) << pct;
    }
}

TEST(Differences, NoUsableReferenceGivesNone) {
    std::vector<Row> rows{row("AA", 0.0), row("BB", 20.0)};
    // The reference force is 0 and can't be a divisor, the code isn't among the rows, or no animal
    // is chosen.
    for (auto ref : {std::optional<std::string>("AA"), std::optional<std::string>("ZZ"),
                     std::optional<std::string>()}) {
        compare::set_differences(rows, compare::reference_force(rows, ref));
        for (const auto& r : rows) {
            EXPECT_FALSE(r.reference_difference_pct);
            EXPECT_EQ(compare::cells(r)[8], "—");
        }
    }
}

TEST(Differences, AnOverflowingDifferenceFailsNamingTheRow) {
    // 1e300 / 4.9e-324 is about 2e623, far above the largest double. AA differs from itself by 0,
    // so the error must name BB.
    std::vector<Row> rows{row("AA", std::numeric_limits<double>::denorm_min()), row("BB", 1e300)};
    try {
        compare::set_differences(rows, compare::reference_force(rows, std::string("AA")));
        ADD_FAILURE() << "no error";
    } catch (const analysis_core::ValueError& e) {
        EXPECT_STREQ(
            e.what(),
            "The difference of Animal BB to the reference animal is too large to compute.");
    }
}

TEST(RowId, CodesOrCapturePositions) {
    Row r = row("AA", 1.0);
    EXPECT_EQ(compare::row_id("All animals", 4, r), "AA");
    EXPECT_EQ(compare::row_id("Captured conditions", 0, r), "r0");
    EXPECT_EQ(compare::row_id("Captured conditions", 12, r), "r12");
}

TEST(ParseDecimal, WholeTextOnly) {
    // Spaces are accepted around a number but not inside it; inf, nan and hexadecimal are refused
    // although strtod would take them.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12.5", 12.5},    {"+0.0", 0.0},   {"-50.0", -50.0}, {" 7 ", 7.0},      {".5", 0.5},
        {"5.", 5.0},       {"1e3", 1000.0}, {"2.5E-1", 0.25}, {"—", {}},         {"", {}},
        {"1.00–2.00", {}}, {"inf", {}},     {"nan", {}},      {"0x10", {}},      {"1e", {}},
        {".", {}},         {"+", {}},       {"12 5", {}},     {"Alpha cow", {}}, {"1,5", {}},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(compare::parse_decimal(text), value);
    }
}

TEST(SortKey, NumbersByValueBeforeTextsByCodePoint) {
    using compare::sort_key;
    EXPECT_TRUE(sort_key("-50.0") < sort_key("+0.0"));
    EXPECT_TRUE(sort_key("+0.0") < sort_key("+100.0"));
    EXPECT_TRUE(sort_key("9.5") < sort_key("10"));
    EXPECT_TRUE(sort_key("1e9") < sort_key("—"));
    // Ranges aren't decimals and compare as text: '1' comes before '2' although 100 is larger.
    EXPECT_TRUE(sort_key("100.00–200.00") < sort_key("20.00–30.00"));
    EXPECT_TRUE(sort_key("Zebu") < sort_key("alpaca"));
    EXPECT_TRUE(sort_key("z") < sort_key("é"));
    // Neither is less than the other, so a stable sort leaves equal values with different
    // spellings in place.
    EXPECT_FALSE(sort_key("2") < sort_key("2.0"));
    EXPECT_FALSE(sort_key("2.0") < sort_key("2"));
}

TEST(Records, KeysInTheirOrder) {
    compare::Snapshot s;
    s.result = row("AA", 1.0).result;
    s.label = "Animal AA / condition 1";
    auto snapshot = compare::to_json(s);
    ASSERT_EQ(snapshot.size(), 30u);
    EXPECT_EQ(std::prev(snapshot.end()).key(), "label");
    EXPECT_EQ(snapshot.begin().key(), "code");

    Row captured{s.result, s.motion, s.label, 12.5};
    auto record = compare::to_json(captured);
    ASSERT_EQ(record.size(), 31u);
    EXPECT_EQ(std::prev(record.end()).key(), "reference_difference_pct");
    EXPECT_EQ(record["reference_difference_pct"], 12.5);

    auto animal = compare::to_json(row("AA", 1.0));
    // Without motion and label the record has six keys fewer than the captured row's 31.
    ASSERT_EQ(animal.size(), 25u);
    EXPECT_TRUE(animal["reference_difference_pct"].is_null());
}

}  // namespace
