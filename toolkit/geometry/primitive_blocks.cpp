// Binary scene file blocks of the parametric primitives (sphere, disc, cone
// and cylinder 1060, box and prism 1064, rectangle 1056, superquadric 1066,
// bicubic patch 1068), polygons (1062), generalized cylinders (1070) and
// surfaces of revolution (1076); the dispatch also reaches the mesh block
// (1002, mesh_bdf.cpp). Readers build the primitive packet by packet and
// then apply the checks its constructor makes, so that a file cannot make a
// record the constructors would refuse.
#include "toolkit/geometry/primitive_blocks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "toolkit/geometry/mesh_bdf.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Converts primitive records to and from blocks of numbered packets. A writer emits its packets
// between a block begin and a block end and gives up at the first failure. A reader passes
// LX_BDF_Read_Block a callback that stores one packet per call and answers kRead, kFailed or
// kUnknown; afterwards it checks or completes the record, and finish removes the primitive if
// anything failed. Polygons, generalized cylinders and surfaces of revolution are built through
// the scene's alloc functions, which work on the current primitive of curr_scene. The two dispatch
// functions at the end choose the writer by primitive kind and the reader by block opcode.
constexpr int kRead = LX_BDF_PACKET_READ;
constexpr int kFailed = LX_BDF_PACKET_FAILED;
constexpr int kUnknown = LX_BDF_PACKET_UNKNOWN;

// A value a packet holds that the block cannot take (a kind, model or
// basis code out of range, a packet before the one that makes the
// primitive, counts that do not fit): the block fails.
int refuse(const char* caller, std::uint16_t opcode, long long value) {
  // Returning kFailed from here lets a callback report and fail in one return statement; after the
  // block is read, the same nonzero value serves as the failing status for finish.
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PRIMVALUE", caller, static_cast<int>(opcode), value);
  return kFailed;
}

// These three turn the reading calls' nonzero failure result into the callback's codes, so that a
// case can read straight into a record field and return.
int short_of(LX_BDF_Reader* f, std::int16_t* v) { return LX_FileRead_Short(f, 1, v) ? kFailed : kRead; }
int float_of(LX_BDF_Reader* f, float* v) { return LX_FileRead_Float(f, 1, v) ? kFailed : kRead; }
int vertex_of(LX_BDF_Reader* f, float* v) { return LX_FileRead_Vertex(f, 1, v) ? kFailed : kRead; }

// The end of a read: 0, or the primitive made so far removed and 1.
int finish(int status, bool made, const char* caller) {
  // No node is passed to the removal, so the primitive being read must still be the current one.
  // With made false nothing was allocated, and removing would hit a primitive that does not belong
  // to this block.
  if (status == 0) return 0;
  if (made) delete_curr_primitive(caller);
  return 1;
}

int short_packet(LX_BDF_Writer* f, std::uint16_t opcode, std::int16_t v) {
  return LX_FileWritePacket_Short(f, 1, opcode, &v);
}
int float_packet(LX_BDF_Writer* f, std::uint16_t opcode, float v) { return LX_FileWritePacket_Float(f, 1, opcode, &v); }

// Kind codes of block 1060.
constexpr std::int16_t kSdcKinds[4] = {LX_PRIM_CONE, LX_PRIM_CYLINDER, LX_PRIM_DISC, LX_PRIM_SPHERE};
// The position is the file code, 0 to 2, the inverse of axis_file_code; the two have to change
// together.
constexpr std::int16_t kAxes[3] = {LX_AXIS_X, LX_AXIS_Y, LX_AXIS_Z};
// Basis codes of block 1068, in file order.
constexpr std::int16_t kPatchBases[5] = {LX_BASIS_BETA, LX_BASIS_BETA2, LX_BASIS_BEZIER, LX_BASIS_CARDINAL,
                                         LX_BASIS_TENSION};

// Whatever is neither Y nor Z, an unset axis included, is written as 0 and so comes back as X.
std::int16_t axis_file_code(std::int16_t axis) { return axis == LX_AXIS_Y ? 1 : axis == LX_AXIS_Z ? 2 : 0; }

// The result is an int so that -1 can mark a type the file has no code for; callers must test it
// before they narrow it to 16 bits.
int spline_file_code(std::int16_t type, const char* caller) {
  if (type == LX_BASIS_BETA2) return 0;
  if (type == LX_BASIS_CARDINAL) return 1;
  LX_Default_Reached(caller);
  return -1;
}

// 0 beta2, 1 cardinal; anything else refused.
bool spline_from_file(std::int16_t v, std::int16_t* type) {
  // On refusal *type keeps its earlier value.
  if (v != 0 && v != 1) return false;
  *type = v == 0 ? LX_BASIS_BETA2 : LX_BASIS_CARDINAL;
  return true;
}

}  // namespace

// --- sphere, disc, cone, cylinder -------------------------------------------------

