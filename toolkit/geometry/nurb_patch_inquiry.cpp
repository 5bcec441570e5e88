// The NURB sub-list of Lx_Inquire_Primitive for a NURB patch primitive: its
// tessellation settings, counts, the patch's own arrays, ranges and flags,
// the trim settings and the trim curves gathered into new arrays that the
// caller frees with Lx_Free_Memory; and Lx_Modify_Primitive's new
// tessellation settings.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/geometry/primitive_kinds.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/primitive_api.h"

namespace {

// A list word whose pointer value is 1 closes a sub-list, while a null word ends the whole
// argument list, so the two are tested apart.
bool is_sep(const void* w) { return reinterpret_cast<std::uintptr_t>(w) == 1; }

// The number of bytes stored is sizeof(T), so T has to match the type the caller's variable has.
// That is why the counts below name std::int32_t outright instead of letting T follow the field's
// own type. Returns 1 when the list gives no place to store to.
template <typename T>
int put(const char* caller, LdToken entry, LX_Arg_List& list, const T& value) {
  void* at = LX_Get_Inquiry_Data_Ptr(caller, entry, list);
  if (!at) return 1;
  std::memcpy(at, &value, sizeof value);
  return 0;
}

LdToken mode_token(std::int16_t mode) {
  if (mode == LX_NURB_MODE_UNIFORM) return Lt_UNIFORM;
  if (mode == LX_NURB_MODE_ADAPTIVE) return Lt_ADAPTIVE;
  return Lt_DISABLED;
}

// A new array of n elements the caller owns, or null for none.
template <typename T>
T* new_array(std::int64_t n) {
  // Zero elements give null, so a patch without trim curves answers its array entries with a null
  // pointer.
  if (n <= 0) return nullptr;
  return static_cast<T*>(Lx_Alloc_Memory(1, 0, n * static_cast<std::int64_t>(sizeof(T))));
}

// Visits the curves loop by loop and, within a loop, in list order. The per-curve, per-knot and
// per-point arrays are all filled through this walk, so entry i of the orders, counts and ranges
// belongs to the same curve. A patch with no loop array gives no visits.
template <typename F>
void each_curve(const LX_NurbPatch_Struct* p, F f) {
  for (int l = 0; l < p->loop_count && p->loops; ++l)
    for (const LX_NurbCurve_Struct* c = p->loops[l]; c; c = c->next) f(*c);
}

int trim_answer(const char* caller, LdToken e, const LX_NurbPatch_Struct* p, LX_Arg_List& list) {
  if (e == Lt_AUTOBOUNDARY) return LX_Retrieve_Enabled_OnOff(caller, p->auto_boundary, e, list);
  if (e == Lt_SURFACEISCLEAN) return LX_Retrieve_Enabled_OnOff(caller, p->surface_clean, e, list);
  if (e == Lt_CURVESARECLEAN) return LX_Retrieve_Enabled_OnOff(caller, p->curves_clean, e, list);
  if (e == Lt_NUMLOOPS) return put<std::int32_t>(caller, e, list, p->loop_count);
  // Hands out the address of the patch's own flag array, not a copy, unlike the arrays built
  // further down.
  if (e == Lt_TRIMLOOPISBOUNDARY) return put<const void*>(caller, e, list, p->boundary);
  // A first walk takes the totals, because an array is allocated at its full size before a second
  // walk fills it. A curve of 4 points and order 3 adds 4 to points and 4 + 3 = 7 to knots.
  std::int64_t curves = 0, points = 0, knots = 0;
  bool rational = false;
  each_curve(p, [&](const LX_NurbCurve_Struct& c) {
    ++curves;
    points += c.count;
    knots += c.count + c.order;
    rational = rational || c.rational;
  });
  if (e == Lt_NUMCURVES) {
    auto* a = new_array<std::int32_t>(p->loop_count);
    for (int l = 0; a && l < p->loop_count; ++l) a[l] = p->curves_per_loop[l];
    return put<void*>(caller, e, list, a);
  }
  if (e == Lt_NUMCTRLPNTS || e == Lt_ORDER) {
    auto* a = new_array<std::int32_t>(curves);
    std::int64_t i = 0;
    each_curve(p, [&](const LX_NurbCurve_Struct& c) { a[i++] = e == Lt_ORDER ? c.order : c.count; });
    return put<void*>(caller, e, list, a);
  }
  if (e == Lt_DBLKNOTS) {
    auto* a = new_array<double>(knots);
    std::int64_t i = 0;
    // The knots of successive curves follow without gaps, so a curve starts at the sum of count +
    // order of the curves before it: after one with 7 knots, the next begins at index 7.
    each_curve(p, [&](const LX_NurbCurve_Struct& c) {
      for (int k = 0; k < c.count + c.order; ++k) a[i++] = c.knots[k];
    });
    return put<void*>(caller, e, list, a);
  }
  if (e == Lt_DBLVERTICES || e == Lt_DBLWEIGHTS) {
    // Null tells the caller that no curve is rational. As soon as one is, the array covers the
    // points of all curves, with 1.0 filled in for those that carry no weight.
    if (e == Lt_DBLWEIGHTS && !rational) return put<void*>(caller, e, list, nullptr);
    auto* a = new_array<double>(e == Lt_DBLVERTICES ? 3 * points : points);
    std::int64_t i = 0;
    each_curve(p, [&](const LX_NurbCurve_Struct& c) {
      // The stride is taken per curve, because rational and plain curves can be mixed in one patch
      // and a rational point holds its weight in fourth place.
      const int size = LX_Nurb_Point_Size(c.rational);
      for (int k = 0; k < c.count; ++k) {
        const double* q = c.points + static_cast<std::int64_t>(k) * size;
        if (e == Lt_DBLVERTICES) {
          a[i++] = q[0], a[i++] = q[1], a[i++] = q[2];
        } else {
          a[i++] = c.rational ? q[3] : 1.0;
        }
      }
    });
    return put<void*>(caller, e, list, a);
  }
  // Lt_DBLRANGE
  auto* a = new_array<double>(2 * curves);
  // Curve i takes entries 2 * i and 2 * i + 1, its lower and upper parameter.
  std::int64_t i = 0;
  each_curve(p, [&](const LX_NurbCurve_Struct& c) {
    a[i++] = c.umin;
    a[i++] = c.umax;
  });
  return put<void*>(caller, e, list, a);
}

// Reads the entries of one trim sub-list until its separator, which sends the caller back for more
// options, or until the end of the whole list. The block token decides which set of entries is
// accepted; a failed entry stops the inquiry.
int trim_list(const char* caller, LdToken block, const LX_NurbPatch_Struct* p, LX_Arg_List& list) {
  for (;;) {
    const void* w = list.next();
    if (!w) return LX_LIST_END;
    if (is_sep(w)) return LX_LIST_MORE;
    LdToken e = nullptr;
    if (block == Lt_TRIMINFO) {
      if (LX_Parse_Token_List(caller, w, block, &e,
                              {Lt_TRIMOPERATION, Lt_TRIMTYPE, Lt_PROJECTION, Lt_CENTERVERTEX, Lt_DIRECTION}))
        return LX_LIST_FAILED;
      int r;
      if (e == Lt_TRIMOPERATION) r = put(caller, e, list, p->trim_operation);
      else if (e == Lt_TRIMTYPE) r = put(caller, e, list, p->trim_type);
      else if (e == Lt_PROJECTION) r = put(caller, e, list, p->projection);
      else r = put(caller, e, list, e == Lt_CENTERVERTEX ? p->centre : p->direction);
      if (r) return LX_LIST_FAILED;
      continue;
    }
    if (LX_Parse_Token_List(caller, w, block, &e,
                            {Lt_AUTOBOUNDARY, Lt_SURFACEISCLEAN, Lt_CURVESARECLEAN, Lt_NUMLOOPS, Lt_TRIMLOOPISBOUNDARY,
                             Lt_NUMCURVES, Lt_NUMCTRLPNTS, Lt_ORDER, Lt_DBLKNOTS, Lt_DBLVERTICES, Lt_DBLWEIGHTS,
                             Lt_DBLRANGE}))
      return LX_LIST_FAILED;
    if (trim_answer(caller, e, p, list)) return LX_LIST_FAILED;
  }
}

// One entry of the patch table; 0, 1 failed, -1 not an entry.
int patch_answer(const char* caller, LdToken e, const LX_NurbPatch_Struct* p, LX_Arg_List& list) {
  if (e == Lt_SUBDIVTYPE) return put(caller, e, list, mode_token(p->mode));
  if (e == Lt_SURFDEV) return put(caller, e, list, p->surface_deviation);
  if (e == Lt_CURVEDEV) return put(caller, e, list, p->curve_deviation);
  if (e == Lt_USUBDIV) return put<std::int32_t>(caller, e, list, p->usubdiv);
  if (e == Lt_VSUBDIV) return put<std::int32_t>(caller, e, list, p->vsubdiv);
  if (e == Lt_NUMUCTRLPNTS) return put<std::int32_t>(caller, e, list, p->nu);
  if (e == Lt_NUMVCTRLPNTS) return put<std::int32_t>(caller, e, list, p->nv);
  if (e == Lt_UORDER) return put<std::int32_t>(caller, e, list, p->uorder);
  if (e == Lt_VORDER) return put<std::int32_t>(caller, e, list, p->vorder);
  if (e == Lt_DBLUKNOTS) return put<const void*>(caller, e, list, p->uknots);
  if (e == Lt_DBLVKNOTS) return put<const void*>(caller, e, list, p->vknots);
  if (e == Lt_DBLVERTICES) return put<const void*>(caller, e, list, p->points);
  if (e == Lt_TEXTURE) return put<const void*>(caller, e, list, p->texture);
  if (e == Lt_DBLURANGE) {
    // Passing the array itself makes T double[2], so one put copies both ends of the range.
    const double r[2] = {p->umin, p->umax};
    return put(caller, e, list, r);
  }
  if (e == Lt_DBLVRANGE) {
    const double r[2] = {p->vmin, p->vmax};
    return put(caller, e, list, r);
  }
  if (e == Lt_REVERSENORMALS) return LX_Retrieve_Enabled_OnOff(caller, p->reverse_normals, e, list);
  if (e == Lt_RATIONAL) return LX_Retrieve_Enabled_OnOff(caller, p->rational, e, list);
  return -1;
}

}  // namespace

