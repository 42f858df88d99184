// Data root, model register and the checks of the projection index.

#include <sys/stat.h>

#include <limits>

#include <gtest/gtest.h>

#include "analysis_core/core.hpp"
#include "fileio/fileio.hpp"
#include "fixture.hpp"

namespace {

using namespace analysis_core;
using fixture::DataRoot;
using fixture::entry;
using fixture::ordered_json;
using fixture::TempFolder;
using fixture::write_text;
namespace fs = std::filesystem;

std::string register_text(const std::vector<ordered_json>& entries) {
    return fixture::register_json(entries).dump();
}

// A bundle-like tree: <t>/App/MacOS/program, <t>/App/Resources.
struct Bundle {
    // The paths below are built from t and from each other, so the declaration order has to stay
    // as it is.
    TempFolder t;
    fs::path macos = t.path() / "App" / "MacOS";
    fs::path resources = t.path() / "App" / "Resources";
    fs::path program = macos / "program";
    Bundle() { write_text(program, "#!/bin/true\n"); }
    // Works for either candidate folder, so a test decides which of them, or both, count as a data
    // root.
    void add_register(const fs::path& base) const {
        write_text(base / "ch12_model_work" / "model_register.json", register_text({entry("AA")}));
    }
};

// The choice depends on a folder named ch12_model_work inside Resources. With both places filled
// Resources wins; with none there, or with a plain file of that name, the folder of the program
// itself is used.
TEST(DataRoot, ResourcesFolderWinsOnlyWhenItHoldsTheWorkFolder) {
    {
        Bundle b;
        b.add_register(b.resources);
        b.add_register(b.macos);
        const Core core = Core::from_executable(b.program);
        // The base comes back with links resolved, so the expected path is made canonical too; the
        // temporary folder may itself be reached through a link.
        EXPECT_EQ(core.base(), fs::canonical(b.resources));
        EXPECT_EQ(core.work(), core.base() / "ch12_model_work");
    }
    {
        Bundle b;
        b.add_register(b.macos);
        EXPECT_EQ(Core::from_executable(b.program).base(), fs::canonical(b.macos));
    }
    {
        Bundle b;  // a plain file of that name does not count
        write_text(b.resources / "ch12_model_work", "not a folder");
        b.add_register(b.macos);
        EXPECT_EQ(Core::from_executable(b.program).base(), fs::canonical(b.macos));
    }
}

// The link lies outside App. Taken literally, its own folder would be searched, and that holds
// neither Resources nor a register.
TEST(DataRoot, ExecutablePathIsResolvedThroughLinks) {
    Bundle b;
    b.add_register(b.resources);
    const fs::path link = b.t.path() / "link-to-program";
    fs::create_symlink(b.program, link);
    EXPECT_EQ(Core::from_executable(link).base(), fs::canonical(b.resources));
}

// The list keeps all three entries, duplicates included, in file order. The lookup by code gives
// the last of them, so models()[0] and by_code("AA") are different entries here.
TEST(ModelRegister, KeepsFileOrderAndLaterDuplicateWins) {
    auto first = entry("AA", "one");
    auto dup = entry("AA", "two");
    dup["id"] = "Second AA";
    const DataRoot root(fixture::Entries{first, entry("BB"), dup});
    const Core core(root.base());
    ASSERT_EQ(core.models().size(), 3u);
    EXPECT_EQ(core.models()[0].code, "AA");
    EXPECT_EQ(core.models()[1].code, "BB");
    EXPECT_EQ(core.models()[2].id(), "Second AA");
    EXPECT_EQ(core.by_code("AA").id(), "Second AA");
    EXPECT_TRUE(core.has_code("BB"));
    EXPECT_FALSE(core.has_code("CC"));
    EXPECT_THROW(core.by_code("CC"), KeyError);
}

// An empty register is valid, as opposed to a missing or malformed list, and the index check then
// has no code to look for.
TEST(ModelRegister, EmptyListLoadsAndItsIndexPasses) {
    const DataRoot root(fixture::Entries{});
    const Core core(root.base());
    EXPECT_TRUE(core.models().empty());
    EXPECT_NO_THROW(core.index());
}

// The register is read in Core's constructor, so a fault shows at once. Entries are counted from 1
// in the messages: in the row with two entries the second lacks its code and is called entry 2.
TEST(ModelRegister, InvalidRegisterFailsWithAClearMessage) {
    // The byte 0xff cannot occur in UTF-8 and 1e999 is beyond a double, so both fail as invalid
    // JSON, before the entries are looked at. The deep nesting must end in an error message and
    // not exhaust the stack.
    const std::pair<std::string, std::string> cases[] = {
        {"{\"models\": [", "is not valid JSON"},
        {"[1, 2]", "the top level is not a JSON object"},
        {"{\"items\": []}", "has no 'models' list"},
        {"{\"models\": {}}", "'models' is not a list"},
        {"{\"models\": [3]}", "entry 1 is not a JSON object"},
        {"{\"models\": [{\"code\": \"A\"}, {\"id\": \"x\"}]}", "entry 2 has no text 'code'"},
        {"{\"models\": [{\"code\": 7}]}", "entry 1 has no text 'code'"},
        {"{\"models\": [{\"code\": \"\xff\"}]}", "is not valid JSON"},
        {"{\"models\": [{\"code\": \"A\", \"withers_target_m\": 1e999}]}",
         "is not valid JSON: number overflow parsing '1e999'"},
        // One extra key nesting 100,000 levels, inside the entry the register keeps.
        {"{\"models\": [{\"code\": \"A\", \"x\": " + std::string(100000, '[') +
             std::string(100000, ']') + "}]}",
         "is not valid JSON: arrays and objects nest deeper than"},
    };
    for (const auto& [text, part] : cases) {
        const DataRoot root;
        root.write_register(text);
        try {
            Core core(root.base());
            ADD_FAILURE() << "loaded: " << text;
        } catch (const std::exception& e) {
            // The text is searched and not compared whole, since a parser's message holds further
            // detail; the file's name must be in it in each case.
            const std::string message = e.what();
            EXPECT_NE(message.find(part), std::string::npos) << message;
            EXPECT_NE(message.find("model_register.json"), std::string::npos) << message;
        }
    }
}

// The folder is empty, so even the work folder is missing; the message still gives the full path
// of the file and the system's reason.
TEST(ModelRegister, MissingFileNamesIt) {
    TempFolder t;
    try {
        Core core(t.path());
        ADD_FAILURE();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot read model register " +
                      (t.path() / "ch12_model_work" / "model_register.json").string() +
                      ": No such file or directory");
    }
}

