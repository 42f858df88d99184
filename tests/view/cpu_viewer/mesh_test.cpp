// The mesh reader and the making of mesh parts, on tiny OBJ/MTL/PNG files written here.

#include "view/cpu_viewer/mesh.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include <sys/stat.h>

#include "view/cpu_viewer/fixtures.hpp"
#include "view/cpu_viewer/raster.hpp"

namespace cpu_viewer {
namespace {

using testing::TempDir;
using testing::write_png;
using testing::write_text;

// A unit square in z = 0 as two triangles, with its own texture corner at every face
// corner of the second triangle's first vertex.
constexpr const char* SQUARE_VERTICES =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\n";

// Fills an RGBA image with one colour. Pixels lie as four consecutive bytes, so the loop steps by
// 4 and the whole buffer is written.
imaging::Image solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    imaging::Image img(w, h, 4, 0);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = r;
        img.pixels[i + 1] = g;
        img.pixels[i + 2] = b;
        img.pixels[i + 3] = a;
    }
    return img;
}

// Collects every fourth byte starting at index 3, so the image must have four channels. A 4 by 2
// image gives 8 values in pixel order, directly comparable with the pixels of a one-channel image
// of the same size.
std::vector<std::uint8_t> alpha_of(const imaging::Image& rgba) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 3; i < rgba.pixels.size(); i += 4) out.push_back(rgba.pixels[i]);
    return out;
}

// First uses run Horn, Coat, Eye, so the parts come back as Eye, Coat, Horn. The library lists
// Coat before Horn, which shows that the order of use in the OBJ decides and not the order of
// definition.
TEST(LoadMesh, OneGeometryPerMaterialInReverseOrderOfFirstUse) {
    TempDir dir;
    write_text(dir / "m.mtl", "newmtl Coat\nKd 1 1 1\nnewmtl Horn\nKd 1 1 1\nnewmtl Eye\n");
    write_text(dir / "m.obj", std::string("mtllib m.mtl\n") + SQUARE_VERTICES +
                                  "usemtl Horn\nf 1 2 3\n"
                                  "usemtl Coat\nf 1 3 4\n"
                                  "usemtl Horn\nf 2 3 4\n"
                                  "usemtl Eye\nf 1 2 4\n");
    const auto parts = load_mesh(dir / "m.obj");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].material, "Eye");
    EXPECT_EQ(parts[1].material, "Coat");
    EXPECT_EQ(parts[2].material, "Horn");
    // The second "usemtl Horn" goes back to the existing group instead of opening a new one, so
    // Horn holds its first and third faces.
    EXPECT_EQ(parts[2].faces.size(), 2u);
    for (const auto& p : parts) EXPECT_FALSE(p.texture) << p.material;
}

TEST(LoadMesh, VerticesSplitPerTextureCornerAndOtherwiseKeptAsRead) {
    TempDir dir;
    // Vertex 1 carries texture corners 1 and 5: it becomes two vertices.
    write_text(dir / "split.obj", std::string(SQUARE_VERTICES) + "f 1/1 2/2 3/3\nf 1/5 3/3 4/4\n");
    // New vertices are numbered as new corner pairs appear: 1/1, 2/2 and 3/3 become 0, 1 and 2,
    // then 1/5 becomes 3, 3/3 is found again as 2, and 4/4 becomes 4.
    const auto split = load_mesh(dir / "split.obj");
    ASSERT_EQ(split.size(), 1u);
    ASSERT_EQ(split[0].vertices.size(), 5u);
    ASSERT_TRUE(split[0].uvs);
    // The split copies the position: vertices 0 and 3 both stand for OBJ vertex 1 and differ only
    // in their texture coordinates.
    EXPECT_EQ(split[0].vertices[0], split[0].vertices[3]);
    EXPECT_EQ((*split[0].uvs)[3], (Vec2f{0.5f, 0.5f}));
    EXPECT_EQ(split[0].faces[1], (Face{3, 2, 4}));

    // Without texture corners: equal positions stay apart, an unused vertex stays, and
    // a degenerate face stays.
    write_text(dir / "plain.obj",
               "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 0\nv 5 5 5\nf 1 2 3\nf 4 2 3\nf 1 4 4\n");
    // With no texture corners the numbering is simply the OBJ index minus one, so "f 1 4 4"
    // becomes {0, 3, 3} although vertices 1 and 4 coincide.
    const auto plain = load_mesh(dir / "plain.obj");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].vertices.size(), 5u);
    EXPECT_EQ(plain[0].faces.size(), 3u);
    EXPECT_EQ(plain[0].faces[2], (Face{0, 3, 3}));
    // Vertex 4 belongs to no face, so nothing adds to its normal. It must come out as zero, not as
    // the NaN that dividing by a zero length would give.
    EXPECT_EQ(plain[0].normals[4], (Vec3f{0, 0, 0}));
    EXPECT_FALSE(plain[0].uvs);
}

