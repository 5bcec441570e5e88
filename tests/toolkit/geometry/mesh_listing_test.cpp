// The listing of a mesh primitive and the Lumscript text of an object's
// meshes, whole, for a small mesh with a hole, own and shared attribute
// indices and surfaces.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "mesh_test_support.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/runtime/text_output.h"

using namespace mesh_test;

namespace {

std::string listed(LX_Prim_Node* prim) {
  std::FILE* file = std::tmpfile();
  // The listing writes to this global handle, so it is redirected for the one call and cleared
  // before the file is closed. Otherwise later output would go to a closed file.
  Lv_more_printf_file_handle = file;
  list_indexedpolygons(prim);
  Lv_more_printf_file_handle = nullptr;
  std::string text;
  // A stream that was written to has to be repositioned before it is read.
  std::rewind(file);
  // The character is kept as an int so that EOF stays distinct from every byte value.
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

// A square with a square hole (red) and a triangle with no surface entry.
Spec listed_mesh() {
  Spec s;
  s.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {5, 0, 0}};
  // The 8 counts the hole marker too: four outer corners, -999 and three hole corners. With the
  // triangle's 3 this makes the 11 indices expected below.
  s.vpp = {8, 3};
  s.indices = {1, 2, 3, 4, -999, 5, 6, 7, 2, 8, 3};
  s.normals.values = {{0, 0, 1}};
  s.textures.values = {{0.5f, 0.25f, 0}};
  // The texture indices repeat the marker at the same position, since each index array has to
  // follow the polygon's contours.
  s.textures.indices = {1, 1, 1, 1, -999, 1, 1, 1, 1, 1, 1};
  s.surfaces = {"red", nullptr};
  return s;
}

}  // namespace

TEST_F(MeshTest, TheListingShowsCountsValuesAndPolygonLines) {
  // The surface has to exist before the build, which looks it up by name.
  surface("red");
  Spec s = listed_mesh();
  ASSERT_NE(build(s, "listed"), nullptr) << problems();
  LX_Prim_Node* prim = primitive("listed");
  const std::string text = listed(prim);
  const std::string head = "\t\tIndexedPolygons:\n\t\t\tBounding box:\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  const std::string counts =
      "\n\t\t\tNumber of polygons = 2\n\t\t\tNumber of indices per group = 11\n\t\t\tNumber of vertices = 8\n"
      "\t\t\tNumber of normals = 1\n\t\t\tNumber of colours = 0\n\t\t\tNumber of texture coordinates = 1\n"
      "\t\t\tNumber of U tangents = 0\n\t\t\tNumber of V tangents = 0\n\t\t\tNumber of opacity values = 0\n";
  // The head, the counts and the tail are checked separately; the lines between them, with the
  // bounding box and vertex values, are not compared.
  EXPECT_NE(text.find(counts), std::string::npos) << text;
  const std::string rest =
      "\n\t\t\tVertices indice list:\n\t\t\t\t(8)  1 2 3 4 -999 5 6 7 , \"red\"\n\t\t\t\t(3)  2 8 3 \n"
      "\n\t\t\tNormals:\n\t\t\t\t0.000 0.000 1.000\n\n\t\t\tNormals indice list:\n"
      "\t\t\t\tNormals indices shared with vertex indices\n"
      "\n\t\t\tTexture Coordinates:\n\t\t\t\t0.500 0.250 0.000\n\n\t\t\tTexture Coordinates indice list:\n"
      "\t\t\t\t1 1 1 1 -999 1 1 1 \n\t\t\t\t1 1 1 \n\n";
  // Without this check a short text would make the subtraction below wrap around, and substr would
  // throw instead of failing with a message.
  ASSERT_GE(text.size(), rest.size());
  EXPECT_EQ(text.substr(text.size() - rest.size()), rest) << text;
}

TEST_F(MeshTest, TheLumscriptTextOfAnObjectWithOneMesh) {
  surface("red");
  Spec s = listed_mesh();
  ASSERT_NE(build(s, "scripted"), nullptr) << problems();
  // The process id keeps test runs in parallel from writing to the same file.
  const std::string path = ::testing::TempDir() + "vx-mesh-listing-" + std::to_string(::getpid()) + ".lum";
  list_indexedpolygons_to_file(path.c_str());
  std::ifstream in(path);
  // The text is read completely before the file is removed, and the removal comes before the
  // comparison, so a failing test leaves no file behind.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::remove(path.c_str());
  // The box comes from the vertices: the eighth reaches x = 5, the square y = 4. Unlike the
  // listing, this text writes texture coordinates with two components and numbers without padding
  // zeros. The triangle's null entry yields no surface clause.
  const std::string expected =
      "define object \"scripted\" {\n"
      "indexedpolygons (\n\tnumpolygons = 2,\n\tnumindices = 11,\n\tnumvertices = 8,\n\tnumnormals = 1,\n"
      "\tnumcolours = 0,\n\tnumtextures = 1,\n\tnumutangents = 0,\n\tnumvtangents = 0,\n\tnumopacities = 0,\n"
      "\tsharedindices ( normals ),\n"
      "\tboundingbox = ((0, 0, 0), (5, 4, 0)),\n"
      "\tvertices = (\n\t(0, 0, 0),\n\t(4, 0, 0),\n\t(4, 4, 0),\n\t(0, 4, 0),\n\t(1, 1, 0),\n\t(1, 2, 0),\n"
      "\t(2, 2, 0),\n\t(5, 0, 0)\n"
      "\t), indices = (\n\t8, ( 1,2,3,4,-999,5,6,7, surface = \"red\"),\n\t3, ( 2,8,3)\n\t),\n"
      "\tnormals = (\n\t(0, 0, 1)\n\t), sharedindices,\n"
      "\ttextures = (\n\t(0.5, 0.25)\n\t), indices = (\n\t( 1,1,1,1,-999,1,1,1),\n\t( 1,1,1)\n\t)\n"
      "\t);\n}\n\n";
  EXPECT_EQ(text, expected);
}
