// Binary scene file blocks of the parametric primitives: every kind's block
// is written, read into another object and written again byte for byte;
// blocks a writer never makes (a data packet before the kind packet, codes
// out of range, a point packet that does not match its grid, miscounted or
// cut packets) fail the read and leave no primitive behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/report_capture.h"
#include "toolkit/geometry/primitive_blocks.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The tests pair write and read: a block is either written from a built primitive or composed
// packet by packet, then read into an object of its own. The outcome is judged by the status, by
// whether that object holds a primitive, and by the reports gathered.
class PrimitiveBlocks : public vx_reports::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    curr_scene->quiet = 1;
  }

  // The first primitive of a new object made by one Lx_Primitive call.
  LX_Prim_Node* make(const char* name, const std::function<int()>& call) {
    EXPECT_EQ(Lx_Object_Define(name, Lt_CMDEND), 0);
    // The call runs while the object is open, so the new primitive lands in it. The call also runs
    // before make returns, which lets the callers capture their locals by reference and pass
    // addresses into Lx_Primitive.
    EXPECT_EQ(call(), 0);
    EXPECT_EQ(Lx_Object_End(Lt_CMDEND), 0);
    return LX_Object_Of(lookup_name(&curr_scene->objects, name))->primitives;
  }

  static Bytes write(LX_Prim_Node* prim) {
    Bytes bytes;
    {
      // The inner scope ends the writer, which holds a pointer to bytes, before the buffer is
      // returned. The flush is checked first, so that output still held back cannot pass as a
      // short block.
      LX_BDF_Writer w(&bytes);
      EXPECT_EQ(LX_Write_BDF_Primitive_Block(&w, prim), 0);
      EXPECT_TRUE(w.Flush());
    }
    return bytes;
  }

  // Reads one block into a new object: its primitive, or null when the read failed.
  static LX_Prim_Node* read(const Bytes& bytes, const char* object, int* status = nullptr) {
    Comm_Type* node = add_object(object);
    // Set by hand because add_object, unlike make, does not go through Lx_Object_Define. The block
    // reader attaches what it builds to the current object.
    curr_scene->curr_object = node;
    LX_BDF_Reader r;
    r.Open_Memory(bytes.data(), bytes.size());
    std::uint16_t opcode = 0;
    std::int32_t length = 0;
    int s = LX_Read_BDF_PacketHeader(&r, "test.bdf", &opcode, &length);
    if (s == 0) {
      // The header has been consumed by now, and the block's reader carries on from the packet
      // after it. An opcode that has no reader counts as a failed read, with status 1.
      LX_BDF_Primitive_Reader reader = LX_BDF_Primitive_Reader_Of(opcode);
      s = reader ? reader(&r, "test.bdf") : 1;
    }
    // Cleared on success and failure alike, so that nothing built later is added to this object or
    // continues its primitive.
    curr_scene->curr_object = nullptr;
    curr_scene->curr_prim = nullptr;
    if (status) *status = s;
    return LX_Object_Of(node)->primitives;
  }
};

