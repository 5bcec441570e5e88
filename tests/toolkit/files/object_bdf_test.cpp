// Objects in binary scene files: an object with a procedural primitive, a
// surface change, a mesh with its own matrix and a cached mesh written and
// read back into a fresh scene; several polygons of one object block merge
// into one mesh as an object definition's end merges them; damaged object
// blocks leave no object behind.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/report_capture.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/object_bdf.h"
#include "toolkit/geometry/primitive_blocks.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"

namespace object_bdf {

using vx_reports::count;

// Builds objects through the toolkit calls or as raw packet bytes, reads them from a binary scene
// file or from memory, and checks the primitive chains that result. The helpers look objects up by
// name in curr_scene, so they see whichever scene is current, also after a restart. An object is
// built between Lx_Object_Define and Lx_Object_End, and its primitives form a linked list whose
// order the tests compare as text. A failed read must leave neither the object nor an open
// definition behind.
std::string keys() { return vx_reports::key_list(vx_reports::Join::blank_between, LX_INFO); }

// Each kind is followed by a blank, hence the trailing blank in the expected texts. A missing
// object gives "(none)", which differs from the empty text of an object without primitives.
std::string kinds_of(const char* object) {
  Comm_Type* node = lookup_name(&curr_scene->objects, object);
  if (!node) return "(none)";
  std::string out;
  for (LX_Prim_Node* p = LX_Object_Of(node)->primitives; p; p = p->next) out += std::to_string(p->kind) + " ";
  return out;
}

// Counts from 0 and gives null past the end of the chain. The object itself must exist, as the
// lookup result is used directly.
LX_Prim_Node* nth(const char* object, int n) {
  LX_Prim_Node* p = LX_Object_Of(lookup_name(&curr_scene->objects, object))->primitives;
  for (int i = 0; p && i < n; ++i) p = p->next;
  return p;
}

const LdVector kQuad[4] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};

int polygon(const LdVector* v, LdInt n) {
  return Lx_Primitive(Lt_POLYGON, Lt_NUMVERTICES, &n, Lt_CMDSEP, Lt_VERTEX, v, Lt_CMDEND);
}

// Two triangles over the four corners of kQuad. The entries count from 1, so 1 2 3 and 1 3 4 share
// the diagonal from the first to the third corner.
int mesh_primitive() {
  LdInt entries[6] = {1, 2, 3, 1, 3, 4};
  const LdInt polygons = 2, four = 4, per_polygon[2] = {3, 3};
  return Lx_Primitive(Lt_INDEXEDPOLYGONS, Lt_NUMPOLYGONS, &polygons, Lt_CMDSEP, Lt_VERTICESPERPOLY, per_polygon,
                      Lt_CMDSEP, Lt_VERTEX, &four, kQuad, entries, Lt_CMDEND);
}

class Object_Bdf : public vx_reports::Toolkit_Test {
 protected:
  // The base class goes first, since curr_scene is used right after it. The process id in the file
  // name keeps test processes that run at the same time from sharing a file.
  void SetUp() override {
    Toolkit_Test::SetUp();
    curr_scene->quiet = 1;
    path_ = ::testing::TempDir() + "vx-object-bdf-" + std::to_string(::getpid()) + ".bdf";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    Toolkit_Test::TearDown();
  }
  // Takes the opening packet header off first, because the object reader is called with the reader
  // already past it. Gives 1 if that header can't be read, otherwise the object reader's own
  // result, where 0 is success.
  static int read_bytes(const std::vector<unsigned char>& bytes) {
    LX_BDF_Reader r;
    r.Open_Memory(bytes.data(), bytes.size());
    std::uint16_t op = 0;
    std::int32_t length = 0;
    if (LX_Read_BDF_PacketHeader(&r, "test.bdf", &op, &length)) return 1;
    const LX_BDF_Read_Context context{"test.bdf", nullptr, 0};
    return LX_Read_BDF_Object(&r, &context);
  }
  std::string path_;
};

