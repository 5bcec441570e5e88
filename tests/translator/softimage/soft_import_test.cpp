// The Softimage importer in-process: the probe, the option file, the walk
// of a model tree (pivot nulls, removed nulls, unknown types, accumulated
// transformations, the stop check) and meshes with faulty polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_model_file.h"
#include "tests/support/thread_stack.h"
#include "tests/translator/importers/importer_test_support.h"
#include "translator/softimage/soft_import.h"

namespace {

using namespace importer_test;
using vx_test_support::Read_File;
using vx_test_support::Write_File;

// Builds small DK_Model trees in memory, runs them through soft_import_model, and checks the
// instances, objects and messages that come out. A test hangs its nodes under the fixture's `tree`
// and calls walk(), which restarts the node count and imports under Import_IO_Run_Import; TearDown
// disposes of the tree. The probe and option tests build no tree: they call the converter entry
// and the option functions on files in a scratch directory. Importer options, `stop_at` and the
// recorded stop queries are globals, so SetUp puts them back before each test.
DK_Model* node(const char* name, int type) {
  DK_Model* m = DK_modelAllocate();
  m->name = strdup(name);
  m->type = type;
  return m;
}

// A unit quad in z = 0 (vertices (0,0), (1,0), (1,1), (0,1)), normals +z.
DK_Mesh* quad_mesh() {
  DK_Mesh* mesh = DK_meshAllocate();
  mesh->nbVertices = 4;
  mesh->vertices = DK_vertexAllocate(4);
  const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) mesh->vertices[i].position[0] = xy[i][0], mesh->vertices[i].position[1] = xy[i][1];
  mesh->nbPolygons = 1;
  mesh->polygons = DK_polygonAllocate(1);
  DK_polygonInitializeVertex(&mesh->polygons[0], 4, 0, 1, 2, 3);
  for (int i = 0; i < 4; ++i) mesh->polygons[0].nodes[i].normal[2] = 1.0f;
  mesh->discontinuity = 60.0f;
  return mesh;
}

DK_Model* mesh_node(const char* name) {
  DK_Model* m = node(name, DK_MODEL_MESH);
  m->definition = quad_mesh();
  return m;
}

// Outlives a single test, so whoever walks a second time must clear it first or the new positions
// are appended to the old.
std::vector<std::int32_t>& abort_positions() {
  static std::vector<std::int32_t> positions;
  return positions;
}
// Position at which the stop query answers yes; 0 means it never does.
std::int32_t stop_at = 0;
// The importer reports its node count in `bytes_read`, so the positions recorded here are nodes,
// not bytes.
int count_abort_queries(Import_Progress_Record* record) {
  abort_positions().push_back(record->bytes_read);
  return stop_at && record->bytes_read == stop_at;
}

class SoftImport : public Import_IO_Test {
 protected:
  void SetUp() override {
    Import_IO_Test::SetUp();
    soft_reset_import_variables_for_tests();
    abort_positions().clear();
    stop_at = 0;
    Import_IO_Callbacks callbacks{24, nullptr, nullptr, count_abort_queries, nullptr, keep_message};
    Import_IO_Set_Callbacks(&callbacks);
  }
  // gtest calls this after a failed ASSERT too, so a half-checked tree is still released. In the
  // probe and option tests `tree` is null here.
  void TearDown() override {
    DK_modelDispose(&tree);
    Import_IO_Test::TearDown();
  }
  // Walks `tree` as an import of "x.hrc" does; the status.
  int walk() {
    // The stop test walks the same 45 nodes twice; a count carried over from the first walk would
    // already be past `stop_at` = 20.
    soft_curr_node_num = 0;  // as the entry does
    const std::string path = (dir / "x.hrc").string();
    // "x.hrc" is never written: the tree is already in memory and the path only names the import.
    // Status 0 is a finished walk, 1 a stopped one.
    return Import_IO_Run_Import(path.c_str(), Import_IO_Standard_Message_Callback,
                                [&] { return soft_import_model(tree, path.c_str()); });
  }
  DK_Model* tree = nullptr;
  vx_test_support::Scratch_Dir dir;
};

