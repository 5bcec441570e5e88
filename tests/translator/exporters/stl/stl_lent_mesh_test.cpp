// An STL solid written from the scene's mesh in place gives the bytes and
// counts of the hand-over's copy (fanned, moved into world space) written
// as before: every form, orientation and normal option, with and without a
// transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/support/thread_services.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/scene/hierarchy.h"
#include "translator/exporters/stl/stl_export.h"

namespace {

using exporter_test::Option;

exporter_test::Mesh mixed() { return exporter_test::mixed_shapes(); }

class StlLentMesh : public exporter_test::Exporter_Test {
 protected:
  // The solid the hand-over's copy gave, for the instance's object under
  // `world`, written by the exporter's writer; its stats in *stats.
  std::string copied(const char* instance, const LdMatrix& world, const STL_SLP_Options& options,
                     Export_Stats* stats) {
    LX_Prim_Node* primitive = LX_Object_Of(LX_Master_Of(lookup_name(&curr_scene->instances, instance)))->primitives;
    LX_CollectPolygonData_Struct record;
    LX_CollectPolygonData_Init(&record);
    record.wanted = 0;
    record.matrix = const_cast<LdMatrix*>(&world);
    LX_CollectPolygonData_VertexOptions vertex_options;
    LX_CollectPolygonData_VertexOptionsInit(&vertex_options);
    vertex_options.triangulate_all = 1;
    vertex_options.triangulate_concave = 1;
    vertex_options.split_above_four = 0;
    vertex_options.coordinate_space = 1;
    LX_IndexedPolygons_Struct* copy = nullptr;
    std::int16_t handed = 0;
    EXPECT_EQ(CheckIPforPossibleDirectExport(primitive, &copy, &record, &vertex_options, nullptr, 0, 0, 1, 0, 1,
                                             &handed),
              0);
    LX_CollectPolygonData_Cleanup();
    if (!handed) {
      ADD_FAILURE() << "not handed over";
      return {};
    }
    stl_slp = options;
    Export_IO_File out;
    EXPECT_TRUE(out.Open(file("copied.stl"), "test"));
    stl_slp_out = &out;
    EXPECT_EQ(LX_STL_SLP_Write_Mesh_Data(copy, instance, stats), 0);
    if (stats) stats->polygons += copy->polygons;
    stl_slp_out = nullptr;
    EXPECT_TRUE(out.Commit());
    LX_Free_IndexedPolygons_Record(copy);
    return read("copied.stl");
  }
};

TEST_F(StlLentMesh, SameBytesAsTheHandedOverCopy) {
  exporter_test::define_object("shapes", mixed());
  exporter_test::add_instance("part", "shapes");
  // No entry is zero, so the walk's product with the root's identity keeps every bit.
  LdMatrix moved = exporter_test::oblique_move();
  LdMatrix identity;
  Lx_Matrix_Identity(&identity);

  struct Case {
    bool binary, reverse, flip, transformed;
  };
  const Case cases[] = {{true, false, false, false}, {true, true, false, true},  {true, false, true, true},
                        {true, true, true, false},   {false, false, false, true}, {false, true, false, false},
                        {false, false, true, false}, {false, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "binary " << c.binary << " reverse " << c.reverse << " flip " << c.flip
                                    << " transformed " << c.transformed);
    const LdMatrix& world = c.transformed ? moved : identity;
    ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "part", Lt_MATRIX, const_cast<LdMatrix*>(&world), Lt_CMDEND), 0);
    Export_Stats lent_stats{};
    LX_Export_MakeNameUnique_Shutdown();
    ASSERT_EQ(exporter_test::run_exporter(LX_Export_STL_SLP_File, file("lent.stl"),
                                          {{"output_stl_file", 1},
                                           {"binary_output", c.binary},
                                           {"reverse_poly_orientation", c.reverse},
                                           {"flip_normals", c.flip}},
                                          &lent_stats),
              0);
    const std::string lent = read("lent.stl");
    Export_Stats copy_stats{};
    LX_Export_MakeNameUnique_Shutdown();
    STL_SLP_Options options;
    options.output_stl_file = 1;
    options.binary_output = c.binary;
    options.reverse_poly_orientation = c.reverse;
    options.flip_normals = c.flip;
    const std::string copy = copied("part", world, options, &copy_stats);
    // 1 + 2 + 2 + 3 + 1 + 1 triangles.
    EXPECT_EQ(lent_stats.polygons, 10);
    EXPECT_EQ(lent_stats.polygons, copy_stats.polygons);
    EXPECT_EQ(lent_stats.objects, copy_stats.objects);
    ASSERT_EQ(lent.size(), copy.size());
    // A binary solid's header carries the time of writing.
    const std::size_t from = c.binary ? 80 : 0;
    EXPECT_EQ(lent.compare(from, std::string::npos, copy, from, std::string::npos), 0);
  }
}

