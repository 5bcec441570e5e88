// The NURB patch block (1054) of the binary scene file with its trim-curve
// blocks (1106), and the patch's entry in the scene listing. The reader
// checks what the file says against the construction's own limits: counts
// and orders at the end of the header, knots that never decrease, values
// that are finite, arrays that really came.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Answers of the packet handlers below to LX_BDF_Read_Block. The LX_FileRead calls answer nonzero
// on failure, so each result is turned into one of these before it is returned.
constexpr int kRead = LX_BDF_PACKET_READ;
constexpr int kFailed = LX_BDF_PACKET_FAILED;
constexpr int kUnknown = LX_BDF_PACKET_UNKNOWN;
// Written with length 0 between the scalars and the arrays. Both readers create their object when
// it arrives, so a count or order written after it would come too late to size anything.
constexpr std::uint16_t kHeaderEnd = 5;
// Follows the curves of one loop. Without it the reader would put the next loop's curves into the
// loop before.
constexpr std::uint16_t kLoopSeparator = 22;

// Writes one value, in spite of the plural name. The result is nonzero on failure, which lets the
// writers chain calls with || and stop at the first that fails.
int shorts(LX_BDF_Writer* f, std::uint16_t op, std::int16_t v) { return LX_FileWritePacket_Short(f, 1, op, &v); }
int dbl(LX_BDF_Writer* f, std::uint16_t op, double v) { return LX_FileWritePacket_Double(f, 1, op, &v); }

// REMOVE is 0, CROP is 1 and whatever else is 2. The patch reader holds the inverse mapping under
// opcode 2431, so the two must change together.
std::int16_t operation_code(LdToken t) { return t == Lt_REMOVE ? 0 : t == Lt_CROP ? 1 : 2; }

// Reports and hands back kFailed, so a handler can refuse a packet in one return statement.
// Callers outside a handler ignore the result and return 1 themselves.
int refuse(const char* caller, std::uint16_t op, long long value) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_BDF_PRIMVALUE", caller, static_cast<int>(op), value);
  return kFailed;
}

// count doubles from a packet of doubles (or floats when wide is false),
// only when the packet holds them all.
int read_values(LX_BDF_Reader* f, const char* caller, std::uint16_t op, std::int64_t count, bool wide,
                std::vector<double>& out) {
  // The size is compared with the packet before anything is allocated, so a large count in a short
  // packet costs no memory. For example, 16 rational points are 64 values: 512 bytes as doubles,
  // 256 as floats. A zero or negative count is refused by the first test, before the unsigned byte
  // count matters.
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * (wide ? 8 : 4);
  if (count < 1 || bytes > f->Packet_Remaining()) return refuse(caller, op, count);
  out.assign(static_cast<std::size_t>(count), 0.0);
  if (wide) return LX_FileRead_Double(f, static_cast<std::int32_t>(count), out.data()) ? kFailed : kRead;
  // Floats are half as wide as the doubles in out, so they need a buffer of their own and are
  // widened one by one.
  std::vector<float> narrow(static_cast<std::size_t>(count));
  if (LX_FileRead_Float(f, static_cast<std::int32_t>(count), narrow.data())) return kFailed;
  for (std::size_t i = 0; i < narrow.size(); ++i) out[i] = narrow[i];
  return kRead;
}

// Needed beside the order test: a NaN compares false with everything, so non_decreasing alone
// would let it through.
bool all_finite(const std::vector<double>& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

bool non_decreasing(const std::vector<double>& v) {
  for (std::size_t i = 1; i < v.size(); ++i)
    if (v[i] < v[i - 1]) return false;
  return true;
}

}  // namespace