// An entry needs only its code to load. The other keys are checked when their accessor is called,
// so an incomplete model does harm only where the missing part is wanted.
TEST(ModelEntry, MissingKeysFailOnUseNamingTheKey) {
    // withers_target_m is present but is text, which separates a wrong type (ValueError) from a
    // missing key (KeyError).
    const ModelEntry bare{"AA", nlohmann::json{{"code", "AA"}, {"withers_target_m", "tall"}}};
    // Turns a call into the key it complained about. A call that does not throw gives "(none)", so
    // the comparison fails with a readable text.
    const auto key_of = [](auto&& call) {
        try {
            call();
        } catch (const KeyError& e) {
            return e.key();
        }
        return std::string("(none)");
    };
    EXPECT_EQ(key_of([&] { bare.id(); }), "id");
    EXPECT_EQ(key_of([&] { bare.obj(); }), "obj");
    EXPECT_EQ(key_of([&] { bare.sha256_obj(); }), "sha256_obj");
    EXPECT_EQ(key_of([&] { bare.caution(); }), "caution");
    EXPECT_THROW(bare.withers_target_m(), ValueError);
    EXPECT_EQ(std::string(KeyError("sha256_obj").what()), "Missing key 'sha256_obj'");
}

// How index() fails for a broken file: the error kind and what it names (the key, or
// a part of the check's message after the file's name).
enum class Kind { check, key, value, file };

// One way to spoil a good index. What key means follows from kind: the end of the message for a
// check, the exact missing key for a key error; for a value error it is not looked at.
struct IndexCase {
    const char* name;
    void (*mutate)(ordered_json& index);
    Kind kind;
    const char* key;
};