int LX_Write_BDF_SDC(LX_BDF_Writer* f, LX_Prim_Node* prim, std::int16_t kind) {
  static const char* const caller = "LX_Write_BDF_SDC()";
  const auto* r = static_cast<const LX_SDC_Struct*>(prim->data);
  // The file code is the kind's position in kSdcKinds, so a cone is 0 and a sphere 3. Reordering
  // that table would change the meaning of existing files.
  std::int16_t code = -1;
  for (std::int16_t i = 0; i < 4; ++i)
    if (kSdcKinds[i] == kind) code = i;
  // Tested before the block begins, so a wrong kind or a missing record leaves nothing
  // half-written in the file.
  if (code < 0 || !r) {
    LX_Default_Reached(caller);
    return 1;
  }
  const float base[3] = {r->base.x, r->base.y, r->base.z}, apex[3] = {r->apex.x, r->apex.y, r->apex.z};
  // Packet 2237 goes first because the reader creates the record from it and refuses other data
  // packets that come earlier. The || chain stops at the first call that reports a failure, which
  // leaves the block without its end.
  return LX_FileWrite_BlockBegin(f, LX_BDF_SDC_BLOCK) || short_packet(f, 2237, code) ||
                 short_packet(f, 2344, axis_file_code(r->axis)) || LX_FileWritePacket_Vertex(f, 1, 2228, base) ||
                 LX_FileWritePacket_Vertex(f, 1, 2229, apex) || float_packet(f, 2231, r->radius1) ||
                 float_packet(f, 2232, r->radius2) || float_packet(f, 2233, r->angle) ||
                 short_packet(f, 2234, r->closed) || short_packet(f, 2235, r->capped) ||
                 short_packet(f, 2236, r->twist) || short_packet(f, 2151, r->subdivision) ||
                 short_packet(f, 2152, r->subdivision2) || LX_FileWritePacket_BBox(f, prim->bbox) ||
                 LX_FileWrite_BlockEnd(f, LX_BDF_SDC_BLOCK)
             ? 1
             : 0;
}

// The primitive is not made up front, as its kind is known only once packet 2237 arrives. Until
// then prim and r are null, and each later step has to allow for that.
int LX_Read_BDF_SDC(LX_BDF_Reader* f, const char* path) {
  static const char* const caller = "LX_Read_BDF_SDC()";
  LX_Prim_Node* prim = nullptr;
  LX_SDC_Struct* r = nullptr;
  const int status = LX_BDF_Read_Block(f, path, LX_BDF_SDC_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    // A nested block is not a packet of this record; kUnknown leaves it to the block reader. The
    // other readers begin the same way.
    if (length == LX_BDF_BLOCK_LENGTH) return kUnknown;
    if (op == 2237) {
      std::int16_t v = 0;
      if (short_of(f, &v) == kFailed) return kFailed;
      // A second kind packet is refused too, since it would replace the node and record that
      // earlier packets have filled.
      if (prim || v < 0 || v > 3) return refuse(caller, op, v);
      prim = alloc_prim_node(kSdcKinds[v]);
      if (!prim) return kFailed;
      r = static_cast<LX_SDC_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_SDC_Struct)));
      prim->data = r;
      // The file holds only x, y and z of both points, so w is set here in case their packets are
      // missing.
      r->base.w = r->apex.w = 1.0f;
      return kRead;
    }
    // Without a record there is nowhere to store a value, so an early packet fails the block. Only
    // the silent opcode may come first.
    if (!r) return op == LX_BDF_SILENT_OPCODE ? kUnknown : refuse(caller, op, -1);
    std::int16_t v = 0;
    float p[3];
    switch (op) {
      case 2344:
        if (short_of(f, &v) == kFailed) return kFailed;
        // An unknown axis code is ignored rather than refused. For a cone or cylinder an axis
        // still at 0 is derived from the points after the block.
        if (v >= 0 && v <= 2) r->axis = kAxes[v];
        return kRead;
      case 2228:
      case 2229: {
        if (vertex_of(f, p) == kFailed) return kFailed;
        (op == 2228 ? r->base : r->apex) = {p[0], p[1], p[2], 1.0f};
        return kRead;
      }
      case 2231: return float_of(f, &r->radius1);
      case 2232: return float_of(f, &r->radius2);
      case 2233: return float_of(f, &r->angle);
      case 2234: return short_of(f, &r->closed);
      case 2235: return short_of(f, &r->capped);
      case 2236: return short_of(f, &r->twist);
      case 2151: return short_of(f, &r->subdivision);
      case 2152: return short_of(f, &r->subdivision2);
      case LX_BDF_BBOX_OPCODE: return LX_FileRead_BBox(f, &prim->bbox) ? kFailed : kRead;
      default: return kUnknown;
    }
  });
  // The block ended properly but never named a kind. Nothing was created, so there is nothing for
  // finish to remove.
  if (status == 0 && !r) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PRIMVALUE", caller, 2237, -1LL);
    return 1;
  }
  if (status != 0) return finish(status, prim != nullptr, caller);
  const bool cylcone = prim->kind == LX_PRIM_CONE || prim->kind == LX_PRIM_CYLINDER;
  // Takes the axis along which base and apex lie furthest apart. From base (0, 0, 0) to apex (1,
  // 5, 2) the distances are 1, 5 and 2, which gives Y. Both comparisons are strict, so a tie for
  // the largest distance falls through to Z.
  if (cylcone && r->axis == 0) {
    const float dx = std::fabs(r->apex.x - r->base.x), dy = std::fabs(r->apex.y - r->base.y),
                dz = std::fabs(r->apex.z - r->base.z);
    r->axis = dx > dy && dx > dz ? LX_AXIS_X : dy > dx && dy > dz ? LX_AXIS_Y : LX_AXIS_Z;
  }
  // A bad angle is corrected, not refused: 400 and -10 both become 360. The negated test also
  // catches NaN, for which each comparison is false.
  if (!(r->angle >= 0.0f && r->angle <= 360.0f)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PRIM_ANGLE", caller, static_cast<double>(r->angle));
    r->angle = 360.0f;
  }
  // The constructors' refusals.
  const char* key = nullptr;
  // Cones and cylinders need a base to apex distance and a radius1 of at least 1e-6; a cylinder
  // needs the same of radius2, and radius1 may not be below it. A disc needs radius2 strictly
  // above radius1, so 1 and 1 is refused. Spheres have no such test. The else chain reports just
  // the first problem, and the negated comparisons refuse NaN.
  if (cylcone) {
    const float d[3] = {r->apex.x - r->base.x, r->apex.y - r->base.y, r->apex.z - r->base.z};
    if (!(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) >= 1e-6f)) key = "ERR_CAL_2SMALL";
    else if (!(std::fabs(r->radius1) >= 1e-6f)) key = "ERR_CBR_2SMALL";
    else if (prim->kind == LX_PRIM_CYLINDER && !(std::fabs(r->radius2) >= 1e-6f)) key = "ERR_CAR_2SMALL";
    else if (prim->kind == LX_PRIM_CYLINDER && r->radius1 < r->radius2) key = "ERR_CONE_RADIUS";
  } else if (prim->kind == LX_PRIM_DISC && !(r->radius2 > r->radius1)) {
    key = "ERR_DISC_RADIUS";
  }
  if (key) {
    Lx_Report_Error(LX_RECOVERABLE, key, caller);
    // The block itself was read without error, so status is still 0; the literal 1 is what makes
    // finish remove the primitive.
    return finish(1, true, caller);
  }
  return 0;
}

