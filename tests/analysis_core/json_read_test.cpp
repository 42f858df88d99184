// The one JSON reader: nesting refused while parsing, every failure naming the file.

#include <gtest/gtest.h>

#include <string>

#include "analysis_core/errors.hpp"
#include "analysis_core/json_read.hpp"

namespace {

using analysis_core::JSON_MAX_DEPTH;
using analysis_core::parse_json;
using analysis_core::sorted_json;
using analysis_core::ValueError;
using nlohmann::json;
using nlohmann::ordered_json;

// `levels` arrays (or objects under "k") inside one another, inside {"deep": …}.
std::string nested(int levels, bool objects = false) {
    std::string text = "{\"a\": 1, \"deep\": ";
    for (int i = 0; i < levels; ++i) text += objects ? "{\"k\": " : "[";
    text += "0";
    for (int i = 0; i < levels; ++i) text += objects ? "}" : "]";
    return text + "}";
}

// Gives back the text of the ValueError that parse_json throws, or "(parsed)" when it throws
// nothing, so a text accepted by mistake shows up as a plain string mismatch. Another kind of
// exception is not caught here and fails the test by itself.
std::string failure(const std::string& text) {
    try {
        parse_json(text, "model register", "/data/model_register.json");
    } catch (const ValueError& e) {
        return e.what();
    }
    return "(parsed)";
}

TEST(JsonRead, FailuresNameTheFileWithoutTheLibrarysTag) {
    const std::string head = "The model register /data/model_register.json is not valid JSON: ";
    const std::string too_deep =
        head + "arrays and objects nest deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels";
    const std::pair<std::string, std::string> cases[] = {
        {nested(100000), too_deep},
        {nested(100000, true), too_deep},
        {nested(JSON_MAX_DEPTH), too_deep},  // one more level than the limit, with the outer object
        {"{\"withers_target_m\": 1e999}", head + "number overflow parsing '1e999'"},
        {"[-1e400]", head + "number overflow parsing '-1e400'"},
    };
    // The echo on failure is cut to 40 characters because the nested texts run to hundreds of
    // thousands.
    for (const auto& [text, message] : cases)
        EXPECT_EQ(failure(text), message) << text.substr(0, 40);
    // Column 13 is the closing brace: the bracket that opens the list is character 12 of the text.
    // Just the start of the message is compared, since the library's own wording follows it.
    const std::string syntax = failure("{\"models\": [}");
    EXPECT_TRUE(syntax.starts_with(head + "parse error at line 1, column 13: syntax error"))
        << syntax;
}

TEST(JsonRead, NestingUpToTheLimitAndTinyNumbersParse) {
    // JSON_MAX_DEPTH - 1 arrays and the outer object make exactly JSON_MAX_DEPTH levels, the
    // deepest text that still parses.
    EXPECT_EQ(parse_json(nested(JSON_MAX_DEPTH - 1), "x", "f")["a"], 1);
    EXPECT_EQ(parse_json("[1e-999]", "x", "f")[0], 0.0) << "an underflow is no failure";
}

// `count` members "k<i>": i, with `extra` spliced in after member `at`.
std::string object_of(int count, int at, const std::string& extra) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ", ";
        text += "\"k" + std::to_string(i) + "\": " + std::to_string(i);
        if (i == at) text += ", " + extra;
    }
    return text + "}";
}

TEST(JsonRead, KeysAndRepeatedKeysAsTheLibrarysOrderedParse) {
    // A repeated key keeps its first place and takes its last value, in objects small
    // enough to be walked and in those large enough to be hashed, with containers as
    // values while their parent grows around them.
    const std::string texts[] = {
        R"({"b": 1, "a": 2, "b": 3})",
        R"({"b": {"x": [1, {"y": 2}]}, "a": 2, "b": [3], "a": {"z": null}})",
        object_of(31, 30, R"("k0": "again")"),  // the 32nd key repeats one walked
        object_of(33, 32, R"("k0": "again")"),  // the 34th: once the keys are hashed
        object_of(200, 150, R"("k7": {"n": [1, 2]}, "new": 1, "k199": 0)"),
        "[" + object_of(100, 50, R"("k3": [])") + ", " + object_of(40, 0, R"("k39": {})") + "]",
        R"({"o": )" +
            object_of(300, 299, R"("k1": {"deep": )" + object_of(50, 10, "\"k10\": 1") + "}") + "}",
        "{}",
        "[]",
        "7",
        "\"text\"",
    };
    for (const std::string& text : texts) {
        const ordered_json ours = parse_json(text, "x", "f");
        EXPECT_EQ(ours.dump(), ordered_json::parse(text).dump()) << text.substr(0, 60);
    }
}

TEST(JsonRead, SortedCopyEqualsTheLibrarysConversionAndMovesTexts) {
    const std::string text =
        R"({"z": [1, -2, 18446744073709551615, 2.5, true, null, "a text longer than any small-string buffer"], "a": {"y": {}, "b": []}})";
    ordered_json doc = parse_json(text, "x", "f");
    // Made before the move below, while doc still holds its texts.
    const json expected(doc);
    // Points at the long text inside doc and is read after the call, so sorted_json must empty
    // that string where it stands and leave doc's tree alive.
    std::string& inner = doc["z"][6].get_ref<std::string&>();
    const json sorted = sorted_json(std::move(doc));
    EXPECT_EQ(sorted, expected);
    // Equality treats 1 and 1.0 as the same number; the dumped text tells them apart and shows the
    // key order too.
    EXPECT_EQ(sorted.dump(), json::parse(text).dump());
    EXPECT_TRUE(inner.empty()) << "the text was moved, not copied";
}

}  // namespace
