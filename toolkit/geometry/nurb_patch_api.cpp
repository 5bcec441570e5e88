// Lx_Primitive(Lt_NURBPATCH, ...): reads the patch's counts, orders, knots,
// control points and weights (single or double precision), ranges, texture
// corners, subdivisions, the trim settings and the trim loops, then builds
// the patch through the construction steps. Arrays are read through their
// pointers with lengths from the counts, so they are taken only from
// compiled callers' lists, never from file or script data.
#include <cstdint>
#include <vector>

#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/geometry/primitive_kinds.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/scene/removal.h"

namespace {

// Turns the option list of a NURB patch call into a patch primitive in two passes. A Reader walks
// the list and collects values and array pointers in an Items. LX_NurbPatch_Primitive then checks
// that the seven required items were given, and build feeds them to the construction steps, which
// rely on their order: allocation, u knots, v knots, control points, data check, trim loops,
// clean-up. The arrays are kept as the caller's pointers, so they must stay valid until build
// returns. A refusal after the allocation removes the primitive again.
template <typename F, typename D>
struct Pair {
  const F* f = nullptr;
  const D* d = nullptr;
  bool given() const { return f || d; }
  // The float array wins when both precisions were given. One of them must be set, so call this
  // only after given() has returned true.
  double at(std::int64_t i) const { return f ? static_cast<double>(f[i]) : d[i]; }
};

// The defaults stand for items the caller left out. The has_ flags tell a given count or range
// from its default, and the array pointers do the same by being null.
struct Items {
  std::int32_t nu = 0, nv = 0, uorder = 0, vorder = 0;
  bool has_nu = false, has_nv = false, has_uorder = false, has_vorder = false;
  Pair<float, double> uknots, vknots, vertices, weights;
  bool has_urange = false, has_vrange = false;
  double urange[2] = {0, 1}, vrange[2] = {0, 1};
  const float* texture = nullptr;
  std::int32_t usubdiv = -1, vsubdiv = -1;
  std::int16_t reverse = 0;
  // trim settings
  LdToken operation = Lt_REMOVE, type = Lt_UVSPACE, projection = Lt_ORTHOGRAPHIC;
  LdVector centre{0, 0, 0}, direction{0, 1, 0};
  // trim loops
  std::int32_t loops = 0;
  // The trim arrays are flat across all loops: curves has one entry per loop, points and orders
  // one per curve, ranges two per curve, trim_vertices three per control point and trim_weights
  // one.
  const std::int32_t* curves = nullptr;
  const std::int32_t* points = nullptr;
  const std::int32_t* orders = nullptr;
  const double* knots = nullptr;
  const double* trim_vertices = nullptr;
  const double* trim_weights = nullptr;
  const double* ranges = nullptr;
  const std::int16_t* boundary = nullptr;
  std::int64_t curve_total = 0;
  // boundary_unknown starts at 1, so loop boundary marks count only after the caller has switched
  // it off.
  std::int16_t auto_boundary = 0, boundary_unknown = 1, surface_clean = 0, curves_clean = 0, reorient = 0;
};

// The separator is the word value 1, not a pointer, so each word must be tested here before it is
// used as a token.
bool is_sep(const void* w) { return reinterpret_cast<std::uintptr_t>(w) == 1; }

class Reader {
 public:
  Reader(const char* caller, LX_Arg_List& list) : c_(caller), list_(list) {}
  Items v;

  // 0 read to the end, 1 failed.
  int run() {
    for (;;) {
      LdToken item = nullptr;
      int step = LX_Next_Option(c_, list_, &item);
      if (step == LX_LIST_END) return 0;
      if (step == LX_LIST_FAILED) return 1;
      // Both trim lists read up to and including their own separator. They therefore skip
      // LX_After_Values, which would look for what follows a single item's value.
      if (item == Lt_TRIMINFO || item == Lt_TRIMCURVES) {
        step = item == Lt_TRIMINFO ? trim_info() : trim_curves();
        if (step == LX_LIST_END) return 0;
        if (step == LX_LIST_FAILED) return 1;
        continue;
      }
      const int r = values(item);
      if (r < 0) {
        if (LX_ShowError_And_SkiptoNext(c_, item, list_)) return 1;
        continue;
      }
      if (r > 0) return 1;
      step = LX_After_Values(c_, list_, item);
      if (step == LX_LIST_END) return 0;
      if (step == LX_LIST_FAILED) return 1;
    }
  }