// --- box and prism ---------------------------------------------------------------

int LX_Write_BDF_Box(LX_BDF_Writer* f, LX_Prim_Node* prim, std::int16_t kind) {
  const auto* r = static_cast<const LX_Box_Struct*>(prim->data);
  // The kind comes as an argument and decides the file code, so it is checked here along with the
  // record before anything is written.
  if ((kind != LX_PRIM_BOX && kind != LX_PRIM_PRISM) || !r) {
    LX_Default_Reached("LX_Write_BDF_Box()");
    return 1;
  }
  // The kind packet, 4 for a box and 5 for a prism, has to lead, as the reader allocates on it.
  return LX_FileWrite_BlockBegin(f, LX_BDF_BOX_BLOCK) || short_packet(f, 2244, kind == LX_PRIM_BOX ? 4 : 5) ||
                 LX_FileWritePacket_Vertex(f, 1, 2245, r->centre) || float_packet(f, 2246, r->width) ||
                 float_packet(f, 2247, r->height) || float_packet(f, 2248, r->depth) ||
                 short_packet(f, 2249, r->face_mask) || LX_FileWritePacket_BBox(f, prim->bbox) ||
                 LX_FileWrite_BlockEnd(f, LX_BDF_BOX_BLOCK)
             ? 1
             : 0;
}

// Works like the reader of block 1060, with the primitive made when its kind packet arrives, but
// makes no checks on the sizes afterwards.
int LX_Read_BDF_Box(LX_BDF_Reader* f, const char* path) {
  static const char* const caller = "LX_Read_BDF_Box()";
  LX_Prim_Node* prim = nullptr;
  LX_Box_Struct* r = nullptr;
  const int status = LX_BDF_Read_Block(f, path, LX_BDF_BOX_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) return kUnknown;
    if (op == 2244) {
      std::int16_t v = 0;
      if (short_of(f, &v) == kFailed) return kFailed;
      // Refuses a repeated kind packet as well as a code other than 4 or 5, so the record is
      // allocated at most once.
      if (prim || (v != 4 && v != 5)) return refuse(caller, op, v);
      prim = alloc_prim_node(v == 4 ? LX_PRIM_BOX : LX_PRIM_PRISM);
      if (!prim) return kFailed;
      r = static_cast<LX_Box_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_Box_Struct)));
      prim->data = r;
      return kRead;
    }
    if (!r) return op == LX_BDF_SILENT_OPCODE ? kUnknown : refuse(caller, op, -1);
    switch (op) {
      case 2245: return vertex_of(f, r->centre);
      case 2246: return float_of(f, &r->width);
      case 2247: return float_of(f, &r->height);
      case 2248: return float_of(f, &r->depth);
      case 2249: return short_of(f, &r->face_mask);
      case LX_BDF_BBOX_OPCODE: return LX_FileRead_BBox(f, &prim->bbox) ? kFailed : kRead;
      default: return kUnknown;
    }
  });
  // A block without a kind packet has produced no primitive, which the caller must not take for
  // success.
  if (status == 0 && !r) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PRIMVALUE", caller, 2244, -1LL);
    return 1;
  }
  // For status 0 this simply returns 0. A failure before the kind packet has prim null, and then
  // nothing is removed.
  return finish(status, prim != nullptr, caller);
}

// --- rectangle ---------------------------------------------------------------------

int LX_Write_BDF_Rectangle(LX_BDF_Writer* f, LX_Prim_Node* prim) {
  const auto* r = static_cast<const LX_Rectangle_Struct*>(prim->data);
  if (!r) return 1;
  // The reader makes its record before it sees any packet, so unlike blocks 1060 and 1064 this one
  // does not depend on which packet leads.
  return LX_FileWrite_BlockBegin(f, LX_BDF_RECTANGLE_BLOCK) || float_packet(f, 2221, r->width) ||
                 float_packet(f, 2222, r->length) || float_packet(f, 2223, r->offset) ||
                 LX_FileWritePacket_Vertex(f, 1, 2224, r->centre) || short_packet(f, 2225, r->reverse) ||
                 short_packet(f, 2226, axis_file_code(r->axis)) || LX_FileWritePacket_BBox(f, prim->bbox) ||
                 LX_FileWrite_BlockEnd(f, LX_BDF_RECTANGLE_BLOCK)
             ? 1
             : 0;
}

