// The DirectX exporter in-process: names, nested frames and their closing
// lines, faces and material lists, the material block, single-mesh and
// frameless output, line endings, binary tokens, texture references and
// files that cannot be written.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/translator/exporters/exporter_test_support.h"
#include "tests/support/scene_images.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/directx/xof_export.h"

namespace {

using exporter_test::add_instance;
using exporter_test::define_object;
using exporter_test::Option;
using exporter_test::reported;

// Builds small scenes in memory, runs the DirectX exporter on them inside the test process and
// compares exact fragments of the written file. The expected text fixes spacing, tabs and number
// formats as well as content, so a change to the exporter's layout shows up here. The texture and
// binary string tests skip the export: they fill the shared xof state by hand, call single LX_XOF
// functions that read it, and then put the fields they used back to empty values. That state has
// to be set before each call, since the functions take the options, the output path and the stream
// from it.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A quad 1 2 3 4 and a triangle 5 6 7.
exporter_test::Mesh quad_and_triangle(std::vector<const char*> surfaces = {}) {
  // Polygon corners count from 1 here, while faces in the written file count from 0, so {5, 6, 7}
  // appears there as the numbers 4, 5 and 6. The surfaces run parallel to the polygons, one name
  // for each; an empty list leaves the faces on the default surface.
  return {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}},
          {{1, 2, 3, 4}, {5, 6, 7}},
          {},
          {},
          surfaces};
}

// ASSERT_EQ returns only from this helper, so after a failure here the calling test is marked as
// failed but still runs on.
void make_surface(const char* name, float r, float g, float b) {
  const float colour[3] = {r, g, b};
  ASSERT_EQ(Lx_Surface(name, Lt_COLOR, Lt_RGB, colour, Lt_CMDEND), 0);
}

class XofExport : public exporter_test::Exporter_Test {
 protected:
  // Returns the exporter's own status: 0 for a written file, 1 when it could not be written. An
  // option is a name with a number, or a name with a number and a string for those that take text.
  // Stats are optional.
  int export_x(const std::string& name, const std::vector<Option>& options = {}, Export_Stats* stats = nullptr) {
    return exporter_test::run_exporter(LX_Export_DirectX_File, file(name), options, stats);
  }
};