TEST_F(SoftImport, ProbeAnswersByTheFirstBytes) {
  // The byte strings are given with their lengths because a plain literal would end at its first
  // zero byte.
  struct Case {
    std::string bytes;
    int answer;
  } cases[] = {
      {std::string("\x53\x80\xF6\x34\x40\x00", 6), 1},
      {"HRCH: v3.70\n", 1},
      {"HRC", 1},
      {"\xEF\xBB\xBFHRCH: v3.70\n", 1},  // after a byte-order mark
      {"\xEF\xBB\xBFHR", -2},
      {"HR", -2},
      {std::string("\x53\x80\xF6\x34\x3F", 5), -2},
      {"SCENE\n", -2},
  };
  // The neutral name "p.bin" leaves the contents as the only clue to the format.
  for (const Case& c : cases) {
    Write_File(dir / "p.bin", c.bytes);
    EXPECT_EQ(probe(ImportConverter_SoftImage, (dir / "p.bin").string()), c.answer) << c.bytes;
  }
  Write_File(dir / "s.dsc", "SCENE\n");
  EXPECT_EQ(probe(ImportConverter_SoftImage, (dir / "s.dsc").string()), -2);
  // A file that cannot be opened answers -1, apart from the -2 of one that is not recognised.
  EXPECT_EQ(probe(ImportConverter_SoftImage, (dir / "missing.hrc").string()), -1);
}