// A four-cornered face must come out as two triangles, because a Face holds three indices. Only
// the count is checked, so either diagonal would pass.
TEST(LoadMesh, PolygonsBecomeTriangles) {
    TempDir dir;
    write_text(dir / "quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    const auto parts = load_mesh(dir / "quad.obj");
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].faces.size(), 2u);
}

TEST(LoadMesh, TextureAndPlaceholderRules) {
    TempDir dir;
    // The alpha of 30 is deliberately not 255, so the opaque result checked below cannot have come
    // from the file.
    imaging::Image own_alpha = solid(4, 2, 200, 100, 50, 30);
    write_png(dir / "skin.png", own_alpha);
    // none.png is never written, which makes Lost a material whose image cannot be read, while
    // Bare names no image at all.
    write_text(
        dir / "t.mtl",
        "newmtl Skin\nmap_Kd skin.png\nnewmtl Bare\nKd 1 0 0\nnewmtl Lost\nmap_Kd none.png\n");
    // One face list with the part it must give. first_texel is empty for the untextured cases,
    // which have no pixels to look at.
    struct Case {
        const char* name;
        std::string faces;
        bool textured;
        std::string material;
        std::optional<Rgb> first_texel;
    };
    const Case cases[] = {
        {"texture image: its own alpha becomes 255", "usemtl Skin\nf 1/1 2/2 3/3\n", true, "Skin",
         Rgb{200, 100, 50}},
        {"coordinates without material: grey placeholder", "f 1/1 2/2 3/3\n", true, "material_0",
         Rgb{100, 100, 100}},
        {"material without image", "usemtl Bare\nf 1/1 2/2 3/3\n", false, "Bare", std::nullopt},
        {"image that cannot be read", "usemtl Lost\nf 1/1 2/2 3/3\n", false, "Lost", std::nullopt},
        {"image without coordinates", "usemtl Skin\nf 1 2 3\n", false, "Skin", std::nullopt},
        {"coordinates on some corners only", "usemtl Skin\nf 1/1 2/2 3/3\nf 1 3 4\n", false, "Skin",
         std::nullopt},
        {"no material, no coordinates", "f 1 2 3\n", false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        // The same OBJ file is overwritten for each case. The library line is present every time,
        // so "material_0" and the empty name result from the missing usemtl, not from a missing
        // library.
        write_text(dir / "t.obj", std::string("mtllib t.mtl\n") + SQUARE_VERTICES + c.faces);
        const auto parts = load_mesh(dir / "t.obj");
        ASSERT_EQ(parts.size(), 1u) << c.name;
        const MeshPart& p = parts[0];
        EXPECT_EQ(p.material, c.material) << c.name;
        EXPECT_EQ(bool(p.texture), c.textured) << c.name;
        // Coordinates and texture are kept or dropped together: a part without a texture also
        // loses its coordinates, even when every corner in the file had one.
        EXPECT_EQ(bool(p.uvs), c.textured) << c.name;
        // The checks above do not stop the test on failure, so the texture is tested again here
        // before it is dereferenced.
        if (!c.first_texel || !p.texture) continue;
        ASSERT_EQ(p.texture->channels, 4) << c.name;
        EXPECT_EQ((Rgb{p.texture->pixels[0], p.texture->pixels[1], p.texture->pixels[2]}),
                  *c.first_texel)
            << c.name;
        EXPECT_EQ(alpha_of(*p.texture),
                  std::vector<std::uint8_t>(p.texture->pixels.size() / 4, 255))
            << c.name;
        // Coordinates are stored per vertex, not per face corner, so both arrays must have the
        // same length.
        EXPECT_EQ(p.uvs->size(), p.vertices.size()) << c.name;
    }
}

TEST(LoadMesh, PlaceholderIsTwoByTwo) {
    TempDir dir;
    write_text(dir / "p.obj", std::string(SQUARE_VERTICES) + "f 1/1 2/2 3/3\n");
    const auto parts = load_mesh(dir / "p.obj");
    ASSERT_TRUE(parts[0].texture);
    // The whole image is compared, so this fixes the size, the grey and the full alpha of the
    // placeholder at once.
    EXPECT_EQ(*parts[0].texture, solid(2, 2, 100, 100, 100, 255));
}

TEST(LoadMesh, AlphaMapTableReplacesTheAlphaChannel) {
    TempDir dir;
    // The colour image has its own alpha of 12. It must appear in neither result: the opacity
    // image replaces it for GP, and 255 replaces it otherwise.
    write_png(dir / "hair.png", solid(4, 4, 90, 80, 70, 12));
    imaging::Image opacity(2, 2, 1, 0);
    opacity.pixels = {0, 255, 128, 40};
    write_png(dir / "Hair2_opacity.png", opacity);
    write_text(dir / "h.mtl", "newmtl Hair2\nmap_Kd hair.png\n");
    write_text(dir / "h.obj",
               std::string("mtllib h.mtl\n") + SQUARE_VERTICES + "usemtl Hair2\nf 1/1 2/2 3/3\n");

    const auto gp = load_mesh(dir / "h.obj", "GP");
    ASSERT_TRUE(gp[0].texture);
    // The 2 by 2 opacity image has to grow to the 4 by 4 size of the colour image. The expected
    // bytes come from the same resize call, so a change of filter in the loader would show up
    // here.
    const imaging::Image expected = imaging::resize(opacity, 4, 4, imaging::Filter::Lanczos3);
    EXPECT_EQ(alpha_of(*gp[0].texture), expected.pixels);
    // The red byte is still 90: only the alpha channel is exchanged, the colours stay.
    EXPECT_EQ(gp[0].texture->pixels[0], 90);

    // The same material on another model, or without a model code, is opaque.
    for (const char* code : {"SA", "", "gp"}) {
        const auto other = load_mesh(dir / "h.obj", code);
        EXPECT_EQ(alpha_of(*other[0].texture), std::vector<std::uint8_t>(16, 255)) << code;
    }

    // A missing alpha image fails the whole load.
    std::filesystem::remove(dir / "Hair2_opacity.png");
    // This differs from a colour image that cannot be read, which only leaves the part untextured.
    // The error is also an ImageError and not the MeshError that a bad mesh gives.
    EXPECT_THROW(load_mesh(dir / "h.obj", "GP"), imaging::ImageError);
}

// Model code and material must match together. Swapping the two codes finds nothing, although each
// code and each material occurs in some row.
TEST(AlphaMap, TheTwoRows) {
    EXPECT_EQ(alpha_map("GP", "Hair2"), "Hair2_opacity.png");
    EXPECT_EQ(alpha_map("SA", "GoatFur"), "Fur_Alpha.png");
    EXPECT_EQ(alpha_map("GP", "GoatFur"), std::nullopt);
    EXPECT_EQ(alpha_map("SA", "Hair2"), std::nullopt);
}

TEST(LoadMesh, OnlyTheFirstMaterialLibraryIsRead) {
    TempDir dir;
    write_text(dir / "a.mtl", "newmtl First\nmap_Kd skin.png\n");
    write_text(dir / "b.mtl", "newmtl Later\nmap_Kd skin.png\n");
    // The image named by both libraries exists, so if the second library were read, "Later" would
    // show this texture and not the grey placeholder.
    write_png(dir / "skin.png", solid(1, 1, 1, 2, 3, 255));
    write_text(dir / "n.obj", std::string("mtllib a.mtl\nmtllib b.mtl\n") + SQUARE_VERTICES +
                                  "usemtl First\nf 1/1 2/2 3/3\nusemtl Later\nf 1/1 3/3 4/4\n");
    // "Later" is used last and therefore comes first in the result.
    const auto parts = load_mesh(dir / "n.obj");
    ASSERT_EQ(parts.size(), 2u);
    // "Later" is defined only in the second library, so its faces have no material.
    EXPECT_EQ(parts[0].material, "material_0");
    EXPECT_EQ(*parts[0].texture, solid(2, 2, 100, 100, 100, 255));
    EXPECT_EQ(parts[1].material, "First");
    EXPECT_EQ(*parts[1].texture, solid(1, 1, 1, 2, 3, 255));
}

TEST(LoadMesh, Failures) {
    TempDir dir;
    // Vertices alone are not enough: without a face there is no geometry to return.
    write_text(dir / "empty.obj", "# nothing\nv 0 0 0\nv 1 0 0\n");
    write_text(dir / "range.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
    write_text(dir / "uvrange.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/7 3/1\n");
    // Indices past the range of int wrapped in the reader: the first became the last vertex.
    const std::string triangle = "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nvt 0 0\r\n";
    write_text(dir / "huge.obj", triangle + "f 1 2 3\r\nf 1 2 99999999999999999999\r\n");
    write_text(dir / "wraps.obj", triangle + "\n  f 1/1 2/4294967297 3/1\n");
    // The last index lies one below the smallest 32-bit int. The expected message shows it without
    // its sign.
    write_text(dir / "negative.obj", triangle + "f -1 -2 -2147483649\n");
    // Opening a FIFO for reading normally blocks until something opens it for writing, so a loader
    // that simply opened the path would hang the test here.
    ASSERT_EQ(::mkfifo((dir / "fifo.obj").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.obj");
    struct Case {
        const char* name;
        std::filesystem::path path;
        const char* message;  // part of what()
    };
    const Case cases[] = {
        {"no geometry", dir / "empty.obj", "No renderable mesh"},
        {"missing file", dir / "absent.obj", "absent.obj"},
        {"folder", dir.path(), "Cannot open"},
        {"vertex index out of range", dir / "range.obj", "does not exist"},
        {"texture index out of range", dir / "uvrange.obj", "does not exist"},
        {"index past int", dir / "huge.obj", "huge.obj: line 6: face index 99999999999999999999"},
        {"index wrapping to 1", dir / "wraps.obj", "wraps.obj: line 6: face index 4294967297"},
        {"negative past int", dir / "negative.obj",
         "line 5: face index 2147483649 is out of range"},
        // Neither waits for a writer nor reads without end.
        {"FIFO", dir / "fifo.obj", "not a regular file"},
        {"endless device", dir / "zero.obj", "not a regular file"},
    };
    for (const auto& c : cases) {
        try {
            load_mesh(c.path);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const MeshError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

// Materials and textures may lie anywhere in the data root (here the test
// folder, with the mesh in mesh/); one that cannot be used leaves the part
// untextured and is named in a note, and the rest of the mesh loads.
TEST(LoadMesh, MaterialFilesStayInTheRootAndOneThatFailsIsNamed) {
    // Each case varies two paths: the library named in the OBJ and the image named in the library.
    // textured also counts the placeholder, which is why the cases that lose their library still
    // expect true.
    struct Case {
        const char* name;
        std::string mtllib;
        std::string map_kd;
        bool textured;
        std::string note;  // the start of the one note; empty: none
    };
    const Case cases[] = {
        {"texture beside the mesh", "m.mtl", "tex/skin.png", true, ""},
        {"texture in a sibling folder", "m.mtl", "../shared/skin.png", true, ""},
        {"library in a sibling folder", "../shared/m.mtl", "../shared/skin.png", true, ""},
        {"texture through a link", "m.mtl", "out.png", true, ""},
        // Without materials the coordinates get the grey placeholder.
        {"library out", "../../m.mtl", "tex/skin.png", true,
         "Materials left out: The path '../../m.mtl' leads outside "},
        {"missing library", "none.mtl", "tex/skin.png", true, "Materials left out: Cannot read "},
        {"texture out", "m.mtl", "../../skin.png", false,
         "Texture left out: The path '../../skin.png' leads outside "},
        {"absolute texture", "m.mtl", "/etc/passwd", false,
         "Texture left out: The path '/etc/passwd' leads outside "},
        {"missing texture", "m.mtl", "none.png", false,
         "Texture left out: cannot read image file '"},
        {"texture cut short", "m.mtl", "cut.png", false,
         "Texture left out: cannot read PNG file '"},
        // Neither waits for a writer.
        {"FIFO texture", "m.mtl", "fifo.png", false, "Texture left out: cannot read image file '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for every case keeps the files and links of one case from affecting the
        // next.
        TempDir dir;
        // The root lies one level inside the temporary folder and the mesh one level deeper, so
        // "../.." from the mesh folder lands just outside the root, still within the test's own
        // files.
        const std::filesystem::path root = dir / "root";
        const std::filesystem::path folder = root / "mesh";
        std::filesystem::create_directories(folder / "tex");
        std::filesystem::create_directories(root / "shared");
        write_png(folder / "tex" / "skin.png", imaging::Image(2, 2, 3, 200));
        write_png(root / "shared" / "skin.png", imaging::Image(2, 2, 3, 200));
        // An image really exists outside the root, and so does a library written below. The "leads
        // outside" notes are therefore about the path and not about a missing file.
        write_png(dir / "skin.png", imaging::Image(2, 2, 3, 200));
        const std::vector<std::uint8_t> png = imaging::encode_png(imaging::Image(8, 8, 3, 9), 0);
        // Half of the bytes still begin with the PNG signature, so the file is taken for a PNG and
        // fails only in decoding. That is why its note says "PNG file" where the missing image
        // says "image file".
        write_text(folder / "cut.png",
                   std::string(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2)));
        ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
        // The link sits in the mesh folder but its target is the image outside the root. The case
        // expects it to load, so the rule applies to the path as written in the library.
        std::filesystem::create_symlink("../../skin.png", folder / "out.png");
        const std::string mtl = "newmtl skin\nmap_Kd " + c.map_kd + "\n";
        // All three places get the same library text. The image path "../shared/skin.png" leads to
        // the same file from mesh/ and from shared/, so the sibling library case works from either
        // folder.
        write_text(folder / "m.mtl", mtl);
        write_text(root / "shared" / "m.mtl", mtl);
        write_text(dir / "m.mtl", mtl);
        write_text(folder / "a.obj", "mtllib " + c.mtllib +
                                         "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 "
                                         "1\nusemtl skin\nf 1/1 2/2 3/3\n");
        std::vector<std::string> notes;
        const std::vector<MeshPart> parts =
            load_mesh(folder / "a.obj", "", MeshLimits{root}, &notes);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].texture.has_value(), c.textured);
        if (c.note.empty()) {
            // The message is evaluated only when the check fails, that is when a note exists, so
            // front() is never called on an empty list.
            EXPECT_TRUE(notes.empty()) << notes.front();
            continue;
        }
        ASSERT_EQ(notes.size(), 1u);
        // Only the start is compared, because the rest depends on the temporary folder and on the
        // cause of the failure.
        EXPECT_EQ(notes[0].substr(0, c.note.size()), c.note) << notes[0];
        if (c.note.find("leads outside") != std::string::npos) {
            // For paths that leave the root the full text is known: the note ends with the root
            // itself.
            EXPECT_EQ(notes[0], c.note + root.string());
        }
    }
}

// A texture longer than the bound on a side is reduced as it is read; the
// memory budget leaves out a texture that does not fit, and refuses a mesh
// that does not.
TEST(LoadMesh, TexturesWithinTheBoundAndTheModelWithinTheBudget) {
    TempDir dir;
    // As RGBA the big image takes 40 × 20 × 4 = 3200 bytes and the small one 64, so a budget of
    // 1600 has room for the small one only.
    write_png(dir / "big.png", imaging::Image(40, 20, 3, 90));
    write_png(dir / "small.png", imaging::Image(4, 4, 3, 90));
    write_text(dir / "m.mtl", "newmtl big\nmap_Kd big.png\nnewmtl small\nmap_Kd small.png\n");
    write_text(dir / "a.obj", std::string("mtllib m.mtl\n") + SQUARE_VERTICES +
                                  "usemtl big\nf 1/1 2/2 3/3\nusemtl small\nf 1/1 3/3 4/4\n");
    struct Case {
        const char* name;
        std::uint64_t budget;
        int texture_side;
        std::optional<std::pair<int, int>> big;  // the big texture's size; none: left out
        std::size_t notes;
    };
    const Case cases[] = {
        {"within the bound", 1 << 20, 4096, std::pair(40, 20), 0},
        {"reduced to the bound", 1 << 20, 16, std::pair(16, 8), 0},
        // The small texture (reverse order of first use: first) fits; the big one not.
        {"over the budget", 1600, 4096, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> notes;
        const auto parts =
            load_mesh(dir / "a.obj", "", MeshLimits{{}, c.budget, c.texture_side}, &notes);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0].material, "small");
        EXPECT_TRUE(parts[0].texture);
        ASSERT_EQ(parts[1].material, "big");
        // This must stop the test on a mismatch, because the size check below dereferences the
        // texture whenever a size is expected.
        ASSERT_EQ(parts[1].texture.has_value(), c.big.has_value());
        if (c.big) {
            EXPECT_EQ(std::pair(parts[1].texture->width, parts[1].texture->height), *c.big);
        }
        EXPECT_EQ(notes.size(), c.notes);
        if (!notes.empty()) {
            // A budget of 1600 here and one of 200 below are both reported as 1 MiB, so the
            // message does not show small budgets exactly.
            EXPECT_EQ(notes[0], "Texture left out: " + (dir / "big.png").string() +
                                    " needs more memory than the 1 MiB the renderer allows for "
                                    "one model");
        }
    }
    try {
        // With 200 the geometry itself no longer fits. That cannot be solved by leaving something
        // out, so the load throws instead of adding a note.
        load_mesh(dir / "a.obj", "", MeshLimits{{}, 200});
        ADD_FAILURE() << "loaded";
    } catch (const MeshError& e) {
        EXPECT_EQ(std::string(e.what()), "The mesh " + (dir / "a.obj").string() +
                                             " needs more memory than the 1 MiB the renderer "
                                             "allows for one model");
    }
}

TEST(MakePart, TransformInDoubleAndNormalsAfterIt) {
    Geometry g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.faces = {{0, 1, 2}};
    // A quarter turn about x (z goes to -y, y to z) and a shift by (10, 20, 30).
    const Transform m = {1, 0, 0, 10, 0, 0, -1, 20, 0, 1, 0, 30, 0, 0, 0, 1};
    // The matrix is read row by row, with the shift in the last column. Vertex 2 at (0, 1, 0)
    // gives x = 10, y = 0 + 20 and z = 1 + 30.
    const MeshPart p = make_part(g, m);
    EXPECT_EQ(p.vertices[1], (Vec3f{11, 20, 30}));
    EXPECT_EQ(p.vertices[2], (Vec3f{10, 20, 31}));
    // The turned edges are (1, 0, 0) and (0, 0, 1), whose cross product is (0, -1, 0). Normals
    // taken before the transform would still point along +z.
    for (const Vec3f& n : p.normals) EXPECT_EQ(n, (Vec3f{0, -1, 0}));
}

TEST(MakePart, VertexNormalsFromSummedFaceNormals) {
    Geometry g;
    // Two faces at a right angle share the edge 0-1; vertex 4 is unused; face 2 has no area.
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, 3, 3}, {2, 2, 2}};
    g.faces = {{0, 1, 2}, {0, 3, 1}, {5, 5, 5}};
    // Face 0 gives (0, 0, 1) and face 1 gives (0, 1, 0). Vertices 0 and 1 belong to both, so their
    // sum (0, 1, 1) is scaled by 1 / √2; vertices 2 and 3 keep the normal of their single face.
    const MeshPart p = make_part(g);
    const float s = float(1.0 / std::sqrt(2.0));
    const struct {
        int vertex;
        Vec3f normal;
    } cases[] = {
        {0, {0, s, s}}, {1, {0, s, s}}, {2, {0, 0, 1}},
        {3, {0, 1, 0}}, {4, {0, 0, 0}}, {5, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p.normals[c.vertex][i], c.normal[i], 1e-6) << c.vertex;
    }
}

TEST(MakePart, CoordinatesBeyondSinglePrecisionGiveZeroNormals) {
    // "v 1e999 -1e999 inf" reads as infinities; 3e38 is a float, but the face's
    // cross product is not. The face apart from it keeps its normal.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        Vec3f far;
    } cases[] = {
        {"infinite", {inf, -inf, inf}},
        {"overflowing cross product", {3e38f, -3e38f, 3e38f}},
        {"not a number", {nan, 0, 0}},
    };
    for (const auto& c : cases) {
        Geometry g;
        g.vertices = {c.far, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
        // The two faces share no vertex, so whatever the far corner does to the first must not
        // reach the second.
        g.faces = {{0, 1, 2}, {3, 4, 5}};
        const MeshPart p = make_part(g);
        // Vertices 1 and 2 are finite, but their only face has no usable normal, so they get zero
        // as well. NaN is unequal to everything, itself included, so a NaN left in a normal would
        // fail this check.
        for (int v = 0; v < 3; ++v) EXPECT_EQ(p.normals[v], (Vec3f{0, 0, 0})) << c.name << v;
        for (int v = 3; v < 6; ++v) EXPECT_EQ(p.normals[v], (Vec3f{0, 0, 1})) << c.name << v;
    }
}

TEST(MakePart, AlphaImageOfAnotherSizeIsResized) {
    Geometry g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.faces = {{0, 1, 2}};
    g.uvs = std::vector<Vec2f>{{0, 0}, {1, 0}, {0, 1}};
    g.image = solid(6, 3, 1, 2, 3, 77);
    imaging::Image alpha(3, 2, 3, 0);  // RGB: converted to grey first
    // The image has 3 × 2 × 3 = 18 bytes, so the largest value is 17 × 14 = 238 and nothing wraps.
    for (std::size_t i = 0; i < alpha.pixels.size(); ++i) alpha.pixels[i] = std::uint8_t(i * 14);
    const MeshPart p = make_part(g, IDENTITY, &alpha);
    const imaging::Image grey =
        imaging::resize(imaging::to_gray(alpha), 6, 3, imaging::Filter::Lanczos3);
    EXPECT_EQ(alpha_of(*p.texture), grey.pixels);

    // Coordinates that do not match the vertex count leave the part untextured.
    g.uvs->pop_back();
    const MeshPart bare = make_part(g, IDENTITY, &alpha);
    EXPECT_FALSE(bare.texture);
    EXPECT_FALSE(bare.uvs);
}

TEST(MeshBounds, AllPartsTogether) {
    MeshPart a, b;
    a.vertices = {{0, 1, 2}, {-1, 5, 0}};
    b.vertices = {{3, -2, 1}};
    // Each axis is taken by itself across all parts: the lowest x and z come from a and the lowest
    // y from b, while the highest x comes from b and the highest y and z from a.
    const Bounds box = mesh_bounds({a, b});
    EXPECT_EQ(box.lo, (Vec3{-1, -2, 0}));
    EXPECT_EQ(box.hi, (Vec3{3, 5, 2}));
    // With no parts the upper corner is zero, not the infinity a running maximum might start from.
    EXPECT_EQ(mesh_bounds({}).hi, (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace cpu_viewer