 private:
  // An array pointer; a null word stands for "none".
  template <typename T>
  int array(const T** out, LdToken t) {
    const void* w = list_.next();
    // A null also withdraws an array given earlier under the same item, while a failed parse
    // leaves the earlier pointer in place.
    if (!w) {
      *out = nullptr;
      return 0;
    }
    const void* p = nullptr;
    if (LX_Parse_Raw_Address(c_, list_, w, &p, t)) return 1;
    *out = static_cast<const T*>(p);
    return 0;
  }

  // Single precision ranges are widened to double here, so build sees one form. A null pointer
  // clears the given flag and leaves the old numbers, which then no longer count as a given range.
  int range(LdToken t, bool& given, double out[2], bool dbl) {
    if (dbl) {
      const double* r = nullptr;
      if (array(&r, t)) return 1;
      if (r) out[0] = r[0], out[1] = r[1];
      given = r != nullptr;
    } else {
      const float* r = nullptr;
      if (array(&r, t)) return 1;
      if (r) out[0] = r[0], out[1] = r[1];
      given = r != nullptr;
    }
    return 0;
  }

  // The flag is set only after a successful parse, and the check for required items relies on it
  // rather than on the number.
  int count(LdToken t, std::int32_t& out, bool& has) {
    if (LX_Parse_Pos_NZ_Long(c_, list_.next(), &out, t)) return 1;
    has = true;
    return 0;
  }

  // 0 read, 1 failed, -1 not an item of this call.
  int values(LdToken t) {
    if (t == Lt_NUMUCTRLPNTS) return count(t, v.nu, v.has_nu);
    if (t == Lt_NUMVCTRLPNTS) return count(t, v.nv, v.has_nv);
    if (t == Lt_UORDER) return count(t, v.uorder, v.has_uorder);
    if (t == Lt_VORDER) return count(t, v.vorder, v.has_vorder);
    if (t == Lt_UKNOTS) return array(&v.uknots.f, t);
    if (t == Lt_DBLUKNOTS) return array(&v.uknots.d, t);
    if (t == Lt_VKNOTS) return array(&v.vknots.f, t);
    if (t == Lt_DBLVKNOTS) return array(&v.vknots.d, t);
    if (t == Lt_VERTICES) return array(&v.vertices.f, t);
    if (t == Lt_DBLVERTICES) return array(&v.vertices.d, t);
    if (t == Lt_WEIGHTS) return array(&v.weights.f, t);
    if (t == Lt_DBLWEIGHTS) return array(&v.weights.d, t);
    if (t == Lt_URANGE || t == Lt_DBLURANGE) return range(t, v.has_urange, v.urange, t == Lt_DBLURANGE);
    if (t == Lt_VRANGE || t == Lt_DBLVRANGE) return range(t, v.has_vrange, v.vrange, t == Lt_DBLVRANGE);
    if (t == Lt_TEXTURE) return array(&v.texture, t);
    if (t == Lt_USUBDIV) return LX_Parse_Long(c_, list_.next(), &v.usubdiv, t);
    if (t == Lt_VSUBDIV) return LX_Parse_Long(c_, list_.next(), &v.vsubdiv, t);
    if (t == Lt_REVERSENORMALS) return LX_Parse_Enabled_OnOff(c_, &v.reverse, t, list_);
    return -1;
  }