// This block has a single kind, so the primitive is created before reading, and from there on each
// failure has to go through finish to remove it.
int LX_Read_BDF_Rectangle(LX_BDF_Reader* f, const char* path) {
  static const char* const caller = "LX_Read_BDF_Rectangle()";
  LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_RECTANGLE);
  if (!prim) return 1;
  auto* r = static_cast<LX_Rectangle_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_Rectangle_Struct)));
  prim->data = r;
  // Missing packets leave the defaults of the command API, not garbage.
  r->width = r->length = 1.0f;
  // Also the axis that stays when packet 2226 holds a code outside 0 to 2.
  r->axis = LX_AXIS_Y;
  const int status = LX_BDF_Read_Block(f, path, LX_BDF_RECTANGLE_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) return kUnknown;
    std::int16_t v = 0;
    switch (op) {
      case 2221: return float_of(f, &r->width);
      case 2222: return float_of(f, &r->length);
      case 2223: return float_of(f, &r->offset);
      case 2224: return vertex_of(f, r->centre);
      case 2225: return short_of(f, &r->reverse);
      case 2226:
        if (short_of(f, &v) == kFailed) return kFailed;
        if (v >= 0 && v <= 2) r->axis = kAxes[v];
        return kRead;
      case LX_BDF_BBOX_OPCODE: return LX_FileRead_BBox(f, &prim->bbox) ? kFailed : kRead;
      default: return kUnknown;
    }
  });
  // A file may leave out the box packet. The box is made only after the whole block, when size,
  // offset, centre and axis have their final values, and a box from the file is kept.
  if (status == 0 && !prim->bbox) LX_Rectangle_Box(prim);
  return finish(status, true, caller);
}

// --- polygon ------------------------------------------------------------------------

int LX_Write_BDF_Polygon(LX_BDF_Writer* f, LX_Prim_Node* prim) {
  static const char* const caller = "LX_Write_BDF_Polygon()";
  const auto* rec = static_cast<const LX_Polygon_Struct*>(prim->data);
  if (!rec || LX_FileWrite_BlockBegin(f, LX_BDF_POLYGON_BLOCK)) return 1;
  // A tangent pair sits in the list as two elements of the same kind, u before v, and only this
  // flag tells them apart. It flips on tangents alone, so other elements between the two do not
  // disturb the pairing.
  bool u_next = true;
  // The elements are written in list order, so the reader adds normals, colours and vertices back
  // in the same sequence.
  for (const Data_Type* d = rec->list.head; d; d = d->next) {
    int bad = 0;
    switch (d->kind) {
      case LX_DATA_VERTEX: bad = LX_FileWritePacket_Vertex(f, 1, 2239, d->values); break;
      case LX_DATA_NORMAL: bad = LX_FileWritePacket_Vertex(f, 1, 2240, d->values); break;
      case LX_DATA_TEXTURE: bad = LX_FileWritePacket_Vertex(f, 1, 2241, d->values); break;
      case LX_DATA_COLOR: {
        const LX_RGBA c{d->values[0], d->values[1], d->values[2], d->values[3]};
        bad = LX_FileWritePacket_Color(f, 1, 2238, &c);
        break;
      }
      case LX_DATA_TANGENT:
        bad = LX_FileWritePacket_Vertex(f, 1, u_next ? 2242 : 2243, d->values);
        u_next = !u_next;
        break;
      default:
        // An element of another kind is reported and left out, and the rest of the polygon is
        // still written.
        LX_Default_Reached(caller);
        break;
    }
    if (bad) return 1;
  }
  return LX_FileWritePacket_BBox(f, prim->bbox) || LX_FileWrite_BlockEnd(f, LX_BDF_POLYGON_BLOCK) ? 1 : 0;
}

// Replays the file through the same steps that build a polygon in the scene: open it, add elements
// to the current primitive, then close it with the counts.
int LX_Read_BDF_Polygon(LX_BDF_Reader* f, const char* path) {
  static const char* const caller = "LX_Read_BDF_Polygon()";
  alloc_polygon(1, 0, 0);
  LX_Prim_Node* prim = curr_scene->curr_prim;
  // The current primitive is taken from the scene, so its kind is checked: if no polygon was made,
  // the packets would otherwise go into another primitive. Returning directly avoids removing that
  // one.
  if (!prim || prim->kind != LX_PRIM_POLYGON) return 1;
  curr_scene->polygon_open = 1;
  // Counted here because the closing alloc_polygon call has to be given both totals.
  std::int32_t vertices = 0, normals = 0;
  bool have_u = false;
  LdVector u{};
  const int status = LX_BDF_Read_Block(f, path, LX_BDF_POLYGON_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) return kUnknown;
    float p[3];
    switch (op) {
      case 2239:
        if (vertex_of(f, p) == kFailed) return kFailed;
        // Refuses before the increment below could overflow the 32-bit count.
        if (vertices == INT32_MAX) return refuse(caller, op, vertices);
        alloc_vertex(p[0], p[1], p[2], 0);
        ++vertices;
        return kRead;
      case 2240:
        if (vertex_of(f, p) == kFailed) return kFailed;
        if (normals == INT32_MAX) return refuse(caller, op, normals);
        alloc_normal(p[0], p[1], p[2]);
        ++normals;
        return kRead;
      case 2238: {
        LX_RGBA c{};
        if (LX_FileRead_Color(f, 1, &c)) return kFailed;
        alloc_poly_colour(c.r, c.g, c.b, c.a);
        return kRead;
      }
      case 2241:
        if (vertex_of(f, p) == kFailed) return kFailed;
        alloc_texture(p[0], p[1], p[2]);
        return kRead;
      case 2242:
        if (vertex_of(f, p) == kFailed) return kFailed;
        // The u tangent is only held back, because alloc_UV_tangents takes both halves at once. A
        // second u before any v replaces the first.
        u = {p[0], p[1], p[2]};
        have_u = true;
        return kRead;
      case 2243: {
        if (vertex_of(f, p) == kFailed) return kFailed;
        // A v tangent needs a u of its own. The flag is cleared after each pair, so the sequence
        // u, v, v fails at the second v.
        if (!have_u) return refuse(caller, op, -1);
        const LdVector v{p[0], p[1], p[2]};
        alloc_UV_tangents(&u, &v);
        have_u = false;
        return kRead;
      }
      case LX_BDF_BBOX_OPCODE: return LX_FileRead_BBox(f, &prim->bbox) ? kFailed : kRead;
      default: return kUnknown;
    }
  });
  // The closing call is made only for a block read in full; a failed one is removed by finish
  // instead.
  if (status == 0) alloc_polygon(0, vertices, normals);
  // Cleared on failure as well, and before finish removes the primitive, so that the scene is not
  // left with an open polygon that no longer exists.
  curr_scene->polygon_open = 0;
  return finish(status, true, caller);
}

