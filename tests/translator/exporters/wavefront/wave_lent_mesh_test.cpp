// An OBJ block written from the scene's mesh in place gives the bytes of
// the hand-over's copy (moved into world space, surfaces settled) written
// as before: texture vertices and normals with their own index arrays and
// missing corners, welds on and off, normals moved by an oblique matrix
// and flipped, empty and inherited surface entries, running numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/support/thread_services.h"
#include "tests/translator/exporters/exporter_test_support.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/primitive_kinds.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/wavefront/wave_export.h"

namespace {

using exporter_test::occurrences;

// Triangles, a quad and a pentagon (all convex), with negative zeros;
// texture vertices and normals on index arrays of their own, two of each
// within the weld tolerance of another, one corner without either (the
// Import I/O layer gives it the pentagon's facet normal as a fifth normal,
// and the texture vertex of the corner before it).
void define_mixed(const char* name) {
  const LdVector vertices[] = {{0, 0, 0},         {1.1f, -0.0f, 0.3f}, {1.7f, 1.3f, -0.0f}, {0.2f, 1.9f, 0.7f},
                               {2.9f, 0.4f, 1.1f}, {3.4f, 1.6f, 1.3f},  {2.5f, 2.7f, 0.9f},  {1.9f, 1.2f, 0.8f}};
  const LdVector textures[] = {{0, 0, 0}, {0.5f, 0.25f, 0}, {0.500004f, 0.25f, 0}, {1, 1, 0}, {-0.0f, 0.75f, 0}};
  const LdVector normals[] = {{0, 0, 1}, {0, 0.6f, 0.8f}, {0, 0.600003f, 0.8f}, {0.48f, 0.6f, 0.64f}};
  const std::int32_t sizes[] = {3, 4, 5, 3};
  const std::int32_t corners[] = {1, 2, 3, 1, 2, 3, 4, 2, 5, 6, 7, 3, 4, 3, 8};
  const std::int32_t texture_of[] = {1, 2, 3, 1, 2, 3, 4, 2, 5, -1, 4, 3, 4, 3, 5};
  const std::int32_t normal_of[] = {1, 1, 1, 2, 3, 2, 3, 4, 4, -1, 4, 4, 2, 2, 3};
  const char* surfaces[] = {"red", "red", "blue", "blue"};
  ASSERT_EQ(Lx_Surface("red", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("blue", Lt_CMDEND), 0);
  ASSERT_NE(Import_IO_Alloc_Indexedpolygons(4, 15, 8, 4, 0, 5, 0, 0, 0, 0, 0, 0, 1), nullptr);
  std::memcpy(IPI->vertices, vertices, sizeof vertices);
  std::memcpy(IPI->textures, textures, sizeof textures);
  std::memcpy(IPI->normals, normals, sizeof normals);
  std::memcpy(IPI->vertex_indices, corners, sizeof corners);
  std::memcpy(IPI->texture_indices, texture_of, sizeof texture_of);
  std::memcpy(IPI->normal_indices, normal_of, sizeof normal_of);
  for (int p = 0; p < 4; ++p) {
    IPI->vertices_per_polygon[p] = static_cast<std::uint32_t>(sizes[p]);
    Import_IO_Copy_String(&IPI->surface_names[p], surfaces[p]);
  }
  Import_IO_Compute_BoundingBox(8, IPI->vertices);
  ASSERT_EQ(Lx_Object_Define(name, Lt_CMDEND), 0);
  ASSERT_EQ(Import_IO_Simple_Output_Indexedpolygons(), 0);
  Lx_Object_End(Lt_CMDEND);
  Import_IO_Free_Indexedpolygons();
}

LX_Prim_Node* mesh_primitive(const char* instance) {
  LX_Prim_Node* p = LX_Object_Of(LX_Master_Of(lookup_name(&curr_scene->instances, instance)))->primitives;
  while (p && p->kind != LX_PRIM_INDEXEDPOLYGONS) p = p->next;
  return p;
}

// Sets a surface entry of the mesh, keeping the references right.
void set_surface(LX_IndexedPolygons_Struct* mesh, int p, Surface_Type* s) {
  LX_Surface_Unref(mesh->surfaces[p]);
  LX_Surface_Ref(s);
  mesh->surfaces[p] = s;
}

class WaveLentMesh : public exporter_test::Exporter_Test {
 protected:
  // The block of the hand-over's copy, written by the exporter's writer.
  std::string copied(const char* instance, const LdMatrix& world, Wavefront_Index_Offsets* offsets) {
    LX_CollectPolygonData_Struct record;
    LX_CollectPolygonData_Init(&record);
    record.wanted = static_cast<std::uint16_t>((wave_out.output_vertex_normals ? LX_COLLECT_NORMALS : 0) |
                                               (wave_out.output_texture_coords ? LX_COLLECT_TEXTURES : 0));
    record.matrix = const_cast<LdMatrix*>(&world);
    LX_CollectPolygonData_VertexOptions vertex_options;
    LX_CollectPolygonData_VertexOptionsInit(&vertex_options);
    vertex_options.coordinate_space = 1;
    LX_IndexedPolygons_Struct* copy = nullptr;
    std::int16_t handed = 0;
    EXPECT_EQ(CheckIPforPossibleDirectExport(mesh_primitive(instance), &copy, &record, &vertex_options,
                                             lookup_name(&curr_scene->instances, instance), 0, 1, 0, 0, 1, &handed),
              0);
    LX_CollectPolygonData_Cleanup();
    if (!handed) {
      ADD_FAILURE() << "not handed over";
      return {};
    }
    const std::string text = write("copied.obj", [&] { return LX_Wavefront_Write_Mesh_Data(&copy, instance, offsets); });
    if (copy) LX_Free_IndexedPolygons_Record(copy);
    return text;
  }

  std::string lent(const char* instance, const LdMatrix& world, Wavefront_Index_Offsets* offsets) {
    auto* mesh = static_cast<const LX_IndexedPolygons_Struct*>(mesh_primitive(instance)->data);
    return write("lent.obj", [&] { return LX_Wavefront_Write_Lent_Mesh(mesh, world, instance, offsets); });
  }

  template <typename Write>
  std::string write(const char* name, Write&& block) {
    Export_IO_File out;
    EXPECT_TRUE(out.Open(file(name), "test"));
    wave_obj = &out;
    curr_scene->curr_surface = LX_Default_Surface();
    EXPECT_EQ(block(), 0);
    wave_obj = nullptr;
    EXPECT_TRUE(out.Commit());
    return read(name);
  }
};

TEST_F(WaveLentMesh, SameBytesAsTheHandedOverCopy) {
  define_mixed("shapes");
  exporter_test::add_instance("part", "shapes");
  // The first entry empty (the surface in force), the third empty (the
  // second's), the fourth the inherited-surface marker when the scene has one.
  auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(mesh_primitive("part")->data);
  ASSERT_NE(mesh->surfaces, nullptr);
  set_surface(mesh, 0, nullptr);
  set_surface(mesh, 2, nullptr);
  if (Surface_Type* marker = lookup_surface(LX_INHERITED_SURFACE_MARKER)) set_surface(mesh, 3, marker);

  // A turn about an oblique axis, a stretch and a move.
  LdMatrix moved = exporter_test::oblique_move();
  LdMatrix identity;
  Lx_Matrix_Identity(&identity);

  struct Case {
    bool textures, normals, weld_textures, weld_normals, flip, transformed;
    std::int16_t line_length;
  };
  const Case cases[] = {{true, true, true, true, false, true, 78},     {true, true, false, false, true, true, 40},
                        {true, true, true, false, false, false, 78},   {true, false, false, true, false, true, 78},
                        {false, true, true, true, true, true, 40},     {false, false, true, true, false, false, 78},
                        {true, true, false, true, true, false, 78}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "textures " << c.textures << " normals " << c.normals << " welds "
                                    << c.weld_textures << c.weld_normals << " flip " << c.flip << " transformed "
                                    << c.transformed << " line " << c.line_length);
    wave_out = {};
    wave_out.output_texture_coords = c.textures;
    wave_out.output_vertex_normals = c.normals;
    wave_out.optimize_texture_coords = c.weld_textures;
    wave_out.optimize_normals = c.weld_normals;
    wave_out.flip_all_normals = c.flip;
    wave_out.line_length = c.line_length;
    const LdMatrix& world = c.transformed ? moved : identity;
    Wavefront_Index_Offsets lent_offsets{7, 3, 5}, copy_offsets{7, 3, 5};
    const std::string from_lent = lent("part", world, &lent_offsets);
    const std::string from_copy = copied("part", world, &copy_offsets);
    EXPECT_EQ(from_lent, from_copy);
    EXPECT_EQ(lent_offsets.vertices, copy_offsets.vertices);
    EXPECT_EQ(lent_offsets.textures, copy_offsets.textures);
    EXPECT_EQ(lent_offsets.normals, copy_offsets.normals);
    // The scene's mesh is left as it was.
    EXPECT_EQ(mesh->vertices.values[1].x, 1.1f);
    EXPECT_EQ(mesh->normals.count, 5);
    EXPECT_EQ(mesh->textures.count, 5);
    EXPECT_EQ(mesh->surfaces[0], nullptr);
  }
}

// Through the exporter's entry, a transformed instance's block is the
// copy's block.
TEST_F(WaveLentMesh, TheExporterWritesTheCopysBlock) {
  define_mixed("shapes");
  exporter_test::add_instance("part", "shapes");
  LdMatrix moved;
  Lx_Matrix_Identity(&moved);
  moved.m[0][0] = 2;
  moved.m[1][2] = 0.5f;
  moved.m[3][1] = -4;
  ASSERT_EQ(Lx_Transform(Lt_INSTANCE, "part", Lt_MATRIX, &moved, Lt_CMDEND), 0);
  Export_Stats stats{};
  ASSERT_EQ(exporter_test::run_exporter(LX_Export_Wavefront_File, file("entry.obj"), {}, &stats), 0);
  const std::string whole = read("entry.obj");
  EXPECT_EQ(stats.polygons, 4);
  wave_out = {};
  Wavefront_Index_Offsets offsets;
  const std::string block = copied("part", moved, &offsets);
  ASSERT_GT(whole.size(), block.size());
  EXPECT_EQ(whole.substr(whole.size() - block.size()), block);
  EXPECT_EQ(whole.substr(0, whole.size() - block.size()).find("\nv "), std::string::npos);
}

// A mesh written in many blocks, made on several workers, is what one
// thread writes, byte for byte, read in place or copied, with the material
// changes and the running numbers, in every line ending.
TEST_F(WaveLentMesh, BlocksMadeOnManyWorkersAreWhatOneThreadWrites) {
  ASSERT_EQ(Lx_Surface("red", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Surface("blue", Lt_CMDEND), 0);
  exporter_test::define_object("grid", exporter_test::large_grid(90, 70));
  exporter_test::add_instance("grid", "grid");
  const LdMatrix moved = exporter_test::oblique_move();
  for (const std::int16_t ending : {1, 2}) {
    Export_IO_SetupLineEndingType(ending);
    for (const bool weld : {false, true}) {
      std::string one_thread;
      for (const int processors : {1, 4, 8}) {
        SCOPED_TRACE(testing::Message() << "line ending " << ending << " weld " << weld << " workers " << processors);
        test_threads::install(processors);
        wave_out = {};
        wave_out.optimize_texture_coords = wave_out.optimize_normals = weld;
        Wavefront_Index_Offsets lent_offsets{7, 3, 5}, copy_offsets{7, 3, 5};
        const std::string from_lent = lent("grid", moved, &lent_offsets);
        const std::string from_copy = copied("grid", moved, &copy_offsets);
        test_threads::uninstall();
        EXPECT_EQ(from_lent, from_copy);
        if (one_thread.empty()) {
          one_thread = from_lent;
          // Many blocks of points and faces, and runs of materials.
          EXPECT_EQ(lent_offsets.vertices, 7 + 6461);
          EXPECT_GT(occurrences(one_thread, "usemtl "), 5);
        } else {
          EXPECT_TRUE(from_lent == one_thread);
        }
      }
    }
  }
  Export_IO_SetupLineEndingType(1);
}

}  // namespace