TEST_F(Object_Bdf, AnObjectReadsBackWithItsPrimitivesInOrder) {
  Lx_Surface("red", Lt_CMDEND);
  Lx_Surface("blue", Lt_CMDEND);
  const LdFloat radius = 2;
  ASSERT_EQ(Lx_Object_Define("o", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Primitive(Lt_SURFACE, "red", Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Primitive(Lt_SPHERE, Lt_RADIUS, &radius, Lt_CMDEND), 0);
  ASSERT_EQ(Lx_Primitive(Lt_SURFACE, "blue", Lt_CMDEND), 0);
  ASSERT_EQ(mesh_primitive(), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  // Sphere, surface change, mesh. The first surface, "red", has no node of its own: given before
  // any primitive, it becomes the surface of the object, as checked after the read.
  ASSERT_EQ(kinds_of("o"), "348 433 410 ");
  // A matrix of the mesh's own, and a cached mesh on the sphere.
  LX_Prim_Node* mesh = nth("o", 2);
  mesh->matrix = static_cast<LdMatrix*>(Lx_Alloc_Memory(1, 1, sizeof(LdMatrix)));
  for (int i = 0; i < 4; ++i) mesh->matrix->m[i][i] = 2.0f;
  mesh->matrix->m[3][0] = 5.0f;
  // Copied by value, because the comparison comes after Lx_Reset().
  const LdMatrix matrix = *mesh->matrix;
  LX_IndexedPolygons_Struct* cache = nullptr;
  // One flag for each polygon; with both set, the copy holds both triangles.
  const unsigned char all[2] = {1, 1};
  ASSERT_EQ(LX_Copy_Flagged_IndexedPolygons_Variation2(static_cast<LX_IndexedPolygons_Struct*>(mesh->data), &cache,
                                                       all, 0, 0),
            2);
  // The cache hangs on the sphere, which shows that it is written for a primitive that is not a
  // mesh itself.
  nth("o", 0)->temp_mesh = cache;

  int status = -1;
  std::int32_t mask = 0x2;
  Lx_BDF_Write(path_.c_str(), &status, Lt_SELECTMASK, &mask, Lt_CMDSEP, Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, Lt_OFF,
               Lt_CMDEND);
  ASSERT_EQ(status, 0) << keys();

  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  // Capture and the quiet flag are set again, as the restart brings a fresh scene.
  vx_reports::start_capture();
  curr_scene->quiet = 1;
  // The surfaces must exist under the same names before the read: the object is expected to point
  // at these new records, not at copies.
  Lx_Surface("red", Lt_CMDEND);
  Lx_Surface("blue", Lt_CMDEND);
  Lx_BDF_Read(path_.c_str(), &status, Lt_SELECTMASK, &mask, Lt_CMDEND);
  ASSERT_EQ(status, 0) << keys();
  EXPECT_EQ(kinds_of("o"), "348 433 410 ");
  Comm_Type* o = lookup_name(&curr_scene->objects, "o");
  EXPECT_EQ(LX_Object_Of(o)->surface, lookup_surface("red"));
  EXPECT_EQ(nth("o", 1)->data, lookup_surface("blue"));
  LX_Prim_Node* back = nth("o", 2);
  ASSERT_NE(back->matrix, nullptr);
  EXPECT_EQ(std::memcmp(back->matrix, &matrix, sizeof matrix), 0);
  const auto* m = static_cast<const LX_IndexedPolygons_Struct*>(back->data);
  ASSERT_EQ(m->polygons, 2);
  EXPECT_EQ(std::vector<std::int32_t>(m->vertices.indices, m->vertices.indices + 6),
            (std::vector<std::int32_t>{1, 2, 3, 1, 3, 4}));
  ASSERT_NE(nth("o", 0)->temp_mesh, nullptr);
  EXPECT_EQ(nth("o", 0)->temp_mesh->polygons, 2);
  EXPECT_EQ(keys(), "");
}

TEST_F(Object_Bdf, PolygonsOfOneObjectBlockMergeIntoOneMesh) {
  ASSERT_EQ(Lx_Object_Define("src", Lt_CMDEND), 0);
  ASSERT_EQ(polygon(kQuad, 4), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  LX_Prim_Node* quad = nth("src", 0);
  std::vector<unsigned char> bytes;
  {
    LX_BDF_Writer w(&bytes);
    LX_FileWrite_BlockBegin(&w, LX_BDF_OBJECT_BLOCK);
    // The name packet comes before the primitives; the damaged-block test shows what another order
    // leads to.
    LX_FileWritePacket_String(&w, 6, "two");
    LX_FileWrite_PacketHeader(&w, 5, 0);
    LX_Write_BDF_Primitive_Block(&w, quad);
    // The same quad a second time, so the block holds two polygon primitives.
    LX_Write_BDF_Primitive_Block(&w, quad);
    LX_FileWrite_BlockEnd(&w, LX_BDF_OBJECT_BLOCK);
    // The bytes are complete in the vector only after the flush.
    w.Flush();
  }
  ASSERT_EQ(read_bytes(bytes), 0) << keys();
  // One node and not two: both polygons ended up in a single mesh.
  EXPECT_EQ(kinds_of("two"), "410 ");
  EXPECT_EQ(curr_scene->inside_object_definition, 0);
  // The name clashes now: the second copy is made unique.
  ASSERT_EQ(read_bytes(bytes), 0) << keys();
  EXPECT_EQ(kinds_of("two#2"), "410 ");
}

TEST_F(Object_Bdf, DamagedObjectBlocksLeaveNoObject) {
  ASSERT_EQ(Lx_Object_Define("src", Lt_CMDEND), 0);
  ASSERT_EQ(mesh_primitive(), 0);
  ASSERT_EQ(Lx_Object_End(Lt_CMDEND), 0);
  std::vector<unsigned char> good;
  {
    LX_BDF_Writer w(&good);
    LX_Write_BDF_Primitive_Block(&w, nth("src", 0));
    w.Flush();
  }
  // Wraps ready primitive bytes in an object block named "bad". With name_first false, a short
  // packet stands before the name, which the reader refuses with ERR_BDF_OBJPACKET.
  const auto object_block = [&](bool name_first, const std::vector<unsigned char>& primitive) {
    std::vector<unsigned char> bytes;
    LX_BDF_Writer w(&bytes);
    LX_FileWrite_BlockBegin(&w, LX_BDF_OBJECT_BLOCK);
    const std::int16_t opened = 1;
    if (!name_first) LX_FileWritePacket_Short(&w, 1, 20, &opened);
    LX_FileWritePacket_String(&w, 6, "bad");
    LX_FileWrite_PacketHeader(&w, 5, 0);
    w.Put(primitive.data(), primitive.size());
    LX_FileWrite_BlockEnd(&w, LX_BDF_OBJECT_BLOCK);
    w.Flush();
    return bytes;
  };
  // A vertex index of the mesh past its vertices: the last vertex entry.
  std::vector<unsigned char> broken = good;
  bool patched = false;
  for (std::size_t i = 0; i + 2 <= broken.size() && !patched; ++i) {
    // The vertex packet's entries are 1 2 3 1 3 4 in 16 bits; make the 4 a 9.
    const unsigned char want[12] = {1, 0, 2, 0, 3, 0, 1, 0, 3, 0, 4, 0};
    if (i + 12 <= broken.size() && std::memcmp(&broken[i], want, 12) == 0) {
      // The sixth entry starts at byte 10, low byte first, so this one byte turns 4 into 9 while
      // the mesh has only 4 vertices.
      broken[i + 10] = 9;
      patched = true;
    }
  }
  // If the pattern were not found, broken would equal good and the next check would test nothing.
  ASSERT_TRUE(patched);
  EXPECT_EQ(read_bytes(object_block(true, broken)), 1);
  EXPECT_EQ(lookup_name(&curr_scene->objects, "bad"), nullptr);
  EXPECT_GE(count("ERR_BDF_MESHBAD"), 1);
  EXPECT_EQ(read_bytes(object_block(false, good)), 1);
  EXPECT_EQ(lookup_name(&curr_scene->objects, "bad"), nullptr);
  EXPECT_EQ(count("ERR_BDF_OBJPACKET"), 1);
  // Both failed reads must also have closed the definition they began.
  EXPECT_EQ(curr_scene->inside_object_definition, 0);
  // The counter-check: the same block with sound bytes reads well, so the refusals came from the
  // damage. The name is still free too, otherwise the object would have become "bad#2".
  EXPECT_EQ(read_bytes(object_block(true, good)), 0) << keys();
  EXPECT_EQ(kinds_of("bad"), "410 ");
}

}  // namespace object_bdf

namespace object_bdf {

// The fuzz seed of objects: what a file of another writer (bdf_tool.py)
// holds reads as the objects it describes; the broken one fails the read
// and is dropped.
TEST_F(Object_Bdf, TheObjectSeedReadsAsItsListingSays) {
  const std::string seed = std::string(VX_SOURCE_DIR) + "/tests/fuzz/corpus/bdf/objects-meshes.bdf";
  int status = -1;
  Lx_BDF_Read(seed.c_str(), &status, Lt_CMDEND);
  // The broken object makes the whole read report failure, yet the other objects of the file stay
  // in the scene.
  EXPECT_NE(status, 0);
  EXPECT_EQ(kinds_of("ball"), "348 433 410 ");
  // Here the cached mesh and the matrix both belong to the third primitive, the mesh.
  ASSERT_NE(nth("ball", 2)->temp_mesh, nullptr);
  EXPECT_EQ(nth("ball", 2)->temp_mesh->polygons, 1);
  ASSERT_NE(nth("ball", 2)->matrix, nullptr);
  EXPECT_EQ(nth("ball", 2)->matrix->m[3][2], 3.0f);
  EXPECT_EQ(kinds_of("pair"), "410 ");
  EXPECT_EQ(kinds_of("broken"), "(none)");
  EXPECT_EQ(count("ERR_BDF_MESHBAD"), 1);
}

}  // namespace object_bdf
