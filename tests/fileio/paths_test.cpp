/*
 * Checks how inside() resolves a file name taken from data against a folder, and that it refuses
 * names ending up outside a root. Tree lays out a data folder with links leading in and out of it,
 * and a table of cases runs against that single tree. A case with a resolved path compares the
 * result, and one without expects a PathError with the exact text.
 */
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
//   out -> ../outside/secret
// outside/secret
// alias -> root
struct Tree {
    TempDir dir;
    fs::path root = dir / "root";
    Tree() {
        put(root / "mesh" / "a.obj", "o");
        put(root / "mesh" / "tex.png", "t");
        put(dir / "outside" / "secret", "s");
        // A relative link target is read from the folder holding the link, so "../outside/secret"
        // in root leads to the outside folder beside root.
        fs::create_symlink("mesh/a.obj", root / "in");
        fs::create_symlink("../outside/secret", root / "out");
        fs::create_symlink("root", dir / "alias");
    }
};

TEST(Inside, KeepsNamesFromDataWithinTheirFolder) {
    struct Case {
        const char* name;
        const char* root;    // below the test folder
        const char* folder;  // below the test folder
        std::string file;
        std::optional<std::string> resolved;  // below the test folder; none: refused
    };
    // The root of a case need not be the data folder: with root/mesh as root, "../none.png" stays
    // in the data folder but is still refused.
    const std::vector<Case> cases = {
        {"inside", "root", "root", "mesh/a.obj", "root/mesh/a.obj"},
        {"dot-dot that stays inside", "root", "root/mesh", "../mesh/tex.png", "root/mesh/tex.png"},
        {"link inside", "root", "root", "in", "root/mesh/a.obj"},
        {"root named through a link", "alias", "alias", "mesh/a.obj", "root/mesh/a.obj"},
        {"missing file inside", "root", "root", "mesh/none.obj", "root/mesh/none.obj"},
        {"dot-dot out", "root", "root", "../outside/secret", std::nullopt},
        {"dot-dot out of a missing folder", "root", "root", "none/../../outside/secret",
         std::nullopt},
        {"dot-dot out of the mesh folder", "root/mesh", "root/mesh", "../none.png", std::nullopt},
        {"absolute", "root", "root", "/etc/passwd", std::nullopt},
        {"absolute inside", "root", "root", "", std::nullopt},  // filled below
        {"link out", "root", "root", "out", std::nullopt},
    };
    Tree tree;
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // The absolute name depends on where the temporary folder lies, so the table leaves it
        // empty and it is filled in here.
        if (c.file.empty()) c.file = (tree.root / "mesh" / "a.obj").string();
        const fs::path root = tree.dir / c.root;
        if (c.resolved) {
            // The expected path starts from the canonical temporary folder, because the result has
            // its links resolved: a root given as alias comes back as root.
            EXPECT_EQ(inside(root, tree.dir / c.folder, c.file),
                      fs::canonical(tree.dir.path()) / *c.resolved);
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
}

}  // namespace
}  // namespace fileio