TEST_F(SoftImport, OptionFileRoundTrip) {
  const char* names[] = {"filename", "load_skeletons", "load_object_animation", "bump_mapping_divisor",
                         "resource_dir_path", "load_meshes", nullptr};
  const std::string missing = (dir / "none.hrc").string();
  char directory[] = "  /data/soft\t\r\n";
  // Matched to `names` by position; the null in `names` ends the list. The null at "load_meshes"
  // is therefore a value: it sets the option to 0, where the default is 1.
  const void* values[] = {missing.c_str(), "-1", "2.9", "150", directory, reinterpret_cast<const void*>(0), nullptr};
  // A value the converter does not return here, so the 1 below must have been written by the call.
  std::int32_t status = -7;
  ImportConverter_SoftImage(names, values, &status, nullptr);
  EXPECT_EQ(status, 1);  // the file is missing, the options stay
  // "-1" wraps to 16 bits, 65535, and is saved in that form below.
  EXPECT_EQ(soft_load_skeletons, 0xFFFF);
  // The fraction is cut off, not rounded: "2.9" gives 2.
  EXPECT_EQ(soft_load_object_animation, 2);
  EXPECT_EQ(soft_bump_mapping_divisor, 150.0f);
  EXPECT_EQ(soft_resource_dir_path, "/data/soft");
  EXPECT_EQ(soft_load_meshes, 0);

  std::string path = (dir / "soft.ini").string();
  ASSERT_EQ(SaveImportConvertOptions_SoftImage(path, nullptr), 0);
  const std::string text = Read_File(path);
  EXPECT_NE(text.find("[Preferences]\nprint_statistics = 0\noutput_debug_info = 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("load_skeletons = 65535\n"), std::string::npos);
  EXPECT_NE(text.find("bump_mapping_divisor = 150\nresource_dir_path = \"/data/soft\"\n"), std::string::npos);

  // Without this reset the checks after the restore would pass on values left over from the
  // converter call.
  soft_reset_import_variables_for_tests();
  EXPECT_EQ(soft_load_meshes, 1);
  ASSERT_EQ(RestoreImportConvertOptions_SoftImage(path, nullptr), 0);
  EXPECT_EQ(soft_load_skeletons, 0xFFFF);
  EXPECT_EQ(soft_load_meshes, 0);
  EXPECT_EQ(soft_bump_mapping_divisor, 150.0f);
  EXPECT_EQ(soft_resource_dir_path, "/data/soft");

  Write_File(path, "[Preferences]\nbump_mapping_divisor = 0\nresource_dir_path = \"\"\n");
  ASSERT_EQ(RestoreImportConvertOptions_SoftImage(path, nullptr), 0);
  // A divisor of 0 is replaced by 200; it is neither stored nor does it leave the earlier 150
  // standing.
  EXPECT_EQ(soft_bump_mapping_divisor, 200.0f);
  EXPECT_EQ(soft_resource_dir_path, "");
  // A byte-order mark before the first setting is no part of its key.
  Write_File(path, "\xEF\xBB\xBF""bump_mapping_divisor = 50\n");
  // The setting is also accepted without a [Preferences] line before it.
  ASSERT_EQ(RestoreImportConvertOptions_SoftImage(path, nullptr), 0);
  EXPECT_EQ(soft_bump_mapping_divisor, 50.0f);
  std::string none = (dir / "no.ini").string();
  EXPECT_EQ(RestoreImportConvertOptions_SoftImage(none, nullptr), 1);
}

TEST_F(SoftImport, MeshUnderItsPivotNullAndChildlessNullRemoved) {
  tree = node("root", DK_MODEL_NULL);
  DK_Model* mesh = mesh_node("m");
  ASSERT_EQ(DK_modelCreateParentship(tree, mesh), 1);
  // Gives the mesh a child, and here "m" gets a pivot null between itself and the root. The leaf
  // mesh of the next test hangs directly under its parent.
  ASSERT_EQ(DK_modelCreateParentship(mesh, node("n", DK_MODEL_NULL)), 1);
  ASSERT_EQ(walk(), 0);
  EXPECT_EQ(objects(), 1);
  EXPECT_EQ(parent_of("m"), "m - pivot null");
  EXPECT_EQ(parent_of("m - pivot null"), "root ()");
  EXPECT_EQ(instance("n ()"), nullptr);
}

TEST_F(SoftImport, UnknownTypeIsAnEmptyInstanceAndListed) {
  tree = node("x", 42);
  ASSERT_EQ(DK_modelCreateParentship(tree, mesh_node("m")), 1);
  std::FILE* listing = std::tmpfile();
  soft_debug_fp = listing;
  ASSERT_EQ(walk(), 0);
  // Cleared before the fclose below, so that the importer is not left with a closed stream.
  soft_debug_fp = nullptr;
  // C requires a reposition between writing a stream and reading it back.
  std::rewind(listing);
  std::string text(4096, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), listing));
  std::fclose(listing);
  EXPECT_NE(text.find("\nUnknown model node type 42 found in file.\n"), std::string::npos) << text;
  EXPECT_EQ(parent_of("m"), "x ()");
}

TEST_F(SoftImport, ScaledAndTurnedRootMovesTheChildGeometry) {
  tree = node("root", DK_MODEL_NULL);
  tree->scaling[0] = 2.0f;
  tree->rotation[2] = std::numbers::pi_v<float> / 2;
  tree->translation[0] = 5.0f;
  ASSERT_EQ(DK_modelCreateParentship(tree, mesh_node("m")), 1);
  ASSERT_EQ(walk(), 0);
  LX_IndexedPolygons_Struct* mesh = mesh_of("m");
  ASSERT_NE(mesh, nullptr);
  // Row 0 of the rotation doubled: (1,0,0) → (0,2,0); (0,1,0) → (-1,0,0); then the root's translation.
  const LdVector* v = mesh->vertices.values;
  // Vertex 1 in full: (1,0,0) scaled to (2,0,0), turned to (0,2,0), moved to (5,2,0). Vertex 3:
  // (0,1,0) turned to (-1,0,0), moved to (4,0,0).
  EXPECT_NEAR(v[1].x, 5.0f, 1e-5);
  EXPECT_NEAR(v[1].y, 2.0f, 1e-5);
  EXPECT_NEAR(v[3].x, 4.0f, 1e-5);
  EXPECT_NEAR(v[3].y, 0.0f, 1e-5);
  // Normals by the inverse transpose stay along +z.
  ASSERT_GT(mesh->normals.count, 0);
  EXPECT_NEAR(mesh->normals.values[0].z, 1.0f, 1e-5);
}