// The angle list must match in length, order and type, because a record is found from its axis.
// Positions in the messages count from 1: swapping elements 1 and 2 puts 10 in second place,
// giving "value 2 is 10, not 5".
TEST(ProjectionIndex, ChecksRejectBrokenFilesAndKeepNothing) {
    const IndexCase cases[] = {
        {"180 added", [](ordered_json& i) { i["angles"].push_back(180); }, Kind::check,
         ": 'angles' must be 0, 5, …, 175, but it holds 37 values, not 36."},
        {"one short", [](ordered_json& i) { i["angles"].erase(35); }, Kind::check,
         "but it holds 35 values, not 36."},
        {"reordered", [](ordered_json& i) { std::swap(i["angles"][1], i["angles"][2]); },
         Kind::check, "but value 2 is 10, not 5."},
        {"text angle", [](ordered_json& i) { i["angles"][3] = "15"; }, Kind::check,
         "but value 4 is \"15\", not 15."},
        {"not a list", [](ordered_json& i) { i["angles"] = 5; }, Kind::check,
         "but it is 5, not a list."},
        {"digest differs", [](ordered_json& i) { i["models"]["BB"]["sha256_obj"] = "other"; },
         Kind::check,
         "model 'BB' has 'sha256_obj' \"other\" in the index and \"sha-BB\" in the register."},
        {"no angles", [](ordered_json& i) { i.erase("angles"); }, Kind::key, "angles"},
        {"no models", [](ordered_json& i) { i.erase("models"); }, Kind::key, "models"},
        {"code missing", [](ordered_json& i) { i["models"].erase("BB"); }, Kind::key, "BB"},
        {"record without digest", [](ordered_json& i) { i["models"]["AA"].erase("sha256_obj"); },
         Kind::key, "sha256_obj"},
        {"models a list", [](ordered_json& i) { i["models"] = ordered_json::array(); }, Kind::value,
         ""},
        {"top level a list", [](ordered_json& i) { i = ordered_json::array(); }, Kind::value, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DataRoot root;
        // Rebuilt for each row, so that one mutation does not carry over into the next.
        ordered_json index = fixture::index_json({entry("AA"), entry("BB")});
        c.mutate(index);
        root.write_index(index.dump());
        // Building the Core succeeds for these files, since the index is not opened before index()
        // is called.
        const Core core(root.base());
        const std::string file = (root.work() / "projection_index_full.json").string();
        for (int attempt = 0; attempt < 2;
             ++attempt) {  // nothing kept: the second call fails alike
            try {
                core.index();
                ADD_FAILURE() << "accepted";
            } catch (const IndexCheckError& e) {
                EXPECT_EQ(c.kind, Kind::check);
                // The message is checked at both ends, the file's name in front and the fault
                // behind. For a key error the file comes last instead.
                const std::string message = e.what();
                EXPECT_TRUE(message.starts_with("The projection index " + file)) << message;
                EXPECT_TRUE(message.ends_with(c.key)) << message;
            } catch (const KeyError& e) {
                EXPECT_EQ(c.kind, Kind::key);
                EXPECT_EQ(e.key(), c.key);
                EXPECT_TRUE(std::string(e.what()).ends_with(" " + file)) << e.what();
            } catch (const ValueError&) {
                EXPECT_EQ(c.kind, Kind::value);
            }
        }
    }
}

// An area or size must be a number above 0 and at most 1e6. The limit is far below the largest
// double on purpose of the arithmetic: 6e305 is finite, but × 4 for scale 2 and × about 31975 Pa
// for 400 mph at density 2 it passes 1.8e308.
TEST(ProjectionIndex, RefusesAreasAndSizesThatAreNotSmallPositiveNumbers) {
    const double largest = std::numeric_limits<double>::max();
    // 1e6 × (1 + 1e-15) is only a few doubles above the limit and is still refused, so the
    // comparison has no tolerance. Text and null are refused too, even when the text looks like a
    // good number.
    const std::pair<const char*, ordered_json> refused[] = {
        {"area_m2", 1e308},
        {"area_m2", largest},
        {"area_m2", 6e305},
        {"area_m2", 1e6 * (1 + 1e-15)},
        {"area_m2", 0.0},
        {"area_m2", -1.0},
        {"area_m2", "2.5"},
        {"area_m2", nullptr},
        {"projection_width_m", 1e300},
        {"projection_height_m", -0.5},
    };
    for (const auto& [key, value] : refused) {
        SCOPED_TRACE(std::string(key) + " " + value.dump());
        const DataRoot root;
        ordered_json index = fixture::index_json({entry("AA"), entry("BB")});
        // Only one record of the second model is spoiled, so the check has to go through all
        // models and angles to find it, and the message must point to exactly that place.
        index["models"]["BB"]["projections"]["45"][key] = value;
        root.write_index(index.dump());
        const Core core(root.base());
        try {
            core.index();
            ADD_FAILURE() << "accepted";
        } catch (const IndexCheckError& e) {
            const std::string unit = std::string(key) == "area_m2" ? "m²" : "m";
            // The value is printed as JSON, so the text "2.5" appears with its quotes and can be
            // told from the number.
            EXPECT_EQ(std::string(e.what()),
                      "The projection index " +
                          (root.work() / "projection_index_full.json").string() +
                          ": model 'BB', angle 45: '" + key + "' is " + value.dump() +
                          ", not a positive number no larger than 1e+06 " + unit + ".");
        }
    }
    // The largest allowed, the smallest positive, and records of codes the register lacks.
    const DataRoot root;
    ordered_json index = fixture::index_json({entry("AA"), entry("BB")});
    index["models"]["AA"]["projections"]["0"]["area_m2"] = 1e6;
    // The smallest double above zero, about 4.9e-324: the lower bound excludes zero itself and
    // nothing more.
    index["models"]["AA"]["projections"]["5"]["area_m2"] =
        std::numeric_limits<double>::denorm_min();
    // ZZ is not in the register, so its records are not checked. projection still finds them below
    // and returns an area far above the limit.
    index["models"]["ZZ"] = fixture::index_record("ZZ", "never checked", largest);
    root.write_index(index.dump());
    const Core core(root.base());
    EXPECT_NO_THROW(core.index());
    EXPECT_EQ(core.projection("AA", 0), 1e6);
    EXPECT_EQ(core.projection("ZZ", 0), largest);
}

// One Core goes through three states of the file: absent, a folder of that name, and cut-off JSON.
// It was built while the file was absent, and a failure in one state must not decide the outcome
// of the next.
TEST(ProjectionIndex, MissingOrInvalidFileFails) {
    const DataRoot root;
    fs::remove(root.work() / "projection_index_full.json");
    const Core core(root.base());
    EXPECT_THROW(core.index(), FileError);
    fs::create_directory(root.work() / "projection_index_full.json");
    EXPECT_THROW(core.index(), FileError);
    // fs::remove deletes a folder only when it is empty, as this one is. It has to go before a
    // file of the same name can be written.
    fs::remove(root.work() / "projection_index_full.json");
    root.write_index("{\"angles\": [0, 5,");
    try {
        core.index();
        ADD_FAILURE();
    } catch (const ValueError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(
            "The projection index " + (root.work() / "projection_index_full.json").string() +
            " is not valid JSON: "))
            << e.what();
    }
}