  // Keyword and value pairs up to a separator (LX_LIST_MORE) or the end.
  int trim_info() {
    for (;;) {
      const void* w = list_.next();
      if (!w) return LX_LIST_END;
      if (is_sep(w)) return LX_LIST_MORE;
      LdToken entry = nullptr;
      if (LX_Parse_Token_List(c_, w, Lt_TRIMINFO, &entry,
                              {Lt_TRIMOPERATION, Lt_TRIMTYPE, Lt_PROJECTION, Lt_CENTERVERTEX, Lt_DIRECTION}))
        return LX_LIST_FAILED;
      // Lt_PROJECTION has two roles: after Lt_TRIMTYPE it is a value, while as a keyword it
      // introduces the orthographic or perspective choice.
      int r;
      if (entry == Lt_TRIMOPERATION)
        r = LX_Parse_Token_List(c_, list_.next(), entry, &v.operation, {Lt_REMOVE, Lt_CROP, Lt_EXPAND});
      else if (entry == Lt_TRIMTYPE)
        r = LX_Parse_Token_List(c_, list_.next(), entry, &v.type, {Lt_UVSPACE, Lt_PROJECTION});
      else if (entry == Lt_PROJECTION)
        r = LX_Parse_Token_List(c_, list_.next(), entry, &v.projection, {Lt_ORTHOGRAPHIC, Lt_PERSPECTIVE});
      else
        r = LX_Parse_Vector(c_, list_.next(), entry == Lt_CENTERVERTEX ? &v.centre : &v.direction, entry);
      if (r) return LX_LIST_FAILED;
    }
  }

  // The order of items matters in a compiled list: Lt_NUMLOOPS gives the length of Lt_NUMCURVES,
  // whose sum gives the length of Lt_NUMCTRLPNTS and Lt_ORDER.
  int trim_curves() {
    for (;;) {
      const void* w = list_.next();
      if (!w) return LX_LIST_END;
      if (is_sep(w)) return LX_LIST_MORE;
      LdToken entry = static_cast<LdToken>(w);
      int r = trim_curve_item(entry);
      if (r < 0) {
        // An item the trim list does not know: skip to the next separator.
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN2", c_, LX_Token_Text(entry));
        // The unknown item's values cannot be told from keywords, so the rest of this trim list is
        // dropped. Items read before it are kept.
        for (;;) {
          const void* s = list_.next();
          if (!s) return LX_LIST_END;
          if (is_sep(s)) return LX_LIST_MORE;
        }
      }
      if (r > 0) return LX_LIST_FAILED;
    }
  }

  int trim_curve_item(LdToken t) {
    if (t == Lt_AUTOBOUNDARY) return LX_Parse_Enabled_OnOff(c_, &v.auto_boundary, t, list_);
    if (t == Lt_BOUNDARYCURVESUNKNOWN) return LX_Parse_Enabled_OnOff(c_, &v.boundary_unknown, t, list_);
    if (t == Lt_SURFACEISCLEAN) return LX_Parse_Enabled_OnOff(c_, &v.surface_clean, t, list_);
    if (t == Lt_CURVESARECLEAN) return LX_Parse_Enabled_OnOff(c_, &v.curves_clean, t, list_);
    if (t == Lt_REORIENTCURVES) return LX_Parse_Enabled_OnOff(c_, &v.reorient, t, list_);
    if (t == Lt_NUMLOOPS) {
      if (LX_Parse_Pos_NZ_Long(c_, list_.next(), &v.loops, t)) return 1;
      // The loop count is later passed as a 16-bit array length, and a larger one would change
      // value in that cast.
      if (v.loops > 32767) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_COUNTS", c_, static_cast<int>(v.loops), 0);
        return 1;
      }
      return 0;
    }
    if (t == Lt_TRIMLOOPISBOUNDARY) return array(&v.boundary, t);
    if (t == Lt_NUMCURVES) {
      if (!list_.compiled()) return array(&v.curves, t);
      if (LX_Parse_PtrToLdIntArray(c_, static_cast<std::int16_t>(v.loops), 1, list_.next(), &v.curves, t)) return 1;
      // Summed afresh so that a repeated item does not add to the earlier total. Loops of 2, 1 and
      // 3 curves give 6, the length expected of the per-curve arrays.
      v.curve_total = 0;
      for (std::int32_t l = 0; v.curves && l < v.loops; ++l) v.curve_total += v.curves[l];
      return 0;
    }
    // Capped because the array parser takes a 16-bit length: 40000 curves would otherwise turn
    // into -25536.
    const auto total16 = static_cast<std::int16_t>(v.curve_total > 32767 ? 32767 : v.curve_total);
    if (t == Lt_NUMCTRLPNTS) {
      if (!list_.compiled()) return array(&v.points, t);
      return LX_Parse_PtrToLdIntArray(c_, total16, 1, list_.next(), &v.points, t);
    }
    // Passes 0 where the two count arrays pass 1. Orders may be negative, which build_loops takes
    // as the mark of a polyline.
    if (t == Lt_ORDER) {
      if (!list_.compiled()) return array(&v.orders, t);
      return LX_Parse_PtrToLdIntArray(c_, total16, 0, list_.next(), &v.orders, t);
    }
    if (t == Lt_DBLKNOTS) return array(&v.knots, t);
    if (t == Lt_DBLVERTICES) return array(&v.trim_vertices, t);
    if (t == Lt_DBLWEIGHTS) return array(&v.trim_weights, t);
    if (t == Lt_DBLRANGE) return array(&v.ranges, t);
    return -1;
  }