// Comparing bytes checks the fields of all kinds without code for each record. It covers what the
// writer puts out: a field missing from both blocks would go unnoticed.
TEST_F(PrimitiveBlocks, EveryKindReadsBackToTheSameBytes) {
  const LdFloat r = 2, len = -3, half = 0.5f, ang = 180, e = 0.3f, taper = 0.5f;
  const LdInt four = 4, sub = 5;
  const LdVector centre{1, 2, 3};
  const float range[2] = {0.1f, 0.9f};
  static float grid[16][3];
  // Sixteen points for the 4 by 4 patch, with x running fastest: i = 6 gives (2, 1, 0.6).
  for (int i = 0; i < 16; ++i) grid[i][0] = static_cast<float>(i % 4), grid[i][1] = static_cast<float>(i / 4), grid[i][2] = 0.1f * i;
  std::vector<LX_Prim_Node*> prims = {
      make("sphere", [&] { return Lx_Primitive(Lt_SPHERE, Lt_RADIUS, &r, Lt_CMDSEP, Lt_ANGLE, &ang, Lt_CMDSEP,
                                               Lt_CLOSED, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_USUBDIV, &sub, Lt_CMDEND); }),
      make("disc", [&] { return Lx_Primitive(Lt_DISC, Lt_INNERRADIUS, &half, Lt_CMDSEP, Lt_UPAXIS, Lt_XAXIS, Lt_CMDEND); }),
      make("cone", [&] { return Lx_Primitive(Lt_CONE, Lt_LENGTH, &len, Lt_CMDSEP, Lt_UPAXIS, Lt_ZAXIS, Lt_CMDEND); }),
      make("cyl", [&] { return Lx_Primitive(Lt_CYLINDER, Lt_APEXRADIUS, &half, Lt_CMDSEP, Lt_CAPPED, Lt_ENABLED,
                                            Lt_ON, Lt_CMDEND); }),
      make("box", [&] { return Lx_Primitive(Lt_BOX, Lt_CENTERVERTEX, &centre, Lt_CMDEND); }),
      make("prism", [&] { return Lx_Primitive(Lt_PRISM, Lt_FACESELECT, &sub, Lt_CMDEND); }),
      make("rect", [&] { return Lx_Primitive(Lt_RECTANGLE, Lt_OFFSET, &half, Lt_CMDSEP, Lt_REVERSE, Lt_ENABLED,
                                             Lt_ON, Lt_CMDEND); }),
      make("sq", [&] { return Lx_Primitive(Lt_SUPERQUADRIC, Lt_MODEL, Lt_TOROID, Lt_CMDSEP, Lt_E1, &e, Lt_CMDSEP,
                                           Lt_TAPER, &taper, Lt_CMDSEP, Lt_URANGE, range, Lt_CMDEND); }),
      make("patch", [&] { return Lx_Primitive(Lt_PATCH, Lt_NUMUCTRLPNTS, &four, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &four,
                                              Lt_CMDSEP, Lt_VERTICES, grid, Lt_CMDSEP, Lt_UBASIS, Lt_BETA, Lt_CMDSEP,
                                              Lt_VBASIS, Lt_CARDINAL, Lt_CMDEND); }),
  };
  // A polygon with every item kind, a revolve and a generalized cylinder.
  Comm_Type* o = add_object("steps");
  curr_scene->curr_object = o;
  // This call starts the polygon and the later alloc_polygon(0, 3, 1) ends it; the 3 there must
  // match the three alloc_vertex calls in between.
  alloc_polygon(1, 0, 0);
  alloc_poly_colour(1, 0.5f, 0, 1);
  alloc_normal(0, 0, 1);
  alloc_vertex(0, 0, 0, 1);
  alloc_texture(0, 0, 0);
  const LdVector u{1, 0, 0}, v{0, 1, 0};
  alloc_UV_tangents(&u, &v);
  alloc_vertex(1, 0, 0, 1);
  alloc_vertex(0, 1, 0, 1);
  alloc_polygon(0, 3, 1);
  // Taken here because the next alloc call starts another primitive and moves curr_prim on.
  prims.push_back(curr_scene->curr_prim);
  alloc_revolve_params(0, 1, 270.0f, 0, 0.0f, 0, 8, 3);
  for (int i = 0; i < 5; ++i) alloc_vertex(1.0f + 0.1f * i, static_cast<float>(i), 0, 1);
  // The 5 is the number of vertices the loop above has just added; change both together.
  alloc_revolve_params(1, 0, 0.0f, LX_BASIS_CARDINAL, 0.5f, 5, 0, 0);
  prims.push_back(curr_scene->curr_prim);
  alloc_gencyl_data(0, 0, 0, 0, 0, 0, 1, 1, 3, 2);
  for (int i = 0; i < 4; ++i) {
    alloc_gencyl_data(0, 0, static_cast<float>(i), 0, 0, LX_DATA_PATH, 0, 0, 0, 0);
    // Integer division makes the four contour points (0,0), (1,0), (0,1) and (1,1), while the path
    // climbs z from 0 to 3. Path, contour, scale, rotation and colour get four entries each.
    alloc_gencyl_data(static_cast<float>(i % 2), static_cast<float>(i / 2), 0, 0, 0, LX_DATA_CONTOUR, 0, 0, 0, 0);
    alloc_gencyl_data(1, 2, 0, 0, 0, LX_DATA_SCALE, 0, 0, 0, 0);
    alloc_gencyl_data(10, 0, 0, 0, 0, LX_DATA_ROTATE, 0, 0, 0, 0);
    alloc_gencyl_data(0.1f * i, 0.2f, 0.3f, 0, 0, LX_DATA_COLOR, 0, 0, 0, 0);
  }
  alloc_gencyl_data(0.25f, 0.5f, 0, LX_BASIS_BETA2, LX_BASIS_CARDINAL, LX_GENCYL_TENSION, 0, 0, 0, 0);
  alloc_gencyl_data(0.5f, -0.5f, 0, 0, 0, LX_GENCYL_OFFSET, 0, 0, 0, 0);
  alloc_gencyl_data(45, 0, 0, 0, 0, LX_GENCYL_TWIST, 0, 0, 0, 0);
  prims.push_back(curr_scene->curr_prim);
  curr_scene->curr_object = nullptr;

  int n = 0;
  for (LX_Prim_Node* prim : prims) {
    ASSERT_NE(prim, nullptr) << n;
    const Bytes first = write(prim);
    int status = 1;
    // The number is the primitive's place in prims, which helps to find a failure: copy0 is the
    // sphere, copy9 the polygon, copy10 the revolve and copy11 the generalized cylinder.
    const std::string name = "copy" + std::to_string(n++);
    LX_Prim_Node* copy = read(first, name.c_str(), &status);
    ASSERT_EQ(status, 0) << name << " kind " << prim->kind << " " << vx_reports::key_list(vx_reports::Join::blank_between);
    ASSERT_NE(copy, nullptr) << name;
    EXPECT_EQ(copy->kind, prim->kind);
    EXPECT_EQ(write(copy), first) << name << " kind " << prim->kind;
  }
  // Reports gather over the whole test, so one check at the end covers the building as well as the
  // round trips.
  EXPECT_EQ(vx_reports::key_list(vx_reports::Join::blank_between, LX_INFO), "");
}

