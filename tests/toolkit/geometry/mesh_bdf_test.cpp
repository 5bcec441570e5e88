// Mesh blocks of binary scene files: meshes written and read back (index
// widths, hole markers and missing values, shared attributes, surface runs,
// opacities left out, the box taken from the vertices, the cached form),
// the nine-value header of old files, and damaged blocks (packets out of
// order, counts that do not match, indices out of range) that fail and
// leave nothing behind.
#include <cstring>
#include <functional>

#include "mesh_test_support.h"
#include "toolkit/geometry/mesh_bdf.h"
#include "toolkit/geometry/primitive_blocks.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/scene/nodes.h"

using namespace mesh_test;

namespace {

using Mesh_Bytes = std::vector<unsigned char>;

// The result is one complete block in memory, start header first, which is the form bdf_read_mesh
// takes. A test can pass cached as 1 for the cached form, or a box of eight floats to see what the
// reader makes of it.
Mesh_Bytes bdf_write_mesh(const LX_IndexedPolygons_Struct* m, std::int16_t cached = 0, const float* box = nullptr) {
  Mesh_Bytes bytes;
  {
    // The writer keeps a pointer to bytes, so the inner scope flushes and destroys it before the
    // vector is returned.
    LX_BDF_Writer w(&bytes);
    EXPECT_EQ(LX_Write_BDF_IndexedPolygons(&w, cached, "test.bdf", m, box), 0);
    EXPECT_TRUE(w.Flush());
  }
  return bytes;
}

// Reads one block (its start header first) into a new object; the mesh, or
// null. Old files are read as version 1.minor.
LX_IndexedPolygons_Struct* bdf_read_mesh(const Mesh_Bytes& bytes, const char* object, std::int16_t minor = 22) {
  // The reader builds into the current object, so the object has to exist and be current before
  // the block is read. Tests later look up the primitive by this object's name.
  Comm_Type* node = add_object(object);
  curr_scene->curr_object = node;
  LX_BDF_Reader r;
  r.Open_Memory(bytes.data(), bytes.size());
  r.version_minor = minor;
  std::uint16_t opcode = 0;
  std::int32_t length = 0;
  LX_IndexedPolygons_Struct* mesh = nullptr;
  // Reading the start header here leaves the reader at the first packet inside the block. Its
  // opcode, not an argument, decides whether the mesh is read as a cached one, and a header that
  // cannot be read leaves the result null.
  if (LX_Read_BDF_PacketHeader(&r, "test.bdf", &opcode, &length) == 0)
    mesh = LX_Read_BDF_IndexedPolygons(&r, opcode == LX_BDF_CACHED_MESH_BLOCK ? 1 : 0, "test.bdf");
  // Both are cleared after a failed read as well, so that the next read or build in the same test
  // does not start from this object or its primitive.
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  return mesh;
}

// A block put together packet by packet, for layouts no writer makes.
struct Mesh_Block {
  // bytes must stay declared before w, because members are initialised in that order and w is
  // given the address of bytes. A copied block would have a writer still pointing at the first
  // block's bytes, which is why the chained methods return references.
  Mesh_Bytes bytes;
  LX_BDF_Writer w{&bytes};
  explicit Mesh_Block(std::uint16_t op = LX_BDF_MESH_BLOCK) { LX_FileWrite_BlockBegin(&w, op); }
  // The packet is as long as the list given, so the same method makes the nine-value header of old
  // files and the ten-value one. The list starts with the polygon, vertex and index counts,
  // followed by the normal count.
  Mesh_Block& header(std::vector<std::int32_t> v) {
    LX_FileWritePacket_Long(&w, static_cast<std::int32_t>(v.size()), 2000, v.data());
    return *this;
  }
  // Values, then (unless shared) the index form and the entries.
  Mesh_Block& attribute(std::uint16_t op, const std::vector<LdVector>& values, const std::vector<std::int32_t>& entries,
                   bool shared = false, std::int16_t form = 1) {
    std::int32_t packed = 0;
    // The packet length comes before the data, so the values go through the compressor twice: the
    // call with 1 only yields the packed size, the one with 0 writes them. Four entries in form 1
    // then add 2 + 2 * 4 = 10 bytes to that size.
    LX_FileWrite_CompressedVertexArray(&w, static_cast<std::int32_t>(values.size()), &values[0].x, 1, &packed);
    const std::int32_t width = form == 0 ? 4 : 2;
    const std::int32_t length =
        packed + (shared ? 0 : 2 + width * static_cast<std::int32_t>(entries.size()));
    LX_FileWrite_PacketHeader(&w, op, length);
    LX_FileWrite_CompressedVertexArray(&w, static_cast<std::int32_t>(values.size()), &values[0].x, 0, &packed);
    if (shared) return *this;
    LX_FileWrite_Short(&w, 1, &form);
    for (std::int32_t e : entries) {
      if (form == 0) {
        LX_FileWrite_Long(&w, 1, &e);
      } else {
        const auto s = static_cast<std::int16_t>(e);
        LX_FileWrite_Short(&w, 1, &s);
      }
    }
    return *this;
  }
  // Sizes are written as they are, without a look at the header or the entries, so a test can make
  // them disagree.
  Mesh_Block& sizes(const std::vector<std::int16_t>& vpp) {
    LX_FileWritePacket_CompressedShortArray(&w, static_cast<std::int32_t>(vpp.size()), 2008, vpp.data());
    return *this;
  }
  // A run is an optional name packet followed by a polygon count. A null name writes the count
  // alone, which is how polygons before the first surface are stored.
  Mesh_Block& runs(const std::vector<std::pair<const char*, std::int32_t>>& r) {
    LX_FileWrite_BlockBegin(&w, 1058);
    for (const auto& [name, n] : r) {
      if (name) LX_FileWritePacket_String(&w, 7, name);
      LX_FileWritePacket_Long(&w, 1, 2227, &n);
    }
    LX_FileWrite_BlockEnd(&w, 1058);
    return *this;
  }
  // The opcode has to match the one given to the constructor; both default to the plain mesh
  // block. The flush must come before the copy, or bytes still held by the writer would be lacking
  // in the result.
  Mesh_Bytes end(std::uint16_t op = LX_BDF_MESH_BLOCK) {
    LX_FileWrite_BlockEnd(&w, op);
    w.Flush();
    return bytes;
  }
};

// File indices count from 1, so 1 to 4 are valid for this square and 5 is the first one out of
// range.
const std::vector<LdVector> kBlockSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// A square and a triangle with holes, missing values and every attribute.
Spec bdf_mixed_mesh() {
  // The first polygon has eight entries: four corners, the marker -999 and a hole of three. The
  // eight colours come without an index list, one for each vertex, while the second polygon's
  // texture entries are all -1, meaning no value.
  Spec s;
  s.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}, {5, 5, 5}};
  s.vpp = {8, 3};
  s.indices = {1, 2, 3, 4, -999, 5, 7, 6, 2, 8, 3};
  s.normals.values = {{0, 0, 1}, {1, 0, 0}};
  s.normals.indices = {1, 1, 1, 1, -999, 1, 1, 1, 2, 2, 2};
  s.colors.values = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}, {0, 0, 0}};
  s.textures.values = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  s.textures.indices = {1, 2, 3, 1, -999, 2, 3, 1, -1, -1, -1};
  s.opacities.values = {{0.5f, 0, 0}};
  s.opacities.indices = {1, 1, 1, 1, -999, 1, 1, 1, 1, 1, 1};
  return s;
}

}  // namespace