// The same Core reads two broken files and then a good one. Had a failed read left anything
// behind, the last call could not succeed.
TEST(ProjectionIndex, DeepOrOverflowingValuesFailNamingTheFileAndKeepNothing) {
    const DataRoot root;
    const Core core(root.base());
    const std::string good = fixture::index_json({entry("AA"), entry("BB")}).dump();
    const std::string record = "\"sha256_obj\":\"sha-AA\"";
    // The search text relies on dump() writing no space after the colon. Without a match, insert
    // would be given npos and throw, so the test stops here with a clearer failure.
    ASSERT_NE(good.find(record), std::string::npos);
    const std::pair<std::string, std::string> cases[] = {
        {"\"x\": " + std::string(100000, '[') + std::string(100000, ']') + ", ",
         "arrays and objects nest deeper than"},
        {"\"x\": 1e999, ", "number overflow parsing '1e999'"},
    };
    for (const auto& [extra, part] : cases) {
        // Each case starts from the good text, so only one fault is in the file at a time. It
        // lands ahead of the digest and ends in a comma, which keeps the rest of the record well
        // formed.
        std::string text = good;
        text.insert(good.find(record), extra);  // inside the index record of AA
        root.write_index(text);
        try {
            core.index();
            ADD_FAILURE() << part;
        } catch (const ValueError& e) {
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with("The projection index " +
                                            (root.work() / "projection_index_full.json").string() +
                                            " is not valid JSON: " + part))
                << message;
        }
    }
    root.write_index(good);
    EXPECT_NO_THROW(core.index()) << "the failed reads kept nothing";
}