// Writes one block per curve in the order the curve reader depends on: scalars, header end, then
// the two arrays whose lengths follow from those scalars. The first failing call ends the chain
// and gives 1.
int LX_Write_BDF_NURB_Curve(LX_BDF_Writer* f, const LX_NurbCurve_Struct* c) {
  // This counts doubles, not points. The reader expects four per rational point and three
  // otherwise, so five rational points make 20.
  const std::int32_t points = c->count * LX_Nurb_Point_Size(c->rational);
  return LX_FileWrite_BlockBegin(f, LX_BDF_NURB_CURVE_BLOCK) || shorts(f, 2207, c->count) ||
                 shorts(f, 2209, c->order) || shorts(f, 2211, c->rational) || dbl(f, 2419, c->umin) ||
                 dbl(f, 2420, c->umax) || LX_FileWrite_PacketHeader(f, kHeaderEnd, 0) ||
                 LX_FileWritePacket_Double(f, c->count + c->order, 2424, c->knots) ||
                 LX_FileWritePacket_Double(f, points, 2423, c->points) ||
                 LX_FileWrite_BlockEnd(f, LX_BDF_NURB_CURVE_BLOCK)
             ? 1
             : 0;
}

int LX_Write_BDF_NURB_Patch(LX_BDF_Writer* f, LX_Prim_Node* prim) {
  const auto* p = static_cast<const LX_NurbPatch_Struct*>(prim->data);
  // A primitive without a patch or without points counts as a failure, found before the block is
  // begun, so nothing of it reaches the file.
  if (!p || !p->points) return 1;
  const std::int32_t points = static_cast<std::int32_t>(p->nu) * p->nv * LX_Nurb_Point_Size(p->rational);
  // The order matters to the reader. Counts, orders and ranges stand before the header end because
  // the patch is allocated there, and the loop count 2426 stands before the flags 2455 because it
  // gives their number. The texture packet is left out when the patch has no corners. Trim type
  // and projection are written as 0 for UVSPACE and ORTHOGRAPHIC, and as 1 for any other token.
  if (LX_FileWrite_BlockBegin(f, LX_BDF_NURB_PATCH_BLOCK) || shorts(f, 2207, p->nu) || shorts(f, 2208, p->nv) ||
      shorts(f, 2209, p->uorder) || shorts(f, 2210, p->vorder) || shorts(f, 2147, p->usubdiv) ||
      shorts(f, 2148, p->vsubdiv) || shorts(f, 2211, p->rational) || shorts(f, 2212, p->reverse_normals) ||
      dbl(f, 2419, p->umin) || dbl(f, 2420, p->umax) || dbl(f, 2421, p->vmin) || dbl(f, 2422, p->vmax) ||
      LX_FileWrite_PacketHeader(f, kHeaderEnd, 0) || LX_FileWritePacket_Double(f, p->nu + p->uorder, 2424, p->uknots) ||
      LX_FileWritePacket_Double(f, p->nv + p->vorder, 2425, p->vknots) ||
      (p->texture && LX_FileWritePacket_Float(f, 8, 2219, p->texture)) ||
      LX_FileWritePacket_Double(f, points, 2423, p->points) || LX_FileWritePacket_BBox(f, prim->bbox) ||
      shorts(f, 2426, p->loop_count) || shorts(f, 2428, p->auto_boundary) || shorts(f, 2456, p->surface_clean) ||
      shorts(f, 2457, p->curves_clean) || shorts(f, 2458, p->curves_reoriented) ||
      LX_FileWritePacket_Vertex(f, 1, 2429, p->centre) || LX_FileWritePacket_Vertex(f, 1, 2430, p->direction) ||
      shorts(f, 2431, operation_code(p->trim_operation)) || shorts(f, 2432, p->trim_type == Lt_UVSPACE ? 0 : 1) ||
      shorts(f, 2433, p->projection == Lt_ORTHOGRAPHIC ? 0 : 1))
    return 1;
  // One flag per loop, ahead of the curves: the reader looks up a loop's flag at the moment its
  // first curve arrives.
  if (p->loop_count > 0 && p->boundary && LX_FileWritePacket_Short(f, p->loop_count, 2455, p->boundary)) return 1;
  for (int l = 0; l < p->loop_count && p->loops; ++l) {
    for (const LX_NurbCurve_Struct* c = p->loops[l]; c; c = c->next)
      if (LX_Write_BDF_NURB_Curve(f, c)) return 1;
    // The last loop gets a separator too. It does no harm there, since the reader opens a loop
    // when a curve comes and not at the separator.
    if (LX_FileWrite_PacketHeader(f, kLoopSeparator, LX_BDF_BLOCK_LENGTH)) return 1;
  }
  return LX_FileWrite_BlockEnd(f, LX_BDF_NURB_PATCH_BLOCK);
}