TEST_F(MeshTest, AMeshReadsBackAsItWasWrittenButForItsOpacities) {
  Spec s = bdf_mixed_mesh();
  s.surfaces = {"red", "red"};
  surface("red");
  LX_IndexedPolygons_Struct* m = build(s, "source");
  ASSERT_NE(m, nullptr);
  const Mesh_Bytes bytes = bdf_write_mesh(m);
  LX_IndexedPolygons_Struct* r = bdf_read_mesh(bytes, "copy");
  ASSERT_NE(r, nullptr) << problems();
  EXPECT_VALID_MESH(r);
  // The source does have an opacity value, so a count of 0 shows that the block left it out. For
  // the same reason the slot loop below stops before the opacities.
  EXPECT_EQ(r->opacities.count, 0);
  EXPECT_EQ(sizes(r), sizes(m));
  for (int slot = LX_IP_VERTICES; slot <= LX_IP_VTANGENTS; ++slot) {
    const LX_IP_Attribute* a = LX_IP_Slot_Of(m, slot);
    const LX_IP_Attribute* b = LX_IP_Slot_Of(r, slot);
    ASSERT_EQ(a->count, b->count) << slot;
    EXPECT_EQ(a->shared, b->shared) << slot;
    if (a->count == 0) continue;
    // The comparison is bit for bit, so packing the values must lose nothing. Empty slots were
    // skipped above, as they have no values to compare.
    EXPECT_EQ(std::memcmp(a->values, b->values, sizeof(LdVector) * a->count), 0) << slot;
    // Indices are compared through effective() because a shared slot has no index array of its own
    // to look at.
    EXPECT_EQ(effective(m, slot), effective(r, slot)) << slot;
  }
  ASSERT_NE(r->surfaces, nullptr);
  EXPECT_EQ(r->surfaces[0], lookup_surface("red"));
  // The copy writes the same bytes (opacities were never in them).
  EXPECT_EQ(bdf_write_mesh(r), bytes);
  EXPECT_EQ(problems(), "");
}