// --- superquadric ---------------------------------------------------------------------

int LX_Write_BDF_Superquadric(LX_BDF_Writer* f, LX_Prim_Node* prim) {
  const auto* q = static_cast<const LX_Superquadric_Struct*>(prim->data);
  // The file has codes for just these two models, so another value is reported before the block
  // begins.
  if (!q || (q->model != LX_SUPERQ_ELLIPSOID && q->model != LX_SUPERQ_TOROID)) {
    LX_Default_Reached("LX_Write_BDF_Superquadric()");
    return 1;
  }
  // The order here is the file format: entry i is written as packet 2251 + i. The radius is entry
  // 7 and goes out as 2258, vmax is entry 11 and goes out as 2262. The field table in the reader
  // must list the same order.
  const float values[12] = {q->e1,       q->e2,       q->twist, q->taper, q->scale[0], q->scale[1],
                            q->scale[2], q->radius, q->umin,  q->umax,  q->vmin,     q->vmax};
  if (LX_FileWrite_BlockBegin(f, LX_BDF_SUPERQUADRIC_BLOCK) ||
      short_packet(f, 2250, q->model == LX_SUPERQ_ELLIPSOID ? 6 : 7))
    return 1;
  for (int i = 0; i < 12; ++i)
    if (float_packet(f, static_cast<std::uint16_t>(2251 + i), values[i])) return 1;
  return short_packet(f, 2263, q->closed) || short_packet(f, 2159, q->usub) || short_packet(f, 2160, q->vsub) ||
                 LX_FileWritePacket_BBox(f, prim->bbox) || LX_FileWrite_BlockEnd(f, LX_BDF_SUPERQUADRIC_BLOCK)
             ? 1
             : 0;
}

int LX_Read_BDF_Superquadric(LX_BDF_Reader* f, const char* path) {
  static const char* const caller = "LX_Read_BDF_Superquadric()";
  LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_SUPERQUADRIC);
  if (!prim) return 1;
  auto* q = static_cast<LX_Superquadric_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_Superquadric_Struct)));
  prim->data = q;
  // Has to match the writer's value order entry for entry, since the opcode alone selects the
  // field.
  float* fields[12] = {&q->e1,       &q->e2,       &q->twist, &q->taper, &q->scale[0], &q->scale[1],
                       &q->scale[2], &q->radius, &q->umin,  &q->umax,  &q->vmin,     &q->vmax};
  const int status =
      LX_BDF_Read_Block(f, path, LX_BDF_SUPERQUADRIC_BLOCK, [&](std::uint16_t op, std::int32_t length) {
        if (length == LX_BDF_BLOCK_LENGTH) return kUnknown;
        // The range test keeps the index within 0 to 11; opcode 2260, for example, gives index 9,
        // which is umax.
        if (op >= 2251 && op <= 2262) return float_of(f, fields[op - 2251]);
        std::int16_t v = 0;
        switch (op) {
          case 2250:
            if (short_of(f, &v) == kFailed) return kFailed;
            if (v != 6 && v != 7) return refuse(caller, op, v);
            q->model = v == 6 ? LX_SUPERQ_ELLIPSOID : LX_SUPERQ_TOROID;
            return kRead;
          case 2263: return short_of(f, &q->closed);
          case 2159: return short_of(f, &q->usub);
          case 2160: return short_of(f, &q->vsub);
          case LX_BDF_BBOX_OPCODE: return LX_FileRead_BBox(f, &prim->bbox) ? kFailed : kRead;
          default: return kUnknown;
        }
      });
  if (status != 0) return finish(status, true, caller);
  // A model still at 0 means that packet 2250 never came. Unlike the values below it has no
  // default to fall back on, so the primitive is refused.
  if (q->model == 0) return finish(refuse(caller, 2250, -1), true, caller);
  // The constructor's corrections.
  if (q->taper < 0.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SUP_TAPER", caller);
    q->taper = 0.0f;
  }
  // One bad factor resets all three: (2, 0, 3) becomes (1, 1, 1). NaN fails the comparison and is
  // reset too.
  if (!(q->scale[0] > 0.0f && q->scale[1] > 0.0f && q->scale[2] > 0.0f)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SUP_SCALE", caller);
    q->scale[0] = q->scale[1] = q->scale[2] = 1.0f;
  }
  // Checks one parameter interval and falls back to 0 .. 1. The interval 0.8 .. 0.2 lies within
  // bounds but is reversed, so only the order is reported; 2 .. 1.5 gets both reports. The commas
  // keep the report and the flag under the same if.
  const auto range = [&](float& lo, float& hi, const char* outside, const char* order) {
    bool bad = false;
    if (!(lo >= 0.0f && hi <= 1.0f)) Lx_Report_Error(LX_RECOVERABLE, outside, caller), bad = true;
    if (lo > hi) Lx_Report_Error(LX_RECOVERABLE, order, caller), bad = true;
    if (bad) lo = 0.0f, hi = 1.0f;
  };
  range(q->umin, q->umax, "ERR_SUP_UMIN", "ERR_SUP_UMINMAX");
  range(q->vmin, q->vmax, "ERR_SUP_VMIN", "ERR_SUP_VMINMAX");
  // Corrected values still count as success; each correction has been reported and the primitive
  // stays.
  return 0;
}

// --- bicubic patch --------------------------------------------------------------------