TEST_F(XofExport, NamesAndFramesNestAsTheTree) {
  define_object("tri", exporter_test::triangle());
  add_instance("box", "tri");
  add_instance("box#2", "tri");
  add_instance("3d-part", "tri");
  add_instance("default", "tri");
  // These three instances hold no object. They must exist before anything is attached to them:
  // group takes leaf and sub, sub takes inner, and empty stays childless.
  for (const char* name : {"group", "sub", "empty"}) ASSERT_NE(create_null_instance(name), nullptr);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "group", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "empty", Lt_INSTANCE, "world", Lt_CMDEND), 0);
  add_instance("leaf", "tri", "group");
  ASSERT_EQ(Lx_Attach(Lt_INSTANCE, "sub", Lt_INSTANCE, "group", Lt_CMDEND), 0);
  add_instance("inner", "tri", "sub");
  Export_Stats stats{};
  ASSERT_EQ(export_x("names.x", {}, &stats), 0);
  const std::string x = read("names.x");
  // rfind with position 0 can match only at the very start, so this checks what the file begins
  // with and not merely that the text occurs.
  EXPECT_EQ(x.rfind("xof 0302txt 0064\n//\n// DirectX file: ", 0), 0u) << x.substr(0, 80);
  EXPECT_TRUE(contains(x, "\ntemplate Header {\n <3D82AB43-62DA-11cf-AB39-0020AF71E433>\n WORD major;\n"
                          " WORD minor;\n DWORD flags;\n}\n"));
  EXPECT_TRUE(contains(x, "}\n\nHeader {\n\t1; // Major version\n\t0; // Minor version\n\t1; // Flags\n}\n"));
  // The -1 in the third row mirrors z for everything below this frame: a point (1, 2, 3) becomes
  // (1, 2, -3). That turns the scene's coordinates into the left-handed ones of the file.
  EXPECT_TRUE(contains(x, "\n// Top-most frame encompassing the 'World'\nFrame Frame_World {\n"
                          "\tFrameTransformMatrix {\n\t\t1.000000, 0.0, 0.0, 0.0, \n\t\t0.0, 1.000000, 0.0, 0.0, \n"
                          "\t\t0.0, 0.0, -1.000000, 0.0, \n\t\t0.0, 0.0, 0.0, 1.000000;;\n\t}\n"))
      << x;
  EXPECT_TRUE(contains(x, "\nFrame Frame_box {\n"));
  EXPECT_TRUE(contains(x, "\n// Original object name = \"box\"\nMesh box {\n"));
  EXPECT_TRUE(contains(x, "\nFrame Frame_box_2 {\n"));
  // The suffix keeps the two instances apart, since a # cannot stand in the written name. The
  // unaltered name survives only in the comment line above the mesh.
  EXPECT_TRUE(contains(x, "\n// Original object name = \"box#2\"\nMesh box_2 {\n"));
  EXPECT_TRUE(contains(x, "} // End of frame for 'box_2'\n"));
  EXPECT_TRUE(contains(x, "Mesh n_3d_part {\n"));
  EXPECT_TRUE(contains(x, "Mesh xof_default {\n"));
  // group holds leaf and sub, sub holds inner; each closes once, innermost first.
  const std::vector<std::string> order = {"\nFrame Frame_group {\n",          "\nFrame Frame_leaf {\n",
                                          "} // End of frame for 'leaf'\n",    "\nFrame Frame_sub {\n",
                                          "\nFrame Frame_inner {\n",          "} // End of frame for 'inner'\n",
                                          "} // End empty node 'sub' frame\n", "} // End empty node 'group' frame\n",
                                          "} // End of \"World\" frame\n"};
  // Each search starts where the last match ended, so the parts must occur in this order and may
  // not overlap. A plain contains for each would also accept wrongly nested frames.
  std::size_t at = 0;
  for (const std::string& part : order) {
    const std::size_t next = x.find(part, at);
    ASSERT_NE(next, std::string::npos) << part << "\n" << x.substr(at);
    at = next + part.size();
  }
  // The last match ends exactly at the end of the file, so nothing follows the closing line of the
  // world frame.
  EXPECT_EQ(at, x.size());
  EXPECT_FALSE(contains(x, "Frame_empty")) << "no children and no object: no frame";
  // Polygons are counted per instance and not per definition: box, box#2, 3d-part, default, leaf
  // and inner each place the one triangle, which makes 6. All of them share the default surface,
  // hence 1 below.
  EXPECT_EQ(stats.polygons, 6);
  EXPECT_EQ(stats.surfaces, 1);
  EXPECT_EQ(stats.objects, 0);
}

TEST_F(XofExport, FacesRunLastCornerFirstAndOneSurfaceNumbersEveryFace) {
  define_object("qt", quad_and_triangle());
  add_instance("qt", "qt");
  ASSERT_EQ(export_x("faces.x"), 0);
  const std::string x = read("faces.x");
  // Corners {1, 2, 3, 4} become 0,1,2,3 counted from zero and are written backwards as 3,2,1,0.
  // Mirroring z turns the winding of a face round, and the reversed order turns it back.
  EXPECT_TRUE(contains(x, "\n\t2;\t\t// 2 faces\n\t4;3,2,1,0;,\n\t3;6,5,4;;\n")) << x;
  // The list carries one number for each face even when a single material serves them all, so two
  // faces give two zeros. Readers such as osgconv expect that.
  EXPECT_TRUE(contains(x, "\n\tMeshMaterialList {\n\t\t1; // Number of unique materials\n\t\t2; // Number of faces\n"
                          "\t\t0,\n\t\t0;;\n\t\t{xof_default}\n\t} // End of MeshMaterialList\n"))
      << x;
  EXPECT_TRUE(contains(x, "\nMaterial xof_default {\n"));
  // Negating a z of 0 gives a negative zero, which prints as -0.000000, so either sign is
  // accepted.
  EXPECT_TRUE(contains(x, "\t7;\t\t// 7 vertices\n\t0.000000;0.000000;-0.000000;,\n") ||
              contains(x, "\t7;\t\t// 7 vertices\n\t0.000000;0.000000;0.000000;,\n"))
      << x;
  // With the option set, the corners keep the order in which the scene stores them: 0,1,2,3 and
  // 4,5,6.
  ASSERT_EQ(export_x("stored.x", {{"reverse_poly_orientation", 1}}), 0);
  EXPECT_TRUE(contains(read("stored.x"), "\t4;0,1,2,3;,\n\t3;4,5,6;;\n"));
}