// Takes the scalars first, appends an empty curve to the patch's newest loop at the header end,
// and keeps points and knots in local buffers until the block is over. They then pass through the
// builder's own steps, which check them. From the header end on the curve belongs to the patch, so
// a failure here frees nothing; the patch reader drops the whole primitive.
int LX_Read_BDF_NURB_Curve(LX_BDF_Reader* f, const char* path, LX_NurbPatch_Struct* patch) {
  static const char* const caller = "LX_Read_BDF_NURB_Curve()";
  std::int16_t count = 0, order = 0, rational = 0;
  // Equal defaults cannot pass for a real range, since store_range wants the minimum below the
  // maximum.
  double umin = LX_NURB_NO_RANGE, umax = LX_NURB_NO_RANGE;
  // Divides the handler into two phases: scalars are accepted before the header end, arrays after
  // it. A second header end is therefore an unknown packet and cannot add another curve.
  bool header = false;
  std::vector<double> knots, points;
  const int status = LX_BDF_Read_Block(f, path, LX_BDF_NURB_CURVE_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    if (length == LX_BDF_BLOCK_LENGTH) return kUnknown;
    if (!header) {
      switch (op) {
        case 2207: return LX_FileRead_Short(f, 1, &count) ? kFailed : kRead;
        case 2209: return LX_FileRead_Short(f, 1, &order) ? kFailed : kRead;
        case 2211: return LX_FileRead_Short(f, 1, &rational) ? kFailed : kRead;
        case 2419: return LX_FileRead_Double(f, 1, &umin) ? kFailed : kRead;
        case 2420: return LX_FileRead_Double(f, 1, &umax) ? kFailed : kRead;
        case kHeaderEnd:
          // An order may equal the count but not exceed it: four points allow order 4, not 5. The
          // builder tests this again along with its 16-bit limits.
          if (count < 1 || order < 1 || order > count) return refuse(caller, op, count);
          header = true;
          return add_nurb_patch_trim_curve(patch, count, order, 1, umin, umax, rational) ? kFailed : kRead;
        default: return kUnknown;
      }
    }
    // Any nonzero rational value means four doubles per point, matching the builder, which stores
    // it as 1.
    if (op == 2423) return read_values(f, caller, op, static_cast<std::int64_t>(count) * (rational ? 4 : 3), true, points);
    if (op == 2424) return read_values(f, caller, op, count + order, true, knots);
    return kUnknown;
  });
  if (status) return 1;
  // A block can end without an error and still lack its header or an array. Feeding the builder
  // from an empty buffer would index past its end.
  if (!header || knots.empty() || points.empty()) {
    refuse(caller, header ? 2423 : kHeaderEnd, 0);
    return 1;
  }
  const int size = rational ? 4 : 3;
  for (int i = 0; i < count; ++i) {
    // Points lie one after another without gaps, so with four values each, point 2 starts at index
    // 8. The buffer holds count times size values, as read_values takes all or none.
    const double* q = &points[static_cast<std::size_t>(i) * size];
    if (add_nurb_patch_trimcurve_ctl_pnt(static_cast<std::int16_t>(size), q[0], q[1], q[2], rational ? q[3] : 1.0))
      return 1;
  }
  // Finiteness and order of the knots are not tested in this reader; the builder does it here, one
  // knot at a time.
  for (double k : knots)
    if (add_nurb_patch_trimcurve_knot(k)) return 1;
  // Compares the number of points and knots given with the number expected, then fits the range
  // into the knot domain.
  return check_nurb_curve_data();
}