TEST_F(MeshTest, IndexArraysAreShortBelow32767ValuesAndLongFromThere) {
  // The two counts lie on either side of the limit: 32766 values are written with two-byte
  // entries, 32767 with four-byte ones, although 32767 itself would still fit a signed short.
  for (const std::int32_t textures : {32766, 32767}) {
    Spec s = grid(2, 2);
    s.textures.values.assign(static_cast<std::size_t>(textures), {0.5f, 0.5f, 0});
    s.textures.indices.assign(s.indices.size(), -1);
    // The first entry equals the value count, so the largest index possible is written and read
    // back in each width. The remaining entries stay -1.
    const std::int32_t first[4] = {textures, 1, 2, textures - 1};
    std::copy(first, first + 4, s.textures.indices.begin());
    const std::string name = "grid" + std::to_string(textures);
    LX_IndexedPolygons_Struct* m = build(s, name.c_str());
    ASSERT_NE(m, nullptr);
    const Mesh_Bytes bytes = bdf_write_mesh(m);
    // The texture packet: its length tells the width of its entries.
    LX_BDF_Reader r;
    r.Open_Memory(bytes.data(), bytes.size());
    std::uint16_t op = 0;
    std::int32_t length = 0;
    std::int32_t texture_length = -1;
    // The walk ends at the mesh block's end opcode, one above its start, or at a failed read.
    // Block markers carry no payload, so the walk goes on into the block instead of skipping it.
    // If no packet 2004 turns up, the length stays -1 and the check fails.
    while (LX_Read_BDF_PacketHeader(&r, "t", &op, &length) == 0 && op != LX_BDF_MESH_BLOCK + 1) {
      if (op == 2004) texture_length = length;
      if (length > 0) LX_Read_BDF_SkipPacket(&r, "t", op, length, 0);
    }
    // The packed size of the values depends on their content, so it is measured separately with a
    // second writer. What remains of the packet is the two-byte form and one entry for each index.
    Mesh_Bytes probe;
    LX_BDF_Writer pw(&probe);
    std::int32_t packed = 0;
    LX_FileWrite_CompressedVertexArray(&pw, textures, &m->textures.values[0].x, 1, &packed);
    const std::int32_t width = textures < 32767 ? 2 : 4;
    EXPECT_EQ(texture_length, packed + 2 + width * m->indices) << textures;
    LX_IndexedPolygons_Struct* back = bdf_read_mesh(bytes, (name + "copy").c_str());
    ASSERT_NE(back, nullptr) << problems();
    EXPECT_EQ(effective(back, LX_IP_TEXTURES), effective(m, LX_IP_TEXTURES)) << textures;
  }
  EXPECT_EQ(problems(), "");
}

TEST_F(MeshTest, SurfaceRunsWriteNamesWhereTheSurfaceChanges) {
  surface("A");
  surface("B");
  Spec s = grid(5, 1);
  LX_IndexedPolygons_Struct* m = build(s, "runs");
  ASSERT_NE(m, nullptr);
  // The list as given, whatever form the constructor keeps.
  LX_Free_IP_Surface_List(m);
  // The null at the end is the interesting entry: a run without a name cannot switch back to no
  // surface once B has been named.
  Surface_Type* given[5] = {nullptr, lookup_surface("A"), lookup_surface("A"), lookup_surface("B"), nullptr};
  m->surfaces = static_cast<Surface_Type**>(Lx_Alloc_Memory(1, 1, 5 * sizeof(Surface_Type*)));
  // Nulls are stored too, but a reference is taken only for real surfaces, because the mesh now
  // holds them in its list.
  for (int p = 0; p < 5; ++p)
    if ((m->surfaces[p] = given[p])) LX_Surface_Ref(given[p]);
  const Mesh_Bytes bytes = bdf_write_mesh(m);
  const Mesh_Bytes expected_runs = [] {
    Mesh_Block b;
    b.runs({{nullptr, 1}, {"A", 2}, {"B", 2}});
    Mesh_Bytes all = b.end();
    // The first and last six bytes are the outer block's start and end headers, each a 16-bit
    // opcode and a 32-bit length.
    return Mesh_Bytes(all.begin() + 6, all.end() - 6);  // the sub-block alone
  }();
  EXPECT_NE(std::search(bytes.begin(), bytes.end(), expected_runs.begin(), expected_runs.end()), bytes.end());
  LX_IndexedPolygons_Struct* r = bdf_read_mesh(bytes, "back");
  ASSERT_NE(r, nullptr);
  Surface_Type* a = lookup_surface("A");
  Surface_Type* b = lookup_surface("B");
  // The fifth polygon had no surface but comes back with B, because it was counted into B's run of
  // two.
  EXPECT_EQ(std::vector<Surface_Type*>(r->surfaces, r->surfaces + 5),
            (std::vector<Surface_Type*>{nullptr, a, a, b, b}));
  EXPECT_EQ(problems(), "");
}