TEST_F(XofExport, MaterialNumbersFollowFirstAppearance) {
  make_surface("A", 1, 0, 0);
  make_surface("B", 0, 1, 0);
  make_surface("C", 0, 0, 1);
  make_surface("LUMORA___X", 1, 1, 1);
  exporter_test::Mesh m = quad_and_triangle({"A", "B"});
  m.polygons.push_back({1, 2, 5});
  m.polygons.push_back({2, 3, 6});
  // One surface for each of the four polygons. A appears first and gets 0, B gets 1, the second A
  // uses 0 again and C gets 2, so the face numbers read 0, 1, 0, 2 while only three materials are
  // listed.
  m.surfaces = {"A", "B", "A", "C"};
  define_object("abac", m);
  add_instance("abac", "abac");
  exporter_test::Mesh reserved = exporter_test::triangle();
  reserved.surfaces = {"LUMORA___X"};
  define_object("reserved", reserved);
  add_instance("reserved", "reserved");
  Export_Stats stats{};
  ASSERT_EQ(export_x("abac.x", {}, &stats), 0);
  const std::string x = read("abac.x");
  EXPECT_TRUE(contains(x, "\n\tMeshMaterialList {\n\t\t3; // Number of unique materials\n\t\t4; // Number of faces\n"
                          "\t\t0,\n\t\t1,\n\t\t0,\n\t\t2;;\n\t\t{A}\n\t\t{B}\n\t\t{C}\n\t} // End of MeshMaterialList\n"))
      << x;
  EXPECT_TRUE(contains(x, "\nMaterial A {\n\t"));
  // The reserved surface is not in the block: its faces get it in full,
  // without its name.
  EXPECT_FALSE(contains(x, "LUMORA"));
  EXPECT_TRUE(contains(x, "\t\t1; // Number of faces\n\t\t0;;\n\nMaterial {\n")) << x;
  EXPECT_EQ(stats.surfaces, 5);  // default, A, B, C, and the reserved one in full
}

TEST_F(XofExport, SingleMeshAndFramelessOutput) {
  define_object("tri", exporter_test::triangle());
  add_instance("a", "tri");
  add_instance("b", "tri");
  // Both instances end up in one mesh, so their single triangles add up to the 2 faces checked
  // below. With no frames in the file, the animation templates are left out too.
  ASSERT_EQ(export_x("single.x", {{"output_single_mesh", 1}}), 0);
  const std::string single = read("single.x");
  EXPECT_TRUE(contains(single, "\nMesh single_mesh_object {\n")) << single;
  EXPECT_TRUE(contains(single, "\n\t2;\t\t// 2 faces\n")) << single;
  EXPECT_FALSE(contains(single, "\nFrame "));
  EXPECT_FALSE(contains(single, "\ntemplate AnimationSet"));
  // Here each instance keeps its own mesh but has no frame around it. No matrix is left to place
  // or mirror the mesh, so the vertices themselves must carry the world position and the negated
  // z.
  ASSERT_EQ(export_x("flat.x", {{"encapsulate_with_frames", 0}, {"output_animation_data", 0}}), 0);
  const std::string flat = read("flat.x");
  EXPECT_TRUE(contains(flat, "Mesh a {\n"));
  EXPECT_TRUE(contains(flat, "Mesh b {\n"));
  EXPECT_FALSE(contains(flat, "\nFrame "));
  EXPECT_FALSE(contains(flat, "End of frame"));
  // World space, z negated for the left-handed file.
  EXPECT_TRUE(contains(flat, "\t1.000000;0.000000;-0.000000;,\n") || contains(flat, "\t1.000000;0.000000;0.000000;,\n"));
}