  const char* c_;
  LX_Arg_List& list_;
};

// Steps 6 to 10 for every loop; 0, or 1 when a curve was refused.
int build_loops(LX_NurbPatch_Struct* patch, const Items& v) {
  if (v.curve_total > 32767L * 32767L) return 1;
  // Running positions in the flat arrays, never reset between loops. After a first curve of 4
  // points and order 4, point is 4 and knot is 8, so the next curve's vertices start at
  // trim_vertices[12].
  std::int64_t curve = 0, point = 0, knot = 0;
  // Marks are used only when the array is there, the automatic boundary is off and the boundaries
  // are declared known. Otherwise each loop is started as a non-boundary loop.
  const bool marks = v.boundary && !v.auto_boundary && !v.boundary_unknown;
  for (std::int32_t l = 0; l < v.loops; ++l) {
    start_new_nurb_patch_trim_loop(patch, marks && v.boundary[l] != 0 ? 1 : 0);
    for (std::int32_t k = 0; k < v.curves[l]; ++k, ++curve) {
      const std::int32_t n = v.points[curve], o = v.orders[curve];
      const bool has_range = v.ranges != nullptr;
      const double lo = has_range ? v.ranges[2 * curve] : 0.0, hi = has_range ? v.ranges[2 * curve + 1] : 1.0;
      const std::int16_t weighted = v.trim_weights ? 1 : 0;
      // A negative order marks a polyline, handed over whole with its order made positive.
      if (o < 0) {
        if (NLIB_ConvertDegree1Bezier2NURBTrimCurve(patch, n, -o, has_range, lo, hi, weighted,
                                                    v.trim_weights ? v.trim_weights + point : nullptr,
                                                    v.trim_vertices + 3 * point))
          return 1;
        point += n;
        // o is negative, so this adds: 5 points of order -2 skip 7 knots. The polyline's knots are
        // not read, but their places in the array must exist or later curves would read the wrong
        // ones.
        knot += n - o;
        continue;
      }
      if (add_nurb_patch_trim_curve(patch, n, o, has_range, lo, hi, weighted)) return 1;
      for (std::int32_t i = 0; i < n; ++i, ++point) {
        const double* p = v.trim_vertices + 3 * point;
        const int r = weighted ? add_nurb_patch_trimcurve_ctl_pnt(4, p[0], p[1], p[2], v.trim_weights[point])
                               : add_nurb_patch_trimcurve_ctl_pnt(3, p[0], p[1], p[2], 1.0);
        if (r) return 1;
      }
      // A curve has as many knots as points plus order, and they follow its points because the
      // builder is still filling that same curve. The check then closes it before the next one
      // starts.
      for (std::int32_t i = 0; i < o + n; ++i)
        if (add_nurb_patch_trimcurve_knot(v.knots[knot++])) return 1;
      if (check_nurb_curve_data()) return 1;
    }
  }
  check_nurb_trim_curves();
  return 0;
}