// Angles are compared as numbers, so 5.0 counts as 5. Codes known only to the index are passed
// over, whatever they hold: QQ is a bare text and does no harm.
TEST(ProjectionIndex, AcceptsFractionalAnglesAndExtraCodes) {
    const DataRoot root;
    ordered_json index = fixture::index_json({entry("AA"), entry("BB")});
    // The reference changes the list in place; converted to double, 5 is then dumped as 5.0.
    for (auto& a : index["angles"]) a = a.get<double>();
    index["models"]["ZZ"] = fixture::index_record("ZZ", "never checked");
    index["models"]["QQ"] = "not even a record";
    const std::string text = index.dump();
    // Makes sure the file really holds fractional angles; otherwise the test would pass without
    // trying them.
    ASSERT_NE(text.find("5.0"), std::string::npos);
    root.write_index(text);
    const Core core(root.base());
    EXPECT_EQ(core.index()["longest_axis_raster_pixels"], 512);
    EXPECT_DOUBLE_EQ(core.projection("ZZ", 90), 1.9);
}

// The index carries the digest of the second entry, the one a lookup by code returns. The check
// therefore has to walk the list of entries; going by code it would miss the first.
TEST(ProjectionIndex, DuplicateCodesAreBothChecked) {
    const DataRoot root(fixture::Entries{entry("AA", "one"), entry("AA", "two")});
    ordered_json index = fixture::index_json({entry("AA", "two")});
    root.write_index(index.dump());
    const Core core(root.base());
    EXPECT_THROW(core.index(), IndexCheckError);  // the first entry's digest differs
}

// Covers both sides of keeping the index: a failed check is tried again on the next call, so a
// mended file works without a new Core, while a good index stays for the life of that Core.
TEST(ProjectionIndex, MendedFileIsPickedUpAndThenKeptUnread) {
    const DataRoot root;
    ordered_json index = fixture::index_json({entry("AA"), entry("BB")});
    index["models"]["AA"]["sha256_obj"] = "stale";
    root.write_index(index.dump());
    const Core core(root.base());
    EXPECT_THROW(core.index(), IndexCheckError);
    // projection gets its data through the same checked read, so it fails alike and cannot use an
    // area from an index that was refused.
    EXPECT_THROW(core.projection("AA", 0), IndexCheckError);

    root.write_index(fixture::index_json({entry("AA"), entry("BB")}).dump());
    const nlohmann::json& kept = core.index();
    EXPECT_DOUBLE_EQ(core.projection("AA", 0), 1.0);

    // Once kept, the file is never read again: neither a broken nor a removed one matters.
    root.write_index("garbage");
    // Equal addresses show that the same object is returned and not a new one with equal contents,
    // so a reference taken earlier stays good.
    EXPECT_EQ(&core.index(), &kept);
    fs::remove(root.work() / "projection_index_full.json");
    EXPECT_EQ(&core.index(), &kept);
    EXPECT_DOUBLE_EQ(core.projection("AA", 0), 1.0);
    // BB was not asked for before the file was removed, so the whole index must have been kept and
    // not just the records used so far.
    EXPECT_NO_THROW(core.calculate("BB", 10, 90.0, 1.2, 0.8, 1.0));
}

}  // namespace