TEST_F(XofExport, LineEndingsReachTheTemplates) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  ASSERT_EQ(export_x("crlf.x", {{"line_ending_type", 0, "crlf"}}), 0);
  const std::string x = read("crlf.x");
  EXPECT_EQ(x.rfind("xof 0302txt 0064\r\n", 0), 0u);
  EXPECT_TRUE(contains(x, "\r\ntemplate Header {\r\n <3D82AB43-62DA-11cf-AB39-0020AF71E433>\r\n WORD major;\r\n"));
  // Walks over every line feed in the file, so text copied in from the templates is checked as
  // well as the lines the exporter composes. The character before it can be read because the file
  // starts with its header and not with a line feed.
  for (std::size_t at = x.find('\n'); at != std::string::npos; at = x.find('\n', at + 1))
    ASSERT_EQ(x[at - 1], '\r') << "bare line feed at " << at;
}

TEST_F(XofExport, UncoveredVerticesGetZeroTextureCoordinates) {
  exporter_test::Mesh m = exporter_test::triangle();
  m.vertices.push_back({5, 5, 5});  // used by no face
  // One coordinate for each vertex, the unused fourth included. Its own value of (1, 1) must not
  // reach the file; if the vertex is written at all, it gets zeros.
  m.textures = {{0.5f, 0.25f, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  define_object("tri", m);
  add_instance("tri", "tri");
  ASSERT_EQ(export_x("uv.x", {{"allow_geometry_mods_for_uv", 0}}), 0);
  const std::string x = read("uv.x");
  const std::size_t at = x.find("\tMeshTextureCoords {\n");
  ASSERT_NE(at, std::string::npos) << x;
  const std::string block = x.substr(at);
  const std::size_t count = block.find("; // ");
  // Cuts out the digits between the two tabs of indentation and the semicolon, which is the number
  // of texture coordinates. The comparison below takes the vertex count from the first vertex line
  // in the same way: the two must agree, as coordinates belong to vertices by position.
  const std::string n = block.substr(block.find("\t\t", 5) + 2, count - block.find("\t\t", 5) - 2);
  const std::size_t vertices = x.find(";\t\t// ");
  EXPECT_EQ(n + ";", x.substr(x.rfind('\t', vertices - 1) + 1, vertices - x.rfind('\t', vertices - 1)));
  // Conditional because the test leaves open whether the unused vertex is written. The short form
  // 0.0;0.0; differs from the six decimals of a real coordinate, so the two cannot be confused.
  if (contains(x, "\t4;\t\t// 4 vertices\n")) EXPECT_TRUE(contains(block, "\t\t0.0;0.0;")) << block;
  EXPECT_TRUE(contains(block, "\t\t0.500000;0.750000;")) << block;  // v runs down from the top
}

// Two triangles sharing the edge of vertices 1 and 2, on two surfaces
// whose texture layers are offset differently (split: 6 vertices) or alike
// (shared: 4 vertices).
TEST_F(XofExport, VerticesSplitWhereSurfacesMapTexturesDifferently) {
  ASSERT_EQ(Lx_Texture("img", Lt_IMAGE, Lt_TEXTUREIMAGE, Lt_TIFF, "img.tif", Lt_CMDEND), 0);
  const struct {
    const char* name;
    float u_offset;
  } surfaces[] = {{"plain", 0.0f}, {"shifted", 0.5f}, {"alike", 0.0f}};
  for (const auto& s : surfaces) {
    make_surface(s.name, 1, 1, 1);
    LdSurfTxtr layer{};
    init_surftxtr_to_default(&layer);
    layer.u_offset = s.u_offset;
    ASSERT_EQ(alloc_surftxtr("layer", "img", lookup_surface(s.name), &layer, 0), 1);
  }
  for (const char* second : {"shifted", "alike"}) {
    // The faces share vertices 1 and 2. When both map alike, 4 vertices do; otherwise the shared
    // two are doubled, giving 6. No stored u is 0, so the 0.000000;0.500000 looked for at the end
    // can come only from the 0.5 offset acting on vertex 1 at (0.5, 0.5).
    exporter_test::Mesh m{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, -1, 0}},
                          {{1, 2, 3}, {2, 1, 4}},
                          {{0.5f, 0.5f, 0}, {1, 0.5f, 0}, {0.5f, 1, 0}, {1, 0, 0}},
                          {},
                          {"plain", second}};
    define_object(second, m);
    add_instance(second, second);
  }
  ASSERT_EQ(export_x("split.x"), 0);
  const std::string x = read("split.x");
  const std::size_t shifted = x.find("Mesh shifted {\n");
  const std::size_t alike = x.find("Mesh alike {\n");
  ASSERT_NE(shifted, std::string::npos);
  ASSERT_NE(alike, std::string::npos);
  // The offset of 15 is the length of the mesh line with its line feed, and 13 is the same for
  // alike, so both comparisons start at the vertex count.
  EXPECT_EQ(x.substr(shifted + 15, 18), "\t6;\t\t// 6 vertices") << x.substr(shifted, 60);
  EXPECT_EQ(x.substr(alike + 13, 18), "\t4;\t\t// 4 vertices") << x.substr(alike, 60);
  // The layer's offset is applied to the coordinates of the shifted faces.
  EXPECT_TRUE(contains(x.substr(shifted, alike - shifted), "\t\t0.000000;0.500000;")) << x.substr(shifted, alike - shifted);
}