// Runs in two phases told apart by p: until the header end it gathers scalars, afterwards it fills
// the allocated patch and hands curve blocks to the curve reader. The arrays are written directly,
// so the builder's counters for points and knots stay at 0 and check_nurb_patch_data would refuse
// this patch. The have_ flags take over that duty. Returns 0 on success, and 1 after removing a
// primitive it had begun.
int LX_Read_BDF_NURB_Patch(LX_BDF_Reader* f, const char* path) {
  static const char* const caller = "LX_Read_BDF_NURB_Patch()";
  std::int16_t nu = 0, nv = 0, uorder = 0, vorder = 0, usub = 0, vsub = 0, rational = 0, reverse = 0;
  // Slots are umin, umax, vmin, vmax, in opcode order: 2421 minus 2419 gives slot 2, vmin.
  double range[4] = {0, 0, 0, 0};
  float frange[4] = {0, 0, 0, 0};
  LX_NurbPatch_Struct* p = nullptr;
  // True at the start so that the first curve opens a loop although no separator precedes it.
  bool new_loop = true, old_boundary = false;
  int loop_index = 0;
  // The number of flags in packet 2455, not the number of loops; those are counted as their curves
  // come.
  std::int16_t flag_count = 0;
  std::vector<std::int16_t> flags;
  // The patch's arrays exist from its allocation on, so their pointers cannot tell whether the
  // file filled them.
  bool have_uknots = false, have_vknots = false, have_points = false;

  // Knots or points read straight into the patch's arrays, checked first.
  auto fill = [&](std::uint16_t op, std::int64_t count, bool wide, double* into, bool knots) {
    // The values go through a temporary vector, so a refused packet leaves the patch's array as it
    // was. The count must be the exact size of the target, which is why callers work it out from
    // the patch's own fields.
    std::vector<double> values;
    if (read_values(f, caller, op, count, wide, values) == kFailed) return kFailed;
    if (!all_finite(values) || (knots && !non_decreasing(values))) return refuse(caller, op, count);
    std::copy(values.begin(), values.end(), into);
    return kRead;
  };

  const int status = LX_BDF_Read_Block(f, path, LX_BDF_NURB_PATCH_BLOCK, [&](std::uint16_t op, std::int32_t length) {
    if (!p) {
      // A curve block ahead of the header end has no patch to join.
      if (length == LX_BDF_BLOCK_LENGTH) return kUnknown;
      switch (op) {
        case 2207: return LX_FileRead_Short(f, 1, &nu) ? kFailed : kRead;
        case 2208: return LX_FileRead_Short(f, 1, &nv) ? kFailed : kRead;
        case 2209: return LX_FileRead_Short(f, 1, &uorder) ? kFailed : kRead;
        case 2210: return LX_FileRead_Short(f, 1, &vorder) ? kFailed : kRead;
        case 2147: return LX_FileRead_Short(f, 1, &usub) ? kFailed : kRead;
        case 2148: return LX_FileRead_Short(f, 1, &vsub) ? kFailed : kRead;
        case 2211: return LX_FileRead_Short(f, 1, &rational) ? kFailed : kRead;
        case 2212: return LX_FileRead_Short(f, 1, &reverse) ? kFailed : kRead;
        case 2419: case 2420: case 2421: case 2422:
          return LX_FileRead_Double(f, 1, &range[op - 2419]) ? kFailed : kRead;
        // The same four bounds as floats, widened into the shared slots; if a file holds both
        // forms, the later packet wins.
        case 2213: case 2214: case 2215: case 2216:
          if (LX_FileRead_Float(f, 1, &frange[op - 2213])) return kFailed;
          range[op - 2213] = frange[op - 2213];
          return kRead;
        case kHeaderEnd:
          // Both ranges are passed as given. A file without range packets leaves 0 and 0, which is
          // no range to store_range, so the bounds stay unset.
          p = alloc_nurb_patch(1, nu, uorder, nv, vorder, usub, vsub, 1, range[0], range[1], 1, range[2], range[3],
                               rational, reverse);
          return p ? kRead : kFailed;
        default: return kUnknown;
      }
    }
    switch (op) {
      // Points copied by fill do not pass through update_bb as builder points do, so the box has
      // to come from the file.
      case LX_BDF_BBOX_OPCODE: {
        LX_Prim_Node* prim = curr_scene->curr_prim;
        if (!prim) return kFailed;
        return LX_FileRead_BBox(f, &prim->bbox) ? kFailed : kRead;
      }
      // Two opcodes share each array case: the first holds doubles, the second floats. Four points
      // of order 4 need eight knots.
      case 2424: case 2217:
        have_uknots = true;
        return fill(op, p->nu + p->uorder, op == 2424, p->uknots, true);
      case 2425: case 2218:
        have_vknots = true;
        return fill(op, p->nv + p->vorder, op == 2425, p->vknots, true);
      case 2423: case 2220:
        have_points = true;
        return fill(op, static_cast<std::int64_t>(p->nu) * p->nv * LX_Nurb_Point_Size(p->rational), op == 2423,
                    p->points, false);
      case 2219: {
        float corners[8];
        if (length != 32 || LX_FileRead_Float(f, 8, corners)) return refuse(caller, op, length);
        // The result is ignored on purpose of flow: corners outside 0 to 1 are reported by the
        // callee and not stored, and reading goes on.
        alloc_nurb_patch_textures(8, corners);
        return kRead;
      }
      case 2426: return LX_FileRead_Short(f, 1, &flag_count) ? kFailed : kRead;
      case 2455:
        // Also refuses flags that come before their count, since flag_count is then still 0. Each
        // flag takes two bytes, so three need six.
        if (flag_count < 1 || static_cast<std::uint64_t>(flag_count) * 2 > f->Packet_Remaining())
          return refuse(caller, op, flag_count);
        flags.assign(static_cast<std::size_t>(flag_count), 0);
        return LX_FileRead_Short(f, flag_count, flags.data()) ? kFailed : kRead;
      case 2427: {
        std::int16_t v = 0;
        if (LX_FileRead_Short(f, 1, &v)) return kFailed;
        // Applies to the next loop that is opened and is then used up.
        old_boundary = v != 0;
        return kRead;
      }
      case 2428: return LX_FileRead_Short(f, 1, &p->auto_boundary) ? kFailed : kRead;
      case 2456: return LX_FileRead_Short(f, 1, &p->surface_clean) ? kFailed : kRead;
      case 2457: return LX_FileRead_Short(f, 1, &p->curves_clean) ? kFailed : kRead;
      case 2458: return LX_FileRead_Short(f, 1, &p->curves_reoriented) ? kFailed : kRead;
      case 2429: return LX_FileRead_Vertex(f, 1, p->centre) ? kFailed : kRead;
      case 2430: return LX_FileRead_Vertex(f, 1, p->direction) ? kFailed : kRead;
      // A code outside the known values is skipped without an error, and the patch keeps what it
      // had, at first the defaults from alloc_nurb_patch.
      case 2431: case 2432: case 2433: {
        std::int16_t v = 0;
        if (LX_FileRead_Short(f, 1, &v)) return kFailed;
        if (op == 2431 && v >= 0 && v <= 2) p->trim_operation = v == 0 ? Lt_REMOVE : v == 1 ? Lt_CROP : Lt_EXPAND;
        if (op == 2432 && (v == 0 || v == 1)) p->trim_type = v == 0 ? Lt_UVSPACE : Lt_PROJECTION;
        if (op == 2433 && (v == 0 || v == 1)) p->projection = v == 0 ? Lt_ORTHOGRAPHIC : Lt_PERSPECTIVE;
        return kRead;
      }
      case kLoopSeparator:
        new_loop = true;
        return kRead;
      case LX_BDF_NURB_CURVE_BLOCK: {
        if (length != LX_BDF_BLOCK_LENGTH) return kUnknown;
        if (new_loop) {
          new_loop = false;
          // Loops past the flags the file gave are inner loops.
          bool boundary = false;
          // A flag from packet 2427 goes before the list, but the loop still takes up its index.
          // With flags 1 0 and no such packet, three loops become boundary, inner, inner.
          if (old_boundary) {
            boundary = true;
            old_boundary = false;
          } else if (loop_index < static_cast<int>(flags.size())) {
            boundary = flags[static_cast<std::size_t>(loop_index)] != 0;
          }
          start_new_nurb_patch_trim_loop(p, boundary ? 1 : 0);
          ++loop_index;
        }
        // The curve's block is read to its end inside this handler, and one bad curve fails the
        // whole patch.
        return LX_Read_BDF_NURB_Curve(f, path, p) ? kFailed : kRead;
      }
      default: return kUnknown;
    }
  });
  // Reached only if nothing failed earlier, so a missing array is not reported on top of another
  // error. The first one missing is named.
  if (status == 0 && p && (!have_uknots || !have_vknots || !have_points)) {
    refuse(caller, !have_uknots ? 2424 : !have_vknots ? 2425 : 2423, 0);
    delete_curr_primitive(caller);
    return 1;
  }
  if (status) {
    // Without p this block has made no primitive, and the current one would not be its own to
    // delete.
    if (p) delete_curr_primitive(caller);
    return 1;
  }
  if (!p) return 1;
  // Runs last because the arrays and curves must be in place; a file that marks its surface clean
  // skips it.
  if (!p->surface_clean) NLib_Cleanup_Lumora_NURB_Patch(p);
  return 0;
}