TEST_F(MeshTest, ANineValueHeaderOfOldFilesReadsEveryAttributeUnshared) {
  const Mesh_Bytes bytes = Mesh_Block()
                          .header({1, 4, 4, 1, 0, 4, 0, 0, 0})
                          .attribute(2001, kBlockSquare, {1, 2, 3, 4})
                          .attribute(2002, {{0, 0, 1}}, {1, 1, 1, 1})
                          .attribute(2004, kBlockSquare, {4, 3, 2, 1})
                          .sizes({4})
                          .end();
  LX_IndexedPolygons_Struct* r = bdf_read_mesh(bytes, "old", 4);
  ASSERT_NE(r, nullptr) << problems();
  EXPECT_EQ(r->normals.shared, 0);
  EXPECT_EQ(effective(r, LX_IP_NORMALS), (std::vector<std::int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(effective(r, LX_IP_TEXTURES), (std::vector<std::int32_t>{4, 3, 2, 1}));
  // The same header read as a current file lacks its tenth value.
  EXPECT_EQ(bdf_read_mesh(bytes, "new"), nullptr);
}

TEST_F(MeshTest, TheBoxComesFromTheVerticesAndCachedMeshesStandAlone) {
  Spec s = grid(2, 1);
  LX_IndexedPolygons_Struct* m = build(s, "boxed");
  // The box is laid out as two corners of four floats, the fourth being 1. This one is far larger
  // than the mesh, so using it would show at once.
  const float wrong[8] = {-9, -9, -9, 1, 9, 9, 9, 1};
  const Mesh_Bytes bytes = bdf_write_mesh(m, 0, wrong);
  ASSERT_NE(bdf_read_mesh(bytes, "back"), nullptr);
  LX_Prim_Node* p = primitive("back");
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->bbox, nullptr);
  EXPECT_EQ(std::vector<float>(p->bbox, p->bbox + 3), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(std::vector<float>(p->bbox + 4, p->bbox + 7), (std::vector<float>{2, 1, 0}));

  // A cached mesh is not attached to the current object, so no primitive exists under that name
  // and the test has to free the record itself.
  LX_IndexedPolygons_Struct* cached = bdf_read_mesh(bdf_write_mesh(m, 1), "cached");
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(primitive("cached"), nullptr);
  EXPECT_EQ(cached->polygons, 2);
  LX_Free_IndexedPolygons_Record(cached);
  EXPECT_EQ(problems(), "");
}

TEST_F(MeshTest, DamagedMeshBlocksFailAndLeaveNothingBehind) {
  // One polygon, four vertices, four indices and no other attributes. Together with kBlockSquare,
  // the entries 1 to 4 and a size of 4 this makes a valid block, so each case changes one thing.
  const std::vector<std::int32_t> ok_header = {1, 4, 4, 0, 0, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    std::function<Mesh_Bytes()> bytes;
    const char* key;
  };
  // The lambdas build their bytes only when the case runs. Two headers claim 1 << 30 indices or
  // polygons, over a thousand million, and must be refused although almost no data follows them.
  const Case cases[] = {
      {"data before the header", [&] { return Mesh_Block().attribute(2001, kBlockSquare, {1, 2, 3, 4}).header(ok_header).sizes({4}).end(); },
       "ERR_BDF_MESHBAD"},
      {"a second header", [&] { return Mesh_Block().header(ok_header).header(ok_header).end(); }, "ERR_BDF_MESHBAD"},
      {"fewer vertices than the header counts",
       [&] { return Mesh_Block().header({1, 5, 4, 0, 0, 0, 0, 0, 0, 0}).attribute(2001, kBlockSquare, {1, 2, 3, 4}).sizes({4}).end(); },
       "ERR_BDF_IDXVTX"},
      {"polygon sizes that do not add up",
       [&] { return Mesh_Block().header(ok_header).attribute(2001, kBlockSquare, {1, 2, 3, 4}).sizes({3}).end(); },
       "ERR_BDF_MESHBAD"},
      {"a vertex index out of range",
       [&] { return Mesh_Block().header(ok_header).attribute(2001, kBlockSquare, {1, 2, 3, 5}).sizes({4}).end(); },
       "ERR_BDF_MESHBAD"},
      {"a hole marker first",
       [&] { return Mesh_Block().header(ok_header).attribute(2001, kBlockSquare, {-999, 2, 3, 4}).sizes({4}).end(); },
       "ERR_BDF_MESHBAD"},
      {"a normal index past the normals",
       [&] {
         return Mesh_Block().header({1, 4, 4, 1, 0, 0, 0, 0, 0, 0}).attribute(2001, kBlockSquare, {1, 2, 3, 4})
             .attribute(2002, {{0, 0, 1}}, {1, 1, 2, 1}).sizes({4}).end();
       },
       "ERR_BDF_MESHBAD"},
      {"an empty polygon",
       [&] { return Mesh_Block().header({2, 4, 4, 0, 0, 0, 0, 0, 0, 0}).attribute(2001, kBlockSquare, {1, 2, 3, 4}).sizes({4, 0}).end(); },
       "ERR_BDF_MESHBAD"},
      {"more indices than the file holds",
       [&] { return Mesh_Block().header({1, 4, 1 << 30, 0, 0, 0, 0, 0, 0, 0}).end(); }, "ERR_BDF_MESHBAD"},
      {"more polygons than indices, with surface runs",
       [&] { return Mesh_Block().header({1 << 30, 4, 4, 0, 0, 0, 0, 0, 0, 0}).runs({{nullptr, 1}}).end(); },
       "ERR_BDF_MESHBAD"},
      {"a negative count", [&] { return Mesh_Block().header({1, 4, 4, -3, 0, 0, 0, 0, 0, 0}).end(); }, "ERR_BDF_MESHBAD"},
      {"entries the packet cannot hold",
       [&] {
         Mesh_Block b;
         b.header({1, 4, 4, 0, 0, 0, 0, 0, 0, 0});
         std::int32_t packed = 0;
         LX_FileWrite_CompressedVertexArray(&b.w, 4, &kBlockSquare[0].x, 1, &packed);
         // The length leaves room for the form and two short entries, 2 + 4 bytes, while the
         // header promises four indices. attribute() works out a matching length itself, so this
         // packet is written by hand.
         LX_FileWrite_PacketHeader(&b.w, 2001, packed + 2 + 4);
         LX_FileWrite_CompressedVertexArray(&b.w, 4, &kBlockSquare[0].x, 0, &packed);
         const std::int16_t form = 1, two[2] = {1, 2};
         LX_FileWrite_Short(&b.w, 1, &form);
         LX_FileWrite_Short(&b.w, 2, two);
         return b.sizes({4}).end();
       },
       "ERR_BDF_BADCOUNT"},
  };
  int n = 0;
  for (const Case& c : cases) {
    vx_reports::start_capture();
    // A separate name for each case keeps a primitive left by one from being taken for another's.
    const std::string object = "damaged" + std::to_string(n++);
    EXPECT_EQ(bdf_read_mesh(c.bytes(), object.c_str()), nullptr) << c.what;
    EXPECT_EQ(primitive(object.c_str()), nullptr) << c.what;
    EXPECT_GE(count(c.key), 1) << c.what << ": " << problems();
    // A failed read must also end the construction it began, or the build state would still be
    // busy for the next mesh.
    EXPECT_EQ(Lv_IP_Build_State.constructing, 0) << c.what;
  }
}

TEST_F(MeshTest, SurfaceRunsThatMissPolygonsAreReportedAndClamped) {
  surface("A");
  // The two triangles share the square's four corners. The single run claims seven polygons where
  // the mesh has two, so it is cut to fit: both get A, with one report and no failure.
  const Mesh_Bytes bytes = Mesh_Block()
                          .header({2, 4, 6, 0, 0, 0, 0, 0, 0, 0})
                          .attribute(2001, kBlockSquare, {1, 2, 3, 1, 3, 4})
                          .sizes({3, 3})
                          .runs({{"A", 7}})
                          .end();
  LX_IndexedPolygons_Struct* r = bdf_read_mesh(bytes, "runs");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(count("ERR_BDF_SURFLIST"), 1);
  EXPECT_EQ(r->surfaces[1], lookup_surface("A"));
  EXPECT_VALID_MESH(r);
}