TEST_F(XofExport, BinaryTokensOfFramesAndHeader) {
  define_object("tri", exporter_test::triangle());
  add_instance("box", "tri");
  // Without templates the header object follows the 16 characters of the file's signature
  // directly, which is why it can be compared at a fixed position.
  ASSERT_EQ(export_x("box.x", {{"binary_output", 1}, {"include_templates", 0}}), 0);
  const std::string x = read("box.x");
  ASSERT_EQ(x.substr(0, 16), "xof 0302bin 0032");
  // The length is given because the bytes contain zeros, at the first of which a string built from
  // the bare literal would end.
  const std::string header("\x01\x00\x06\x00\x00\x00Header\x0a\x00\x06\x00\x03\x00\x00\x00"
                           "\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x0b\x00",
                           34);
  EXPECT_EQ(x.substr(16, header.size()), header);
  // The literal is split before Frame on purpose: a hex escape takes in every hex digit after it,
  // and F is one, so joining the pieces would change the bytes.
  const std::string frame("\x01\x00\x05\x00\x00\x00" "Frame" "\x01\x00\x09\x00\x00\x00" "Frame_box" "\x0a\x00"
                          "\x01\x00\x14\x00\x00\x00" "FrameTransformMatrix" "\x0a\x00\x07\x00\x10\x00\x00\x00",
                          62);
  const std::size_t at = x.find(frame);
  ASSERT_NE(at, std::string::npos);
  // 16 floats, then the end of the matrix object.
  EXPECT_EQ(x.substr(at + frame.size() + 64, 2), std::string("\x0b\x00", 2));
  EXPECT_EQ(x.substr(x.size() - 4), std::string("\x0b\x00\x0b\x00", 4));  // the box and world frames
  ASSERT_EQ(export_x("templates.x", {{"binary_output", 1}}), 0);
  const std::string t = read("templates.x");
  EXPECT_EQ(t.substr(16, 2), std::string("\x1f\x00", 2));  // TEMPLATE
  EXPECT_TRUE(contains(t, std::string("\x01\x00\x0f\x00\x00\x00TextureFilename\x0a\x00", 21)));
}

TEST_F(XofExport, BinaryStringOfATextureName) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    Export_IO_File out;
    out.Attach(stream, "tmp", "test");
    // LX_XOF_Bin_String writes to whatever xof.out points at, so the local file has to be hooked
    // in first. It is unhooked before the block ends, so that xof does not keep the address of a
    // destroyed object.
    xof.out = &out;
    LX_XOF_Bin_String("wood_001.bmp");
    ASSERT_TRUE(out.Finish());
    xof.out = nullptr;
  }
  std::rewind(stream);
  // Larger than the 20 bytes expected, so surplus output is read too and makes the comparison
  // fail.
  char bytes[32] = {};
  const std::size_t n = std::fread(bytes, 1, sizeof bytes, stream);
  std::fclose(stream);
  EXPECT_EQ(std::string(bytes, n), std::string("\x02\x00\x0c\x00\x00\x00wood_001.bmp\x14\x00", 20));
}