// --- listing ---------------------------------------------------------------------

void list_nurb_curve(const LX_NurbCurve_Struct* c) {
  more_printf("\t\t\t\t\tNURB curve\n");
  more_printf("\t\t\t\t\tNumber of control points = %d\n", c->count);
  more_printf("\t\t\t\t\tCurve order = %d\n", c->order);
  more_printf("\t\t\t\t\tUrange: umin = %g, umax = %g\n", c->umin, c->umax);
  if (c->rational) more_printf("\t\t\t\t\tCurve is rational\n");
  more_printf("\t\t\t\t\tKnots: ");
  // A curve has count + order knots, so the loop runs past the number of points.
  for (int i = 0; i < c->count + c->order; ++i) more_printf("%g ", c->knots[i]);
  more_printf("\n\t\t\t\t\tControl points:\n");
  const int size = LX_Nurb_Point_Size(c->rational);
  for (int i = 0; i < c->count; ++i) {
    more_printf("\t\t\t\t\t\t");
    for (int k = 0; k < size; ++k) more_printf("%.5f ", c->points[i * size + k]);
    more_printf("\n");
  }
}

// Prints nothing for a primitive without patch data. The general trimming parameters appear only
// for a patch that has loops.
void list_nurb_patch(LX_Prim_Node* prim) {
  const auto* p = static_cast<const LX_NurbPatch_Struct*>(prim->data);
  if (!p) return;
  more_printf("\t\tNURB patch\n");
  more_printf("\t\t\tNumber of control points: u = %d, v = %d\n", p->nu, p->nv);
  more_printf("\t\t\tPatch order: u = %d, v = %d\n", p->uorder, p->vorder);
  // Zero or less stands for no setting of the patch's own.
  if (p->usubdiv > 0) more_printf("\t\t\tSubdivisions in U = %d\n", p->usubdiv);
  else more_printf("\t\t\tSubdiv. in U set by global subdiv parameter\n");
  if (p->vsubdiv > 0) more_printf("\t\t\tSubdivisions in V = %d\n", p->vsubdiv);
  else more_printf("\t\t\tSubdiv. in V set by global subdiv parameter\n");
  more_printf("\t\t\tUrange: umin = %g, umax = %g\n", p->umin, p->umax);
  more_printf("\t\t\tVrange: vmin = %g, vmax = %g\n", p->vmin, p->vmax);
  if (p->rational) more_printf("\t\t\tPatch is rational\n");
  if (p->reverse_normals) more_printf("\t\t\tNormals will be reversed\n");
  more_printf("\t\t\tU knots: ");
  for (int i = 0; i < p->nu + p->uorder; ++i) more_printf("%g ", p->uknots[i]);
  more_printf("\n\t\t\tV knots: ");
  for (int i = 0; i < p->nv + p->vorder; ++i) more_printf("%g ", p->vknots[i]);
  more_printf("\n");
  if (p->texture) {
    more_printf("\t\t\tTexture coordinates:\n");
    // Four corners as u, v pairs: corner 2 is at indices 4 and 5.
    for (int c = 0; c < 4; ++c)
      more_printf("\t\t\t\tu = %g, v = %g\n", static_cast<double>(p->texture[2 * c]),
                  static_cast<double>(p->texture[2 * c + 1]));
  }
  print_bb_info(prim->bbox);
  more_printf("\t\t\tControl points:\n");
  const int size = LX_Nurb_Point_Size(p->rational);
  // The net is printed as one flat run in storage order, without a break between rows.
  const std::int64_t n = static_cast<std::int64_t>(p->nu) * p->nv;
  for (std::int64_t i = 0; i < n; ++i) {
    more_printf("\t\t\t\t");
    for (int k = 0; k < size; ++k) more_printf("%.5f ", p->points[i * size + k]);
    more_printf("\n");
  }
  if (p->loop_count > 0 && p->loops) {
    for (int l = 0; l < p->loop_count; ++l) {
      more_printf("\t\t\t\tTrim loop # %d:\n", l + 1);
      if (p->boundary && p->boundary[l]) more_printf("\t\t\t\t\tTrim loop is a boundary loop\n");
      // Curve numbers start again at 1 in each loop.
      int k = 0;
      for (const LX_NurbCurve_Struct* c = p->loops[l]; c; c = c->next) {
        more_printf("\t\t\t\t\tTrim curve # %d:\n", ++k);
        list_nurb_curve(c);
      }
    }
    more_printf("\n\t\t\tGeneral trimming parameters:\n");
    more_printf("\t\t\t\tAuto-trim boundary is ");
    print_on_off(p->auto_boundary);
    more_printf("\n\t\t\t\tSurface is clean is ");
    print_on_off(p->surface_clean);
    more_printf("\n\t\t\t\tCurves are clean is ");
    print_on_off(p->curves_clean);
    more_printf("\n\t\t\t\tCurves have been reoriented is ");
    print_on_off(p->curves_reoriented);
    more_printf("\n\t\t\t\tTrim operation = %s\n", LX_Token_Text(p->trim_operation));
    more_printf("\t\t\t\tTrim type = %s\n", LX_Token_Text(p->trim_type));
    more_printf("\t\t\t\tTrim projection method = %s\n", LX_Token_Text(p->projection));
    more_printf("\t\t\t\tProjection center = (%g,%g,%g)\n", static_cast<double>(p->centre[0]),
                static_cast<double>(p->centre[1]), static_cast<double>(p->centre[2]));
    more_printf("\t\t\t\tProjection direction = (%g,%g,%g)\n", static_cast<double>(p->direction[0]),
                static_cast<double>(p->direction[1]), static_cast<double>(p->direction[2]));
  }
}