// Takes options one at a time until the list ends or an entry fails. Without patch data the
// defaults are answered instead.
int LX_NurbPatch_Inquiry(const char* caller, LX_Prim_Node* prim, LX_Arg_List& list) {
  const auto* p = static_cast<const LX_NurbPatch_Struct*>(prim->data);
  if (!p) return LX_Default_NurbPatch_Inquiry(caller, list);
  for (;;) {
    LdToken entry = nullptr;
    const int step = LX_Next_Option(caller, list, &entry);
    if (step != LX_LIST_MORE) return step;
    int after;
    if (entry == Lt_TRIMINFO || entry == Lt_TRIMCURVES) {
      // A trim sub-list consumes its own separator, so its result already says how the list goes
      // on and LX_After_Values is not called for it.
      after = trim_list(caller, entry, p, list);
    } else {
      const int r = patch_answer(caller, entry, p, list);
      if (r < 0) {
        if (LX_ShowError_And_SkiptoNext(caller, entry, list)) return LX_LIST_FAILED;
        continue;
      }
      if (r > 0) return LX_LIST_FAILED;
      after = LX_After_Values(caller, list, entry);
    }
    if (after != LX_LIST_MORE) return after;
  }
}

// Applies just the settings whose has_ flag is set. A changed mode or deviation drops the cached
// mesh; the subdivision counts don't, as the adaptive tessellation reads neither of them.
void LX_NurbPatch_Modify(LX_Prim_Node* prim, const LX_NurbPatch_Settings& s) {
  auto* p = static_cast<LX_NurbPatch_Struct*>(prim->data);
  if (!p) return;
  bool retessellate = false;
  if (s.has_subdiv_type && s.subdiv_type != p->mode) {
    p->mode = s.subdiv_type;
    retessellate = true;
  }
  if (s.has_surface_deviation) {
    // Clamped before the comparison, so that asking for 0 twice stores 1e-4 both times and the
    // second request does not throw the mesh away.
    const float d = s.surface_deviation < 1e-4f ? 1e-4f : s.surface_deviation;
    retessellate = retessellate || d != p->surface_deviation;
    p->surface_deviation = d;
  }
  if (s.has_curve_deviation) {
    const float d = s.curve_deviation < 1e-4f ? 1e-4f : s.curve_deviation;
    retessellate = retessellate || d != p->curve_deviation;
    p->curve_deviation = d;
  }
  if (s.has_usubdiv) p->usubdiv = s.usubdiv;
  if (s.has_vsubdiv) p->vsubdiv = s.vsubdiv;
  if (retessellate) {
    // Clears the mark of a failed tessellation too, so LX_Create_Nurb_Patch_Mesh will try the
    // patch again with the new settings.
    p->state = 0;
    if (prim->temp_mesh) {
      // The arrays inside the record go first, then the record itself; the pointer is cleared
      // because a non-null one counts as a finished mesh.
      delete_indexedpolygons(prim->temp_mesh);
      std::free(prim->temp_mesh);
      prim->temp_mesh = nullptr;
    }
  }
}