int LX_Write_BDF_Patch(LX_BDF_Writer* f, LX_Prim_Node* prim) {
  static const char* const caller = "LX_Write_BDF_Patch()";
  const auto* p = static_cast<const LX_Patch_Struct*>(prim->data);
  if (!p || !p->points) return 1;
  // Both bases are looked up before the block begins; -1 marks one that has no file code.
  std::int16_t ub = -1, vb = -1;
  for (std::int16_t i = 0; i < 5; ++i) {
    if (kPatchBases[i] == p->ubasis) ub = i;
    if (kPatchBases[i] == p->vbasis) vb = i;
  }
  if (ub < 0 || vb < 0) {
    LX_Default_Reached(caller);
    return 1;
  }
  // The product of two 16-bit counts fits in 32 bits: 32767 x 32767 is 1073676289.
  const std::int32_t count = static_cast<std::int32_t>(p->nu) * p->nv;
  // Both grid counts must precede packet 2264, as the reader sizes the point array from them. The
  // points go out as one packet of count vertices, taken from one contiguous array.
  return LX_FileWrite_BlockBegin(f, LX_BDF_PATCH_BLOCK) || short_packet(f, 2265, p->nu) ||
                 short_packet(f, 2266, p->nv) || LX_FileWritePacket_Vertex(f, count, 2264, &p->points[0][0]) ||
                 float_packet(f, 2267, p->u1) || float_packet(f, 2268, p->u2) || float_packet(f, 2269, p->v1) ||
                 float_packet(f, 2270, p->v2) || short_packet(f, 2271, ub) || short_packet(f, 2272, vb) ||
                 short_packet(f, 2149, p->usub) || short_packet(f, 2150, p->vsub) ||
                 LX_FileWritePacket_BBox(f, prim->bbox) || LX_FileWrite_BlockEnd(f, LX_BDF_PATCH_BLOCK)
             ? 1
             : 0;
}

// The record is made up front and the points are allocated when their packet arrives. Whatever may
// be missing, points or bases, is checked after the block.
int LX_Read_BDF_Patch(LX_BDF_Reader* f, const char* path) {
  static const char* const caller = "LX_Read_BDF_Patch()";
  LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_PATCH);
  if (!prim) return 1;
  auto* p = static_cast<LX_Patch_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_Patch_Struct)));
  prim->data = p;
  const int status = LX_BDF_Read_Block(f, path, LX_BDF_PATCH_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) return kUnknown;
    std::int16_t v = 0;
    switch (op) {
      case 2265: return short_of(f, &p->nu);
      case 2266: return short_of(f, &p->nv);
      case 2264: {
        // The points of the grid read so far, and only when the packet
        // holds at least that many: nothing is allocated for a count the
        // file cannot back.
        const std::int64_t count = static_cast<std::int64_t>(p->nu) * p->nv;
        // Refuses a second point packet, a packet ahead of its counts, and one that is too short.
        // A 4 x 4 grid has 16 points and needs 2 + 192 = 194 bytes. The product is formed in 64
        // bits, so large counts cannot wrap around and pass the test.
        if (p->points || p->nu < 1 || p->nv < 1 || static_cast<std::uint64_t>(2 + 12 * count) > f->Packet_Remaining())
          return refuse(caller, op, count);
        // The array belongs to the record as soon as it is assigned, before the read that may
        // fail, so that removing the primitive can find it.
        p->points = static_cast<float(*)[3]>(LX_Alloc_Mem(caller, 1, 0, count * 3 * static_cast<std::int64_t>(sizeof(float))));
        return LX_FileRead_Vertex(f, static_cast<std::int32_t>(count), &p->points[0][0]) ? kFailed : kRead;
      }
      case 2267: return float_of(f, &p->u1);
      case 2268: return float_of(f, &p->u2);
      case 2269: return float_of(f, &p->v1);
      case 2270: return float_of(f, &p->v2);
      case 2271:
      case 2272:
        if (short_of(f, &v) == kFailed) return kFailed;
        // The code indexes the five entries of kPatchBases, hence the limit of 4.
        if (v < 0 || v > 4) return refuse(caller, op, v);
        (op == 2271 ? p->ubasis : p->vbasis) = kPatchBases[v];
        return kRead;
      case 2149: return short_of(f, &p->usub);
      case 2150: return short_of(f, &p->vsub);
      case LX_BDF_BBOX_OPCODE: return LX_FileRead_BBox(f, &prim->bbox) ? kFailed : kRead;
      default: return kUnknown;
    }
  });
  if (status != 0) return finish(status, true, caller);
  // The constructor's checks: a whole grid of at least 4 x 4 with both bases.
  if (!p->points) return finish(refuse(caller, 2264, 0), true, caller);
  // A bicubic sub-patch takes four control points in each direction, so a smaller grid has nothing
  // to evaluate.
  if (p->nu < 4 || p->nv < 4) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_PATCH_ARGS", caller);
    return finish(1, true, caller);
  }
  // A basis of 0 was never set. The report names the missing packet: 2272 if the u basis is there,
  // otherwise 2271.
  if (!p->ubasis || !p->vbasis) return finish(refuse(caller, p->ubasis ? 2272 : 2271, -1), true, caller);
  return 0;
}

// --- generalized cylinder ---------------------------------------------------------