// Block bytes composed packet by packet.
struct Composer {
  // Declared before w, which is given its address: members are built in this order and destroyed
  // in reverse, so the buffer outlives the writer.
  Bytes bytes;
  LX_BDF_Writer w{&bytes};
  Composer& begin(std::uint16_t op) { return ok(LX_FileWrite_BlockBegin(&w, op)); }
  Composer& end(std::uint16_t op) { return ok(LX_FileWrite_BlockEnd(&w, op)); }
  Composer& s(std::uint16_t op, std::int16_t v) { return ok(LX_FileWritePacket_Short(&w, 1, op, &v)); }
  Composer& f(std::uint16_t op, float v) { return ok(LX_FileWritePacket_Float(&w, 1, op, &v)); }
  Composer& vtx(std::uint16_t op, int count) {
    std::vector<float> p(3 * count, 1.0f);
    return ok(LX_FileWritePacket_Vertex(&w, count, op, p.data()));
  }
  // Writes a header with a length of the caller's choice, then v and zero shorts up to that
  // length. With declared = 4 one pad follows v, so the bytes match the header and the count
  // itself is what is wrong. The length must be even and at least 2.
  Composer& raw_short(std::uint16_t op, std::int32_t declared, std::int16_t v) {
    ok(LX_FileWrite_PacketHeader(&w, op, declared));
    ok(LX_FileWrite_Short(&w, 1, &v));
    std::int16_t pad = 0;
    for (std::int32_t extra = declared - 2; extra > 0; extra -= 2) ok(LX_FileWrite_Short(&w, 1, &pad));
    return *this;
  }
  // Uses EXPECT because gtest's ASSERT macros return without a value, which a function returning a
  // reference cannot do.
  Composer& ok(int status) {
    EXPECT_EQ(status, 0);
    return *this;
  }
  // Call it last: the flush moves what the writer still holds into bytes, and the result is a copy
  // of everything composed so far.
  Bytes done() {
    w.Flush();
    return bytes;
  }
};