// A TextureFilename names an image that exists: the one converted beside
// the file, else the source where it is (whole, or from the file's folder),
// in the separators of the form written; a missing image keeps the name
// the scene gives it, with a warning.
TEST_F(XofExport, TextureReferences) {
  std::filesystem::create_directories(dir / "maps");
  std::filesystem::create_directories(dir / "out");
  for (const char* made : {"tga:maps/Wood.TGA", "bmp3:Stone.bmp"}) {
    const auto r = exporter_test::run_tool("/usr/bin/convert", {"-size", "4x2", "xc:peru", made}, dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // The relative image names and the relative output path below are resolved against this
  // directory, so it has to stay current for the rest of the test.
  vx_test_support::Current_Directory here(dir.path);
  const std::string out = std::filesystem::weakly_canonical(dir / "out").string();
  const std::string maps = std::filesystem::weakly_canonical(dir / "maps").string();
  const std::string stone = file("Stone.bmp");
  // Replaces each slash by the given text. The text form needs two backslashes, since one inside a
  // quoted string starts an escape; the binary form stores the string by length and takes one.
  auto backslashes = [](std::string text, const char* by) {
    std::string result;
    for (char c : text) result += c == '/' ? std::string(by) : std::string(1, c);
    return result;
  };
  xof.options = {};
  xof.full_path = "out/scene.x";
  struct Case {
    std::string image;
    std::uint8_t convert, absolute, forward, binary;
    std::string reference;
    bool converted;
  };
  // For an unconverted image with relative paths, the reference starts from the folder of the
  // output file: seen from out/scene.x, maps/Wood.TGA is ../maps/Wood.TGA. A converted image lies
  // beside that file, so its relative reference is the bare Wood.bmp.
  const Case cases[] = {
      {"maps/Wood.TGA", 1, 1, 1, 0, out + "/Wood.bmp", true},
      {"maps/Wood.TGA", 0, 1, 1, 0, maps + "/Wood.TGA", false},
      {"maps/Wood.TGA", 0, 0, 1, 0, "../maps/Wood.TGA", false},
      {"maps/Wood.TGA", 1, 0, 1, 0, "Wood.bmp", true},
      {stone, 1, 1, 1, 0, out + "/Stone.bmp", true},
      {"maps/Wood.TGA", 1, 1, 0, 0, backslashes(out + "/Wood.bmp", "\\\\"), true},
      {"maps/Wood.TGA", 1, 1, 0, 1, backslashes(out + "/Wood.bmp", "\\"), true},
      {"gone/Lost.TGA", 1, 1, 1, 0, "gone/Lost.TGA", false},
  };
  for (const Case& c : cases) {
    xof.options.convert_texture_images = c.convert;
    xof.options.output_abs_bitmap_filepaths = c.absolute;
    xof.options.use_forward_slash_paths = c.forward;
    xof.options.binary_output = c.binary;
    // Starts empty for each case, because the call fills it only when the image has to be
    // converted; the check below relies on that.
    std::string source;
    EXPECT_EQ(LX_XOF_Texture_Reference(vx_test_support::As_Read(c.image.c_str()).c_str(), &source), c.reference)
        << c.image;
    EXPECT_EQ(!source.empty(), c.converted) << c.image;
  }
  EXPECT_TRUE(reported("WARN_EXPORT_TEXTURE_MISSING"));
  // A given path names the images there, whatever the scene's path.
  xof.options = {};
  xof.options.prepend_filenames_with_specific_path_string = "/pics";
  EXPECT_EQ(LX_XOF_Texture_Reference("maps/Wood.TGA", nullptr), "/pics/Wood.TGA");
  // The image is read where it is found and written under the name the
  // file refers to; a source differing only in case is converted once.
  xof.options = {};
  xof.options.convert_texture_images = 1;
  std::string target;
  std::string read_as;
  LX_XOF_Texture_Reference(vx_test_support::As_Read("maps/Wood.TGA").c_str(), &read_as, &target);
  EXPECT_EQ(target, "Wood.bmp");
  xof.texture_conversions.clear();
  LX_XOF_Add_Texture_Conversion(read_as, target);
  std::string lower = read_as;
  // The cast matters because tolower is undefined for negative values, which a plain char may hold
  // when a path has characters beyond ASCII.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  LX_XOF_Add_Texture_Conversion(lower, "wood.bmp");
  ASSERT_EQ(xof.texture_conversions.size(), 1u);
  EXPECT_EQ(xof.texture_conversions[0].source, read_as);
  xof.texture_conversions.clear();
  xof.options = {};
  // The same BMP is converted in the table above, where both sizes are zero. With these values it
  // may keep its size, and as it already has the right format, the reference stays on the source.
  xof.options.texture_x_res = xof.options.texture_y_yres = 1;
  xof.options.convert_texture_images = 1;
  std::string source;
  EXPECT_EQ(LX_XOF_Texture_Reference(vx_test_support::As_Read(stone.c_str()).c_str(), &source), stone);
  EXPECT_EQ(source, "") << "a BMP kept at its own size needs no conversion";
  xof.options = {};
}

// Wood.TGA (upper-case extension, mixed-case name) is read under its own
// name and written as the Wood.bmp the file refers to.
TEST_F(XofExport, ListedImagesAreConvertedUnderTheReferencedName) {
  std::filesystem::create_directories(dir / "maps");
  const std::string source = file("maps/Wood.TGA");
  ASSERT_EQ(std::system(("convert -size 20x10 gradient:red-blue 'tga:" + source + "'").c_str()), 0);
  xof.options = {};
  xof.options.convert_texture_images = 1;
  // The converted image is written to the folder of this path, so it must be set before the
  // reference is worked out.
  xof.full_path = file("scene.x");
  xof.texture_conversions.clear();
  std::string read_as, target;
  // The order matters: the reference yields the name to read and the name to write, the pair is
  // added to the list, and only the last call converts what the list holds.
  LX_XOF_Texture_Reference(source.c_str(), &read_as, &target);
  LX_XOF_Add_Texture_Conversion(read_as, target);
  LX_XOF_Convert_Texture_Images();
  std::string identified;
  // If identify cannot be started, the string stays empty and the comparison below fails.
  if (FILE* p = ::popen(("identify -format '%m %wx%h' '" + file("Wood.bmp") + "'").c_str(), "r")) {
    char buffer[256];
    identified.assign(buffer, std::fread(buffer, 1, sizeof buffer, p));
    ::pclose(p);
  }
  EXPECT_EQ(identified, "BMP3 32x16");  // the next powers of two
  // On a file system that tells case apart, this shows that the name was not lowered along the
  // way.
  EXPECT_FALSE(std::filesystem::exists(dir / "wood.bmp"));
  xof.texture_conversions.clear();
  xof.options = {};
}

TEST_F(XofExport, LegalNames) {
  // A number after # is dropped here, yet the export writes box#2 as box_2: this function alone
  // does not make names unique. When letters follow the #, as in a#b, only the sign is replaced.
  EXPECT_EQ(LX_XOF_Make_Legal_Name("box#2"), "box");
  EXPECT_EQ(LX_XOF_Make_Legal_Name("  3d-part "), "n_3d_part");
  EXPECT_EQ(LX_XOF_Make_Legal_Name("default"), "xof_default");
  EXPECT_EQ(LX_XOF_Make_Legal_Name(""), "a");
  EXPECT_EQ(LX_XOF_Make_Legal_Name("a#b"), "a_b");
  // Long names are not cut: all 400 letters stay, and only the final dash is replaced.
  EXPECT_EQ(LX_XOF_Make_Legal_Name(std::string(400, 'x') + "-"), std::string(400, 'x') + "_");
}

TEST_F(XofExport, FilesThatCannotBeWrittenFailTheExport) {
  define_object("tri", exporter_test::triangle());
  add_instance("tri", "tri");
  // No directory can be made under /proc, so the failure comes when the file is opened. The device
  // /dev/full opens normally and refuses the data, which tests the later failure in both forms.
  EXPECT_EQ(exporter_test::run_exporter(LX_Export_DirectX_File, "/proc/vx-test/x.x", {}), 1);
  EXPECT_TRUE(reported("OUTERR_FILE_OPEN_WRITE"));
  for (std::intptr_t binary : {0, 1}) {
    // Emptied before each run, so that a report left by the previous one cannot satisfy the check.
    exporter_test::reports().clear();
    EXPECT_EQ(exporter_test::run_exporter(LX_Export_DirectX_File, "/dev/full", {{"binary_output", binary}}), 1);
    EXPECT_TRUE(reported("OUTERR_FILE_WRITE"));
  }
  exporter_test::reports().clear();
  // An unknown option is reported but does not stop the export, which still returns 0.
  EXPECT_EQ(export_x("bogus.x", {{"no_such_option", 1}}), 0);
  EXPECT_TRUE(reported("ERR_GEOM_EXPORT_BAD_TOKEN"));
}

}  // namespace