int LX_Write_BDF_GenCyl(LX_BDF_Writer* f, LX_Prim_Node* prim) {
  static const char* const caller = "LX_Write_BDF_GenCyl()";
  const auto* g = static_cast<const LX_GenCyl_Struct*>(prim->data);
  if (!g) return 1;
  // Both codes are settled before the block begins, so a spline type without a code writes
  // nothing.
  const int pt = spline_file_code(g->path_spline_type, caller), ct = spline_file_code(g->contour_spline_type, caller);
  if (pt < 0 || ct < 0) return 1;
  if (LX_FileWrite_BlockBegin(f, LX_BDF_GENCYL_BLOCK) || short_packet(f, 2273, static_cast<std::int16_t>(pt)) ||
      short_packet(f, 2274, static_cast<std::int16_t>(ct)) || short_packet(f, 2275, g->capped) ||
      float_packet(f, 2276, g->twist) || float_packet(f, 2277, g->offset[0]) || float_packet(f, 2278, g->offset[1]) ||
      float_packet(f, 2279, g->path_tension) || float_packet(f, 2280, g->contour_tension) ||
      short_packet(f, 2157, g->path_subdivision) || short_packet(f, 2158, g->contour_subdivision))
    return 1;
  // Path, contour, rotation, scale and colour elements share one list and are written in its
  // order, which the reader rebuilds by appending them one at a time.
  for (const Data_Type* d = g->list.head; d; d = d->next) {
    int bad = 0;
    switch (d->kind) {
      case LX_DATA_COLOR: {
        const LX_RGBA c{d->values[0], d->values[1], d->values[2], d->values[3]};
        bad = LX_FileWritePacket_Color(f, 1, 2281, &c);
        break;
      }
      case LX_DATA_PATH: bad = LX_FileWritePacket_Vertex(f, 1, 2282, d->values); break;
      case LX_DATA_CONTOUR: bad = LX_FileWritePacket_Vertex(f, 1, 2283, d->values); break;
      case LX_DATA_ROTATE: bad = LX_FileWritePacket_Vertex(f, 1, 2284, d->values); break;
      case LX_DATA_SCALE: bad = LX_FileWritePacket_Vertex(f, 1, 2285, d->values); break;
      default:
        LX_Default_Reached(caller);
        // Unlike the polygon writer, this one gives up on an unknown element, after the block has
        // begun.
        return 1;
    }
    if (bad) return 1;
  }
  return LX_FileWritePacket_BBox(f, prim->bbox) || LX_FileWrite_BlockEnd(f, LX_BDF_GENCYL_BLOCK) ? 1 : 0;
}

int LX_Read_BDF_GenCyl(LX_BDF_Reader* f, const char* path) {
  static const char* const caller = "LX_Read_BDF_GenCyl()";
  // The 1 in this call asks for a new primitive; the calls for the elements below pass 0 there and
  // name the element kind instead.
  alloc_gencyl_data(0, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  LX_Prim_Node* prim = curr_scene->curr_prim;
  // Without this test a failed allocation would let the cast below treat some other primitive's
  // record as a generalized cylinder.
  if (!prim || prim->kind != LX_PRIM_GENCYL) return 1;
  auto* g = static_cast<LX_GenCyl_Struct*>(prim->data);
  // A file without packets 2273 and 2274 still gets a valid spline type, one that the writer has a
  // code for.
  g->path_spline_type = g->contour_spline_type = LX_BASIS_BETA2;
  const int status = LX_BDF_Read_Block(f, path, LX_BDF_GENCYL_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) return kUnknown;
    std::int16_t v = 0;
    float p[3];
    // The record counts each kind in 16 bits.
    const auto element = [&](std::int16_t kind, std::int16_t count) {
      if (vertex_of(f, p) == kFailed) return kFailed;
      if (count == INT16_MAX) return refuse(caller, op, count);
      alloc_gencyl_data(p[0], p[1], p[2], 0, 0, kind, 0, 0, 0, 0);
      return kRead;
    };
    switch (op) {
      case 2273:
      case 2274:
        if (short_of(f, &v) == kFailed) return kFailed;
        // One case serves both spline packets; the opcode picks the field, which stays as it was
        // when the code is refused.
        if (!spline_from_file(v, op == 2273 ? &g->path_spline_type : &g->contour_spline_type))
          return refuse(caller, op, v);
        return kRead;
      case 2275: return short_of(f, &g->capped);
      case 2276: return float_of(f, &g->twist);
      case 2277: return float_of(f, &g->offset[0]);
      case 2278: return float_of(f, &g->offset[1]);
      case 2279: return float_of(f, &g->path_tension);
      case 2280: return float_of(f, &g->contour_tension);
      case 2157: return short_of(f, &g->path_subdivision);
      case 2158: return short_of(f, &g->contour_subdivision);
      case 2281: {
        LX_RGBA c{};
        if (LX_FileRead_Color(f, 1, &c)) return kFailed;
        // Colours have a packet type of their own and cannot go through element, so the limit is
        // repeated here.
        if (g->colour_count == INT16_MAX) return refuse(caller, op, g->colour_count);
        alloc_gencyl_data(c.r, c.g, c.b, 0, 0, LX_DATA_COLOR, 0, 0, 0, 0);
        return kRead;
      }
      case 2282: return element(LX_DATA_PATH, g->path_count);
      case 2283: return element(LX_DATA_CONTOUR, g->contour_count);
      case 2284: return element(LX_DATA_ROTATE, g->rotation_count);
      case 2285: return element(LX_DATA_SCALE, g->scale_count);
      case LX_BDF_BBOX_OPCODE: return LX_FileRead_BBox(f, &prim->bbox) ? kFailed : kRead;
      default: return kUnknown;
    }
  });
  // No minimum number of path or contour elements is asked for, so a block without them is
  // accepted.
  return finish(status, true, caller);
}

// --- surface of revolution ------------------------------------------------------------

int LX_Write_BDF_Revolve(LX_BDF_Writer* f, LX_Prim_Node* prim) {
  static const char* const caller = "LX_Write_BDF_Revolve()";
  const auto* r = static_cast<const LX_Revolve_Struct*>(prim->data);
  if (!r) return 1;
  // Found before the block begins, for the same reason as in the generalized cylinder writer.
  const int type = spline_file_code(r->spline_type, caller);
  if (type < 0) return 1;
  if (LX_FileWrite_BlockBegin(f, LX_BDF_REVOLVE_BLOCK) || short_packet(f, 2306, static_cast<std::int16_t>(type)) ||
      short_packet(f, 2307, r->centered) || float_packet(f, 2308, r->tension) || float_packet(f, 2309, r->angle) ||
      short_packet(f, 2155, r->rotation_subdivision) || short_packet(f, 2156, r->spline_subdivision))
    return 1;
  // The list is taken to hold profile vertices only; the element kind is not looked at.
  for (const Data_Type* d = r->list.head; d; d = d->next)
    if (LX_FileWritePacket_Vertex(f, 1, 2310, d->values)) return 1;
  return LX_FileWritePacket_BBox(f, prim->bbox) || LX_FileWrite_BlockEnd(f, LX_BDF_REVOLVE_BLOCK) ? 1 : 0;
}

