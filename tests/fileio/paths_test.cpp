#include <optional>

#include <gtest/gtest.h>

#include "fileio/fileio.hpp"
#include "fileio/temp_dir.hpp"

namespace fileio {
namespace {

namespace fs = std::filesystem;
using namespace fileio::testing;

// root/            the data folder
//   mesh/a.obj
//   mesh/tex.png
//   in -> mesh/a.obj
//   out -> ../outside      a folder of the data set kept on another disk
// outside/secret
// alias -> root
struct Tree {
    TempDir dir;
    fs::path root = dir / "root";
    Tree() {
        put(root / "mesh" / "a.obj", "o");
        put(root / "mesh" / "tex.png", "t");
        put(dir / "outside" / "secret", "s");
        fs::create_symlink("mesh/a.obj", root / "in");
        fs::create_symlink("../outside", root / "out");
        fs::create_symlink("root", dir / "alias");
    }
};

// Containment is judged on the name, lexically normalised; links are the user's
// own and are followed when the file is opened.
TEST(Inside, KeepsNamesFromDataWithinTheirFolder) {
    struct Case {
        const char* name;
        const char* root;    // below the test folder
        const char* folder;  // below the test folder
        std::string file;
        std::optional<std::string> returned;  // below the test folder; none: refused
    };
    const std::vector<Case> cases = {
        {"inside", "root", "root", "mesh/a.obj", "root/mesh/a.obj"},
        {"dot-dot that stays inside", "root", "root/mesh", "../mesh/tex.png", "root/mesh/tex.png"},
        {"dot-dot to a sibling folder", "root", "root/mesh", "../in", "root/in"},
        {"link to a file inside", "root", "root", "in", "root/in"},
        {"link to a folder elsewhere", "root", "root", "out/secret", "root/out/secret"},
        // The ".." is taken as written, not from where the link leads.
        {"dot-dot after a link", "root", "root", "out/../mesh/a.obj", "root/mesh/a.obj"},
        {"root named through a link", "alias", "alias", "mesh/a.obj", "alias/mesh/a.obj"},
        {"missing file inside", "root", "root", "mesh/none.obj", "root/mesh/none.obj"},
        {"dot-dot out", "root", "root", "../outside/secret", std::nullopt},
        {"dot-dot out of a missing folder", "root", "root", "none/../../outside/secret",
         std::nullopt},
        {"dot-dot out of the mesh folder", "root/mesh", "root/mesh", "../none.png", std::nullopt},
        {"dot-dot out and back in", "root/mesh", "root/mesh", "../mesh/a.obj", "root/mesh/a.obj"},
        {"to a folder named like the root", "root", "root", "../rootx/a.obj", std::nullopt},
        {"absolute", "root", "root", "/etc/passwd", std::nullopt},
        {"absolute inside", "root", "root", "", std::nullopt},  // filled below
    };
    Tree tree;
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty()) c.file = (tree.root / "mesh" / "a.obj").string();
        const fs::path root = tree.dir / c.root;
        if (c.returned) {
            const fs::path file = inside(root, tree.dir / c.folder, c.file);
            EXPECT_EQ(file, tree.dir / *c.returned);
            continue;
        }
        try {
            inside(root, tree.dir / c.folder, c.file);
            ADD_FAILURE() << "accepted";
        } catch (const PathError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The path '" + c.file + "' leads outside " + root.string());
        }
    }
    // What is opened is what was judged: the link to another disk is read through.
    EXPECT_EQ(read_file(inside(tree.root, tree.root, "out/secret"), 16), "s");
}

}  // namespace
}  // namespace fileio