namespace {

// What a hostile or broken data root can hold in place of a data file.
void put_in_place(const fs::path& path, const std::string& kind) {
    // The old file has to go first: mkfifo and create_symlink both fail when the name is taken.
    fs::remove(path);
    if (kind == "FIFO") {
        // A failing ASSERT leaves only this helper, not the test that called it; the test would
        // then go on without the FIFO.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    // /dev/zero never reaches an end, so reading it to the end would not finish. It is placed as a
    // link, and the check has to look at what the link leads to.
    if (kind == "device") fs::create_symlink("/dev/zero", path);
}

}  // namespace

// Opening a FIFO for reading normally waits for a writer, and there is none here: a reader without
// the check would hang the test instead of failing it.
TEST(DataFiles, OnlyRegularFilesAreReadNeverWaitingOnAFifo) {
    for (const std::string kind : {"FIFO", "device"}) {
        SCOPED_TRACE(kind);
        {
            const DataRoot root;
            const fs::path path = root.work() / "model_register.json";
            // The register must be swapped before the Core is built, because the constructor reads
            // it. Below, the order is reversed: the Core needs a good register first, and only the
            // index is swapped, before its first use.
            put_in_place(path, kind);
            try {
                Core core(root.base());
                ADD_FAILURE() << "loaded";
            } catch (const FileError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Cannot read model register " + path.string() + ": not a regular file");
            }
        }
        const DataRoot root;
        const Core core(root.base());
        const fs::path path = root.work() / "projection_index_full.json";
        put_in_place(path, kind);
        try {
            core.index();
            ADD_FAILURE() << "read";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot read projection index " + path.string() + ": not a regular file");
        }
    }
}

// `obj` is relative to the data root: meshes beside the work folder (the
// bundle's Resources/models) are the user's own, as is a link to another disk.
TEST(DataFiles, MeshPathsStayInsideTheDataRoot) {
    // An absolute obj is refused as well; std::filesystem lets such a path replace the base
    // altogether when the two are joined with a slash. Existence plays no part here, as the row
    // with missing.obj shows.
    const std::pair<std::string, bool> cases[] = {
        {"ch12_model_work/meshes/AA.obj", true},
        {"ch12_model_work/meshes/missing.obj", true},  // reported missing when opened
        {"meshes/DC/dairy_cow.obj", true},
        {"models/DC/dairy_cow.obj", true},
        {"ch12_model_work/../meshes/DC/dairy_cow.obj", true},
        {"disk/AA.obj", true},               // a folder linked to another disk
        {"ch12_model_work/link.obj", true},  // a link: read_file refuses what is no file
        {"../../../../etc/passwd", false},
        {"../root2/AA.obj", false},
        {"/etc/passwd", false},
        {"disk/../../AA.obj", false},
    };
    for (const auto& [obj, inside] : cases) {
        SCOPED_TRACE(obj);
        ordered_json e = entry("AA");
        e["obj"] = obj;
        const DataRoot root(fixture::Entries{e});
        write_text(root.work() / "meshes" / "AA.obj", "v 0 0 0\n");
        fs::create_symlink("/etc/passwd", root.work() / "link.obj");
        fs::create_symlink(root.work() / "meshes", root.base() / "disk");
        const Core core(root.base());
        if (inside) {
            // The path returned is the folded one, so ch12_model_work/../meshes/DC/dairy_cow.obj
            // comes back as meshes/DC/dairy_cow.obj under the base.
            EXPECT_EQ(core.mesh_file(core.by_code("AA")), (root.base() / obj).lexically_normal());
            continue;
        }
        try {
            core.mesh_file(core.by_code("AA"));
            ADD_FAILURE() << "accepted";
        } catch (const fileio::PathError& e) {
            // The message quotes obj as it stands in the register, not the folded path, so the
            // entry can be found by searching for it.
            EXPECT_EQ(std::string(e.what()),
                      "The path '" + obj + "' leads outside " + root.base().string());
        }
    }
}

// The bounds corners are read in one place, so the view and the renderer word a fault alike.
TEST(ProjectionIndex, BoundsCornersAreThreeNumbers) {
    // A list that is too short or too long, a number given as text, and a text in place of the
    // list all get the same message, which names the key asked for.
    const std::pair<nlohmann::json, std::string> refused[] = {
        {nlohmann::json::array({1.0}), "'bounds_min_m' is not a list of three numbers"},
        {nlohmann::json::array({1.0, 2.0, 3.0, 4.0}),
         "'bounds_min_m' is not a list of three numbers"},
        {nlohmann::json::array({1.0, "2", 3.0}), "'bounds_min_m' is not a list of three numbers"},
        {nlohmann::json("0 0 0"), "'bounds_min_m' is not a list of three numbers"},
    };
    for (const auto& [value, message] : refused) {
        try {
            corner(nlohmann::json{{"bounds_min_m", value}}, "bounds_min_m");
            ADD_FAILURE() << value.dump();
        } catch (const ValueError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    // A corner that is absent is a missing key, not a bad value, so it raises the other kind of
    // error.
    EXPECT_THROW(corner(nlohmann::json::object(), "bounds_max_m"), KeyError);
    // Integers are accepted and turned into doubles. The brackets around the expected array are
    // needed because the macro would otherwise split its arguments at the commas inside the
    // braces.
    EXPECT_EQ(corner(nlohmann::json{{"bounds_max_m", {1, 2.5, -3}}}, "bounds_max_m"),
              (std::array<double, 3>{1.0, 2.5, -3.0}));
}