// A mesh written in many blocks, made on several workers, is what one
// thread writes, byte for byte: ASCII and binary STL of the scene's mesh
// read in place and of the hand-over's copy, and SLP with its colour lines
// where the runs of surfaces change, in every line ending.
TEST_F(StlLentMesh, BlocksMadeOnManyWorkersAreWhatOneThreadWrites) {
  const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1};
  ASSERT_EQ(Lx_Surface("red", Lt_COLOR, Lt_RGB, red, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("blue", Lt_COLOR, Lt_RGB, blue, Lt_CMDEND), 0);
  exporter_test::define_object("grid", exporter_test::large_grid(90, 70));
  exporter_test::add_instance("grid", "grid");
  LdMatrix moved = exporter_test::oblique_move();
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "grid", Lt_MATRIX, &moved, Lt_CMDEND), 0);
  struct Case {
    const char* what;
    bool stl, binary;
    std::int16_t ending;
  };
  const Case cases[] = {{"ASCII", true, false, 1}, {"ASCII, CR LF", true, false, 2}, {"binary", true, true, 1},
                        {"SLP", false, false, 1},  {"SLP, CR", false, false, 0}};
  for (const Case& c : cases) {
    std::string lent_one, copy_one;
    for (const int processors : {1, 4, 8}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << processors << " workers");
      test_threads::install(processors);
      Export_IO_SetupLineEndingType(c.ending);
      STL_SLP_Options options;
      options.output_stl_file = c.stl;
      options.binary_output = c.binary;
      std::string lent;
      if (c.stl) {
        LX_Export_MakeNameUnique_Shutdown();
        ASSERT_EQ(exporter_test::run_exporter(
                      LX_Export_STL_SLP_File, file("lent.stl"),
                      {{"output_stl_file", 1}, {"binary_output", c.binary}, {"line_ending_type", 0, c.ending == 2 ? "crlf" : "lf"}}),
                  0);
        lent = read("lent.stl");
      }
      LX_Export_MakeNameUnique_Shutdown();
      Export_IO_SetupLineEndingType(c.ending);
      Export_Stats stats{};
      const std::string copy = copied("grid", moved, options, &stats);
      test_threads::uninstall();
      // A binary solid's header carries the time of writing.
      const std::size_t from = c.binary ? 80 : 0;
      if (processors == 1) {
        lent_one = lent, copy_one = copy;
        if (!c.stl) EXPECT_GT(std::count(copy.begin(), copy.end(), 'c'), 10);  // colour lines
      } else {
        EXPECT_TRUE(lent.compare(std::min(from, lent.size()), std::string::npos, lent_one,
                                 std::min(from, lent_one.size()), std::string::npos) == 0);
        EXPECT_TRUE(copy.compare(from, std::string::npos, copy_one, from, std::string::npos) == 0);
      }
    }
  }
  Export_IO_SetupLineEndingType(1);
}

}  // namespace