TEST_F(SoftImport, StopIsAskedEveryTwentiethNodeAndLeavesNothing) {
  tree = node("root", DK_MODEL_NULL);
  // With the root this makes 45 nodes, so queries fall at 20 and 40 and a third would need 60. The
  // shared name "m" still yields 44 separate objects.
  for (int i = 0; i < 44; ++i) ASSERT_EQ(DK_modelCreateParentship(tree, mesh_node("m")), 1);
  ASSERT_EQ(walk(), 0);
  EXPECT_EQ(abort_positions(), (std::vector<std::int32_t>{20, 40}));
  EXPECT_EQ(objects(), 44);

  Import_IO_Cleanup();
  stop_at = 20;
  abort_positions().clear();
  // Taken after the cleanup, so the comparison holds whatever the cleanup leaves behind.
  const int before_objects = objects(), before_instances = instances();
  EXPECT_EQ(walk(), 1);
  EXPECT_EQ(objects(), before_objects);
  EXPECT_EQ(instances(), before_instances);
}

TEST_F(SoftImport, FaultyPolygonsAndEmptyMeshesAreLeftOutWithAWarning) {
  tree = node("root", DK_MODEL_NULL);
  DK_Model* m = mesh_node("bad");
  auto* mesh = static_cast<DK_Mesh*>(m->definition);
  // The node array is reachable only through the polygon, so it goes first.
  std::free(mesh->polygons[0].nodes);
  std::free(mesh->polygons);
  mesh->nbPolygons = 4;
  mesh->polygons = DK_polygonAllocate(4);
  DK_polygonInitializeVertex(&mesh->polygons[0], 3, 0, 1, 2);
  DK_polygonInitializeVertex(&mesh->polygons[1], 3, 0, 1, 0x7FFFFFFF);  // index past the vertices
  DK_polygonInitializeVertex(&mesh->polygons[2], 4, -1, 1, 2, 3);         // leading hole marker
  // A polygon without nodes is counted in the same warning as the two bad indices: 4 polygons, 3
  // dropped, 1 kept.
  mesh->polygons[3].nbNodes = 0;
  ASSERT_EQ(DK_modelCreateParentship(tree, m), 1);
  DK_Model* empty = node("empty", DK_MODEL_MESH);
  empty->definition = DK_meshAllocate();
  ASSERT_EQ(DK_modelCreateParentship(tree, empty), 1);
  ASSERT_EQ(walk(), 0);
  LX_IndexedPolygons_Struct* out = mesh_of("bad");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->polygons, 1);
  EXPECT_TRUE(messages_contain("3 polygons with a vertex index out of range"));
  EXPECT_TRUE(messages_contain("Mesh 'empty' has no polygons and was skipped."));
  EXPECT_EQ(object("empty"), nullptr);
}

// 10,000 levels, walked on a thread of 256 KB that a walk recursing once
// per level would overflow.
TEST_F(SoftImport, DeepChainIsWalkedWithoutRecursion) {
  tree = node("n", DK_MODEL_NULL);
  DK_Model* at = tree;
  for (int i = 0; i < 10000; ++i) {
    DK_Model* child = node("n", DK_MODEL_NULL);
    // Linked by hand in both directions; with one child per level there are no siblings to join.
    at->child = child;
    child->parent = at;
    at = child;
  }
  ASSERT_EQ(DK_modelCreateParentship(at, mesh_node("m")), 1);
  // Stays -1 if the walk never runs, so the check for 0 cannot pass by accident.
  int walked = -1;
  // 256 << 10 is 262,144 bytes, about 26 for each of the 10,000 levels, less than a call frame
  // needs.
  vx_test::Run_On_Stack(256 << 10, [this, &walked] { walked = walk(); });
  ASSERT_EQ(walked, 0);
  // The only mesh hangs at the bottom, so one object shows that the walk reached the last level.
  EXPECT_EQ(objects(), 1);
}

}  // namespace
