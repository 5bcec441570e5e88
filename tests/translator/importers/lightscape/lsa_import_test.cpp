// The Lightscape importer in-process: the three objects and their vertex
// colours, mesh polygons, keywords read two characters at a time, kinds
// the file does not have, broken records that leave nothing behind, the
// counts on the error stream and the option file; and a translation by vx
// that assimp reads. The fuzz corpus is replayed by fuzz_corpus_lsa.
#include <gtest/gtest.h>

#include "tests/translator/importers/importer_test_support.h"
#include "translator/importers/lightscape/lsa_import.h"

namespace {

using namespace importer_test;
using vx_test_support::Read_File;
using vx_test_support::Write_File;

// Runs the importer entry on fixtures in this process and holds the text it wrote to the error
// stream, so a test can check the status, the scene, the reports and the printed counts of one
// import together. The tests call import() first and then look at the current scene through the
// shared helpers. Tests that need a path outside the fixture folder, or another entry point,
// bypass import() and capture the stream themselves.
class LsaImport : public Import_IO_Test {
 protected:
  int import(const std::string& name) {
    testing::internal::CaptureStderr();
    const int status = run_entry(ImportConverter_Lightscape, fixture("lsa", name));
    // The capture has to end before the next one starts, since gtest allows one stderr capturer at
    // a time. Each call replaces the text of the call before.
    err = testing::internal::GetCapturedStderr();
    return status;
  }
  std::string err;
};

// Cuts the flat index list into one vector per polygon, using the corner counts as lengths. Five
// vertices of a triangle mesh give counts 3, 3, 3 and nine indices, cut at 0, 3 and 6.
std::vector<std::vector<std::int32_t>> polygons(const LSA_Mesh& mesh, std::int32_t base = 0) {
  std::vector<std::uint32_t> corners;
  std::vector<std::int32_t> indices;
  LSA_Mesh_Polygons(mesh, base, corners, indices);
  std::vector<std::vector<std::int32_t>> out;
  std::size_t at = 0;
  for (std::uint32_t n : corners) {
    out.emplace_back(indices.begin() + static_cast<long>(at), indices.begin() + static_cast<long>(at + n));
    at += n;
  }
  return out;
}

using Polys = std::vector<std::vector<std::int32_t>>;

TEST(LsaMeshes, TriangleAndQuadrilateralMeshPolygons) {
  // Each further vertex adds a triangle with the two before it, so n vertices give n - 2
  // triangles, with the indices in ascending order in each one.
  EXPECT_EQ(polygons({LSA_Mesh_Kind::Triangles, 5, 0}), (Polys{{0, 1, 2}, {1, 2, 3}, {2, 3, 4}}));
  EXPECT_EQ(polygons({LSA_Mesh_Kind::Quadrilaterals, 6, 0}), (Polys{{0, 1, 2, 3}, {2, 3, 4, 5}}));
  EXPECT_EQ(polygons({LSA_Mesh_Kind::Quadrilaterals, 7, 0}).size(), 2u);  // the last vertex stays single
  // The base is added to each index, which lets several meshes number into one vertex list.
  EXPECT_EQ(polygons({LSA_Mesh_Kind::Triangles, 3, 0}, 10), (Polys{{10, 11, 12}}));
}

TEST_F(LsaImport, EachKindBecomesAnObjectWithVertexColours) {
  ASSERT_EQ(import("all_kinds.lsa"), 0);
  EXPECT_EQ(objects(), 3);
  // Triangles ("t" and "tx"), quadrilaterals, meshes, in that order.
  ASSERT_NE(mesh_of("object"), nullptr);
  EXPECT_EQ(mesh_of("object")->polygons, 2);
  EXPECT_EQ(mesh_of("object #2")->polygons, 1);
  EXPECT_EQ(mesh_of("object #3")->polygons, 1);
  EXPECT_EQ(parent_of("instance"), "all_kinds");
  EXPECT_EQ(parent_of("instance #3"), "all_kinds");
  const LX_IndexedPolygons_Struct* m = mesh_of("object");
  // Two triangles with three corners each: every corner has its own colour entry.
  ASSERT_EQ(m->colors.count, 6);
  const LdVector* c = m->colors.values;
  EXPECT_FLOAT_EQ(c[0].x, 1.0f);  // red in the lowest byte
  EXPECT_FLOAT_EQ(c[0].y, 0.0f);
  EXPECT_FLOAT_EQ(c[1].y, 1.0f);  // green in the next
  EXPECT_FLOAT_EQ(c[1].x, 0.0f);
  EXPECT_FLOAT_EQ(c[2].z, 1.0f);  // blue in the third
  // The fourth corner of the quadrilateral has 127 in its red byte, which checks the scaling by
  // 255 between the two ends of the range.
  EXPECT_FLOAT_EQ(mesh_of("object #2")->colors.values[3].x, 127.0f / 255.0f);
  EXPECT_NE(err.find("File contents:\n\tTriangles: 2\n\tQuadrilaterals: 1\n\tTriangle meshes: 1\n"
                     "\tQuadrilateral meshes: 0\n\n"),
            std::string::npos)
      << err;
}

TEST_F(LsaImport, MeshesShareOneObjectAndOneVertexList) {
  ASSERT_EQ(import("meshes.lsa"), 0);
  EXPECT_EQ(objects(), 1);
  // The second mesh starts at vertex 5, after the five vertices of the first, so its
  // quadrilaterals are {0, 1, 2, 3} and {2, 3, 4, 5} moved up by 5. The list holds 5 + 6 = 11
  // vertices.
  EXPECT_EQ(indices_of("object"), (Polys{{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {5, 6, 7, 8}, {7, 8, 9, 10}}));
  EXPECT_EQ(mesh_of("object")->vertices.count, 11);
}

TEST_F(LsaImport, AFileWithTrianglesOnlyImportsThem) {
  ASSERT_EQ(import("triangles_only.lsa"), 0);
  EXPECT_EQ(objects(), 1);
  EXPECT_EQ(mesh_of("object")->polygons, 2);
}

// Broken files: each is reported, the import fails, and nothing of it
// stays in the scene.
TEST_F(LsaImport, BrokenFilesFailAndLeaveNothing) {
  // The messages are matched as parts, so an expected text can stop before a value such as the
  // file's size. The huge count still fits a signed 64-bit integer, and the huge mesh's 2000000000
  // a signed 32-bit one, so both are numbers that can be read and must be refused by comparison
  // with the file.
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"extra_triangle.lsa", "the file holds more triangles than its header counts (1), the first extra one on line 10"},
      {"short_tm.lsa", "the \"tm\" record on line 6 has 2 vertices; it needs at least 3"},
      {"short_qm.lsa", "the \"qm\" record on line 6 has 3 vertices; it needs at least 4"},
      {"bad_number.lsa", "vertex 2 of the triangle record on line 11 is missing or not a number"},
      {"negative_count.lsa", "the header gives a negative count (-1)"},
      {"huge_count.lsa", "the header count 8888888888888888880 is more than a file of"},
      {"no_counts.lsa", "the four counts of triangles, quadrilaterals and meshes do not follow the matrix"},
      {"huge_mesh.lsa", "announces 2000000000 vertices, more than the rest of the file holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Without this, a message left by an earlier case could satisfy the check of a later one.
    messages().clear();
    EXPECT_EQ(import(c.file), 1);
    EXPECT_TRUE(messages_contain(c.message));
    // The cases share one scene, so these counts also show that nothing has piled up from the
    // cases before.
    EXPECT_EQ(objects(), 0);
    EXPECT_EQ(instances(), 0);
  }
}

TEST_F(LsaImport, FewerRecordsThanCountedAreImportedWithAWarning) {
  vx_test_support::Scratch_Dir dir;
  // Sixteen matrix numbers (the identity), the four counts 5 0 0 0, then a single "t" record of
  // three vertices, each with x, y, z and a packed colour.
  Write_File(dir / "few.lsa", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 5 0 0 0 t 0 0 0 1 1 0 0 1 0 1 0 1");
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_entry(ImportConverter_Lightscape, (dir / "few.lsa").string()), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(mesh_of("object")->polygons, 1);
  EXPECT_TRUE(messages_contain("the header counts 5 triangles, the file holds 1"));
}

TEST_F(LsaImport, ProbeCannotTellAndTheOptionFileHasNoOptions) {
  EXPECT_EQ(probe(ImportConverter_Lightscape, fixture("lsa", "meshes.lsa")), 0);
  testing::internal::CaptureStderr();
  // Here 0 means failure, the reverse of the entry's status, where 0 is success; the report
  // checked below confirms that the file could not be opened.
  EXPECT_EQ(ConvertLSAfile(fixture("lsa", "none.lsa").c_str()), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(vx_reports::reported("ERR_FILE_OPEN_READ"));
  vx_test_support::Scratch_Dir dir;
  std::string path = (dir / "lsa.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_Lightscape(path, nullptr), 0);
  EXPECT_EQ(Read_File(dir / "lsa.ini"),
            "# Default options for the Lightscape geometry import converter.\n"
            "# !! Do not modify this file. It is written by the converter.\n"
            "[Preferences]\n");
  EXPECT_EQ(RestoreImportConvertOptions_Lightscape(path, nullptr), 0);
}

class LsaProgram : public Vx_Run {};

TEST_F(LsaProgram, TranslatedToObjAndReadBackByAssimp) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/assimp")) << "assimp-utils is needed (scripts/install-deps.sh)";
  copy_fixture("lsa", "meshes.lsa");
  // vx runs inside the scratch folder, so the input is named without a path and the result lands
  // in its "out" folder.
  const auto r = vx({"-o=wave", "-od=out", "meshes.lsa"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("\tQuadrilateral meshes: 1\n"), std::string::npos) << r.err;
  const auto info = run("/usr/bin/assimp", {"info", "out/meshes.obj", "-r"});
  ASSERT_EQ(info.status, 0) << info.err;
  // Three triangles and two quadrilaterals. The raw import (-r) skips assimp's post-processing,
  // which could otherwise split the quadrilaterals and give 3 + 4 = 7 faces.
  EXPECT_EQ(listed_number(info.out, "Faces:"), 5) << info.out;
}

}  // namespace