// Builds the profile vertex by vertex on the primitive that alloc_revolve_params makes current,
// and stores the vertex total at the end.
int LX_Read_BDF_Revolve(LX_BDF_Reader* f, const char* path) {
  static const char* const caller = "LX_Read_BDF_Revolve()";
  alloc_revolve_params(0, 0, 0.0f, 0, 0.0f, 0, 0, 0);
  LX_Prim_Node* prim = curr_scene->curr_prim;
  if (!prim || prim->kind != LX_PRIM_REVOLVE) return 1;
  auto* r = static_cast<LX_Revolve_Struct*>(prim->data);
  // Stands when the file has no packet 2306.
  r->spline_type = LX_BASIS_BETA2;
  // Kept outside the record while reading and stored only once the block has succeeded.
  std::int16_t count = 0;
  const int status = LX_BDF_Read_Block(f, path, LX_BDF_REVOLVE_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) return kUnknown;
    std::int16_t v = 0;
    float p[3];
    switch (op) {
      case 2306:
        if (short_of(f, &v) == kFailed) return kFailed;
        return spline_from_file(v, &r->spline_type) ? kRead : refuse(caller, op, v);
      case 2307: return short_of(f, &r->centered);
      case 2308: return float_of(f, &r->tension);
      case 2309: return float_of(f, &r->angle);
      case 2155: return short_of(f, &r->rotation_subdivision);
      case 2156: return short_of(f, &r->spline_subdivision);
      case 2310:
        if (vertex_of(f, p) == kFailed) return kFailed;
        // The record's count has 16 bits, so a vertex after the 32767th is refused before the
        // increment could overflow.
        if (count == INT16_MAX) return refuse(caller, op, count);
        // The last argument is 1 here and 0 in the polygon reader, which uses the same function
        // for its own vertices.
        alloc_vertex(p[0], p[1], p[2], 1);
        ++count;
        return kRead;
      case LX_BDF_BBOX_OPCODE: return LX_FileRead_BBox(f, &prim->bbox) ? kFailed : kRead;
      default: return kUnknown;
    }
  });
  // Has to follow the block, when the total is known; a failed read is about to be removed and
  // needs no count.
  if (status == 0) r->count = count;
  return finish(status, true, caller);
}

// --- dispatch -------------------------------------------------------------------------

int LX_Write_BDF_Primitive_Block(LX_BDF_Writer* f, LX_Prim_Node* prim) {
  // Kinds that share a block also share a writer, which gets the kind as an argument to choose its
  // file code.
  switch (prim->kind) {
    case LX_PRIM_SPHERE:
    case LX_PRIM_DISC:
    case LX_PRIM_CONE:
    case LX_PRIM_CYLINDER: return LX_Write_BDF_SDC(f, prim, prim->kind);
    case LX_PRIM_BOX:
    case LX_PRIM_PRISM: return LX_Write_BDF_Box(f, prim, prim->kind);
    case LX_PRIM_RECTANGLE: return LX_Write_BDF_Rectangle(f, prim);
    case LX_PRIM_POLYGON: return LX_Write_BDF_Polygon(f, prim);
    case LX_PRIM_SUPERQUADRIC: return LX_Write_BDF_Superquadric(f, prim);
    case LX_PRIM_PATCH: return LX_Write_BDF_Patch(f, prim);
    case LX_PRIM_GENCYL: return LX_Write_BDF_GenCyl(f, prim);
    case LX_PRIM_REVOLVE: return LX_Write_BDF_Revolve(f, prim);
    case LX_PRIM_INDEXEDPOLYGONS:
      // The mesh writer takes the record and the box separately instead of the node.
      return LX_Write_BDF_IndexedPolygons(f, 0, nullptr, static_cast<const LX_IndexedPolygons_Struct*>(prim->data),
                                          prim->bbox);
    default:
      // No block belongs to such a kind, so the report carries opcode 0 and the kind as its value.
      // Nothing has been written at this point.
      Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PRIMVALUE", "LX_Write_BDF_Primitive_Block()", 0,
                      static_cast<long long>(prim->kind));
      return 1;
  }
}

// The readers share one signature, so the caller gets a plain function pointer. Null means that
// the opcode starts no primitive block and must be tested before the call. A new block type needs
// its entry here as well as a case in the writer's switch.
LX_BDF_Primitive_Reader LX_BDF_Primitive_Reader_Of(std::uint16_t opcode) {
  switch (opcode) {
    case LX_BDF_SDC_BLOCK: return LX_Read_BDF_SDC;
    case LX_BDF_BOX_BLOCK: return LX_Read_BDF_Box;
    case LX_BDF_RECTANGLE_BLOCK: return LX_Read_BDF_Rectangle;
    case LX_BDF_POLYGON_BLOCK: return LX_Read_BDF_Polygon;
    case LX_BDF_SUPERQUADRIC_BLOCK: return LX_Read_BDF_Superquadric;
    case LX_BDF_PATCH_BLOCK: return LX_Read_BDF_Patch;
    case LX_BDF_GENCYL_BLOCK: return LX_Read_BDF_GenCyl;
    case LX_BDF_REVOLVE_BLOCK: return LX_Read_BDF_Revolve;
    case LX_BDF_MESH_BLOCK: return LX_Read_BDF_IndexedPolygons_Primitive;
    case LX_BDF_NURB_PATCH_BLOCK: return LX_Read_BDF_NURB_Patch;
    default: return nullptr;
  }
}