// Limits instead of wrapping, so a subdivision of 40000 becomes 32767 and not a negative number.
std::int16_t clamp16(std::int32_t value) {
  return static_cast<std::int16_t>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

// Steps 2 to 9 over the items read; 0 made, 1 refused (the patch removed).
int build(const char* caller, const Items& v) {
  // Weights of either precision make the patch rational, and each control point must then be added
  // with four values instead of three.
  const std::int16_t rational = v.weights.given() ? 1 : 0;
  LX_NurbPatch_Struct* patch = alloc_nurb_patch(
      1, v.nu, v.uorder, v.nv, v.vorder, clamp16(v.usubdiv), clamp16(v.vsubdiv), v.has_urange ? 1 : 0, v.urange[0],
      v.urange[1], v.has_vrange ? 1 : 0, v.vrange[0], v.vrange[1], rational, v.reverse);
  // Nothing was made in this case, so there is no primitive to remove. Calling refuse here could
  // delete an earlier one.
  if (!patch) return 1;
  // A refusal after the allocation removes the half-made primitive.
  auto refuse = [&] {
    delete_curr_primitive(caller);
    return 1;
  };
  for (std::int32_t i = 0; i < v.nu + v.uorder; ++i)
    if (add_nurb_patch_knot(LX_NURB_UKNOT, v.uknots.at(i))) return refuse();
  for (std::int32_t i = 0; i < v.nv + v.vorder; ++i)
    if (add_nurb_patch_knot(LX_NURB_VKNOT, v.vknots.at(i))) return refuse();
  // The product is formed in 64 bits, since two 32-bit counts can overflow when multiplied.
  const std::int64_t points = static_cast<std::int64_t>(v.nu) * v.nv;
  for (std::int64_t i = 0; i < points; ++i) {
    const double x = v.vertices.at(3 * i), y = v.vertices.at(3 * i + 1), z = v.vertices.at(3 * i + 2);
    const int r = rational ? add_nurb_patch_ctl_pnt(4, x, y, z, v.weights.at(i)) : add_nurb_patch_ctl_pnt(3, x, y, z, 1.0);
    if (r) return refuse();
  }
  if (v.texture) {
    float corners[8];
    // The caller gives three floats per corner and the patch keeps the first two: corner 2 comes
    // from texture[6] and texture[7] and lands in corners[4] and corners[5].
    for (int c = 0; c < 4; ++c) {
      corners[2 * c] = v.texture[3 * c];
      corners[2 * c + 1] = v.texture[3 * c + 1];
    }
    alloc_nurb_patch_textures(8, corners);
  }
  if (check_nurb_patch_data()) return refuse();
  patch->trim_operation = v.operation;
  patch->trim_type = v.type;
  patch->projection = v.projection;
  patch->centre[0] = v.centre.x, patch->centre[1] = v.centre.y, patch->centre[2] = v.centre.z;
  patch->direction[0] = v.direction.x, patch->direction[1] = v.direction.y, patch->direction[2] = v.direction.z;
  patch->auto_boundary = v.auto_boundary;
  patch->surface_clean = v.surface_clean;
  patch->curves_clean = v.curves_clean;
  patch->curves_reoriented = 0;
  // Loops need all five of these arrays. Ranges, weights and boundary marks are optional, and
  // build_loops has a default for each.
  if (v.loops > 0 && v.curves && v.points && v.orders && v.trim_vertices && v.knots) {
    if (build_loops(patch, v)) return refuse();
  }
  // Works on the current primitive, the one just made, and skips whichever half is flagged clean.
  // Its result is not used: a patch whose clean-up fails is kept and the call still succeeds.
  if (!(v.surface_clean && v.curves_clean)) cleanup_current_nurb_patch();
  return 0;
}

}  // namespace

int LX_NurbPatch_Primitive(const char* caller, LX_Arg_List& list) {
  Reader reader(caller, list);
  // The whole list is read and checked before anything is built, so a bad value or a missing item
  // leaves no primitive behind.
  if (reader.run()) return 1;
  const Items& v = reader.v;
  static const char* const missing[] = {"ERR_NURB_NO_PARAM1", "ERR_NURB_NO_PARAM2", "ERR_NURB_NO_PARAM3",
                                        "ERR_NURB_NO_PARAM4", "ERR_NURB_NO_PARAM5", "ERR_NURB_NO_PARAM6",
                                        "ERR_NURB_NO_PARAM7"};
  // Must keep the order of the messages above, as one index serves both. Only the first missing
  // item is reported.
  const bool present[] = {v.has_nu,          v.has_nv,          v.has_uorder,         v.has_vorder,
                          v.uknots.given(), v.vknots.given(), v.vertices.given()};
  for (int i = 0; i < 7; ++i) {
    if (!present[i]) {
      Lx_Report_Error(LX_RECOVERABLE, missing[i], caller);
      return 1;
    }
  }
  return build(caller, v);
}