TEST_F(PrimitiveBlocks, BlocksAWriterNeverMakesFailAndLeaveNothing) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* key;
  };
  // One composer per case, since bytes keeps growing and a shared one would put earlier blocks in
  // front of later ones.
  Composer before, range, box_before, box_kind, model, basis, grid, grid_first, count, spline;
  // In the grid cases the two shorts of 4 call for 16 points: one block brings 15, the other
  // brings all 16 but ahead of the shorts.
  const Case cases[] = {
      {"sphere data before kind", before.begin(1060).f(2231, 1).s(2237, 3).end(1060).done(), "ERR_BDF_PRIMVALUE"},
      {"sdc kind out of range", range.begin(1060).s(2237, 4).end(1060).done(), "ERR_BDF_PRIMVALUE"},
      {"box data before kind", box_before.begin(1064).f(2246, 1).s(2244, 4).end(1064).done(), "ERR_BDF_PRIMVALUE"},
      {"box kind out of range", box_kind.begin(1064).s(2244, 9).end(1064).done(), "ERR_BDF_PRIMVALUE"},
      {"superquadric model", model.begin(1066).s(2250, 8).end(1066).done(), "ERR_BDF_PRIMVALUE"},
      {"patch basis", basis.begin(1068).s(2271, 5).end(1068).done(), "ERR_BDF_PRIMVALUE"},
      {"patch points short of the grid", grid.begin(1068).s(2265, 4).s(2266, 4).vtx(2264, 15).end(1068).done(),
       "ERR_BDF_PRIMVALUE"},
      {"patch points before the grid", grid_first.begin(1068).vtx(2264, 16).s(2265, 4).s(2266, 4).end(1068).done(),
       "ERR_BDF_PRIMVALUE"},
      {"miscounted packet", count.begin(1064).s(2244, 4).raw_short(2249, 4, 63).end(1064).done(), "ERR_BDF_BADCNT"},
      {"revolve spline type", spline.begin(1076).s(2306, 2).end(1076).done(), "ERR_BDF_PRIMVALUE"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Nearly all cases expect the same key, so a report left from an earlier case would hide a
    // missing one.
    vx_reports::reports().clear();
    int status = 0;
    const std::string name = "bad" + std::to_string(n++);
    EXPECT_EQ(read(c.bytes, name.c_str(), &status), nullptr) << c.name;
    EXPECT_EQ(status, 1) << c.name;
    EXPECT_TRUE(vx_reports::reported(c.key)) << c.name << ": " << vx_reports::key_list(vx_reports::Join::blank_between);
  }
}

// A reader can treat a bad value in two ways, and both are reported: the disc is refused and
// leaves no primitive, while the superquadric is kept with its values corrected.
TEST_F(PrimitiveBlocks, ReadersApplyTheConstructorsChecks) {
  Composer disc, sq;
  int status = 0;
  // A disc whose outer radius is not above its inner one.
  EXPECT_EQ(read(disc.begin(1060).s(2237, 2).f(2231, 2).f(2232, 1).end(1060).done(), "disc", &status), nullptr);
  EXPECT_TRUE(vx_reports::reported("ERR_DISC_RADIUS"));
  // A superquadric with a negative taper and a range beyond 1 is corrected.
  LX_Prim_Node* q = read(sq.begin(1066).s(2250, 6).f(2254, -1).f(2259, 0).f(2260, 1.5f).f(2261, 0).f(2262, 1)
                             .f(2255, 1).f(2256, 1).f(2257, 1).end(1066).done(),
                         "sq", &status);
  ASSERT_NE(q, nullptr);
  const auto* rec = static_cast<const LX_Superquadric_Struct*>(q->data);
  // The taper of -1 becomes 0 and the range end of 1.5 becomes 1; the range correction is reported
  // under ERR_SUP_UMIN although umax is the value checked here.
  EXPECT_EQ(rec->taper, 0.0f);
  EXPECT_EQ(rec->umax, 1.0f);
  EXPECT_TRUE(vx_reports::reported("ERR_SUP_TAPER"));
  EXPECT_TRUE(vx_reports::reported("ERR_SUP_UMIN"));
}

// The patch brings a long point packet, so that many cuts fall inside an array; the sphere brings
// a block without one.
TEST_F(PrimitiveBlocks, EveryCutOfABlockFailsCleanly) {
  const LdInt four = 4;
  static float grid[16][3] = {};
  LX_Prim_Node* patch = make("patch", [&] {
    return Lx_Primitive(Lt_PATCH, Lt_NUMUCTRLPNTS, &four, Lt_CMDSEP, Lt_NUMVCTRLPNTS, &four, Lt_CMDSEP, Lt_VERTICES,
                        grid, Lt_CMDSEP, Lt_UBASIS, Lt_BEZIER, Lt_CMDSEP, Lt_VBASIS, Lt_BEZIER, Lt_CMDEND);
  });
  LX_Prim_Node* sphere = make("sphere", [] { return Lx_Primitive(Lt_SPHERE, Lt_CMDEND); });
  for (LX_Prim_Node* prim : {patch, sphere}) {
    const Bytes whole = write(prim);
    // Starts at 6 bytes, the size of the 16-bit opcode and 32-bit length that read takes first, so
    // that the block's reader is reached. It stops one byte short of the whole block, which would
    // read well.
    for (std::size_t cut = 6; cut < whole.size(); ++cut) {
      const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      int status = 0;
      // The kind is part of the name because both primitives are cut at the same lengths, and each
      // read needs an object of its own for the null check to mean anything.
      const std::string name = "cut" + std::to_string(prim->kind) + "_" + std::to_string(cut);
      EXPECT_EQ(read(part, name.c_str(), &status), nullptr) << cut;
      EXPECT_EQ(status, 1) << cut;
    }
  }
}

}  // namespace
