// The NURBS kit's surfaces and trim loops written back into NURB patches,
// and what is built on that: the clean-up that ends the construction of a
// patch (its surface checked by the kit, each trim loop joined into one
// curve, an explicit boundary loop where the patch had none) and the
// unclamping of a trimmed patch for exporters that want unclamped knots.
#include <cmath>
#include <cstdint>

#include "toolkit/geometry/nurb_kit_view.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Work memories of one operation, released in every case.
struct Memories {
  NL_Memory surface, curves, work;
  Memories() {
    N_inurbs(&surface);
    N_inurbs(&curves);
    N_inurbs(&work);
  }
  ~Memories() {
    N_enurbs(&surface);
    N_enurbs(&curves);
    N_enurbs(&work);
  }
};

// Holes must survive a clean-up even while the scene does not draw trim
// curves: the switch is about drawing, the loops are the patch's data.
struct Trims_On {
  std::int16_t saved = 1;
  Trims_On() {
    if (curr_scene) saved = curr_scene->trim_curves, curr_scene->trim_curves = 1;
  }
  ~Trims_On() {
    if (curr_scene) curr_scene->trim_curves = saved;
  }
};

// The knot domain, or the patch's own range where that lies inside it:
// the kit leaves the surface whole, so a narrower drawn range would be lost
// if the domain replaced it.
void restore_range(double lo, double hi, double& min, double& max) {
  if (lo > LX_NURB_NO_RANGE && lo < hi && lo >= min && hi <= max) min = lo, max = hi;
}

double range_end(double given, double domain) { return given <= LX_NURB_NO_RANGE ? domain : given; }

// One loop of kit curves appended to the patch: joined into one curve when
// there are several and their ends meet, else curve by curve.
void add_loop(LX_NurbPatch_Struct* p, std::int16_t boundary, NL_Curve** curves, int last, int unclamp,
              NL_Memory* mem, NL_Memory* scratch) {
  start_new_nurb_patch_trim_loop(p, boundary);
  if (!curves) return;
  if (last > 0) {
    NL_Curve* one = S_getcus(mem);
    if (one) {
      U_inicur(one);
      if (N_igs102(last, curves, 2, 5e-6, one, mem, scratch) == 0 && N_igscsk(one, mem) == 0) {
        LX_AddNLibCurve2LumoraTrimLoop(p, one, unclamp, 0);
        return;
      }
    }
    E_clrerr();  // the separate curves stay
  }
  for (int k = 0; k <= last; ++k) LX_AddNLibCurve2LumoraTrimLoop(p, curves[k], unclamp, 0);
}

// The patch as the kit sees it, with its trim loops whatever the scene's
// switch says; 0, or 1 when the surface or a loop could not be converted.
int convert_with_loops(const LX_NurbPatch_Struct* p, LX_Nurb_Kit_View& kv, Memories& mem) {
  Trims_On on;
  if (LX_ConvertLumoraNURBS2NLib(p, kv, &mem.surface, &mem.curves)) return 1;
  return kv.untrimmed ? 1 : 0;
}

}  // namespace

int LX_ConvertNLibNURBS2Lumora(const NL_Surface* s, LX_NurbPatch_Struct** patch, std::int16_t reuse) {
  if (!s || !s->Pw || !s->U || !s->V || !patch) return 1;
  const int n = s->n, m = s->m, p = s->p, q = s->q;
  const bool rational = U_issurr(s) != 0;
  LX_NurbPatch_Struct* t = nullptr;
  if (!reuse) {
    t = alloc_nurb_patch(0, n + 1, p + 1, m + 1, q + 1, -1, -1, 0, 0, 1, 0, 0, 1, rational ? 1 : 0, 0);
    if (!t) return 1;
    *patch = t;
  } else {
    // Written into the patch's own arrays: the shapes must agree.
    t = *patch;
    if (!t || !t->points || !t->uknots || !t->vknots || t->nu != n + 1 || t->nv != m + 1 || t->uorder != p + 1 ||
        t->vorder != q + 1 || (rational && !t->rational))
      return 1;
  }
  t->umin = s->U[p];
  t->umax = s->U[n + 1];
  t->vmin = s->V[q];
  t->vmax = s->V[m + 1];
  for (int k = 0; k < n + p + 2; ++k) t->uknots[k] = s->U[k];
  for (int k = 0; k < m + q + 2; ++k) t->vknots[k] = s->V[k];
  const int size = LX_Nurb_Point_Size(t->rational);
  for (int j = 0; j <= m; ++j)
    for (int i = 0; i <= n; ++i) {
      const NL_HPoint& h = s->Pw[i][j];
      double* at = t->points + (static_cast<std::int64_t>(j) * (n + 1) + i) * size;
      if (!t->rational) {
        at[0] = h.x, at[1] = h.y, at[2] = h.z;
        continue;
      }
      const double w = h.w == NL_NOWEIGHT ? 1.0 : h.w;
      if (std::fabs(w) > 1e-6) at[0] = h.x / w, at[1] = h.y / w, at[2] = h.z / w;
      else at[0] = h.x, at[1] = h.y, at[2] = h.z;
      at[3] = w;
    }
  return 0;
}

int LX_ConvertNLibTrimCurves2Lumora(LX_NurbPatch_Struct* p, int unclamp, int, NL_Curve*** outer, NL_Curve**** inner,
                                    int outer_count, const int* outer_curves, const int* inner_counts,
                                    int* const* inner_curves, NL_Memory* mem, NL_Memory* scratch) {
  delete_nurb_trim_curves(p);
  p->trim_operation = Lt_REMOVE;
  p->trim_type = Lt_UVSPACE;
  p->projection = Lt_ORTHOGRAPHIC;
  const bool outers = outer && outer_curves && outer_count > 0;
  p->auto_boundary = outers ? 0 : 1;
  // Boundary 0, its holes, boundary 1, its holes, and so on.
  for (int i = 0; i < (outers ? outer_count : 1); ++i) {
    if (outers) add_loop(p, 1, outer[i], outer_curves[i], unclamp, mem, scratch);
    if (!inner || !inner[i] || !inner_counts || inner_counts[i] < 0 || !inner_curves || !inner_curves[i]) continue;
    for (int h = 0; h <= inner_counts[i]; ++h) add_loop(p, 0, inner[i][h], inner_curves[i][h], unclamp, mem, scratch);
  }
  return 0;
}

int NLib_Cleanup_Lumora_NURB_Patch(LX_NurbPatch_Struct* p) {
  if (!p || !p->points || !p->uknots || !p->vknots) return 1;
  E_clrerr();
  Memories mem;
  LX_Nurb_Kit_View kv;
  // The surface alone: the loops are the trim clean-up's.
  LX_NurbPatch_Struct plain = *p;
  plain.loop_count = 0;
  plain.loops = nullptr;
  plain.boundary_loops = 0;
  if (LX_ConvertLumoraNURBS2NLib(&plain, kv, &mem.surface, &mem.curves)) return 1;
  const double u0 = range_end(p->umin, p->uknots[p->uorder - 1]), u1 = range_end(p->umax, p->uknots[p->nu]);
  const double v0 = range_end(p->vmin, p->vknots[p->vorder - 1]), v1 = range_end(p->vmax, p->vknots[p->nv]);
  if (N_igsscp(&kv.surface, u0, u1, v0, v1, &mem.work) || N_igsssk(&kv.surface, &mem.work)) {
    NLib_Report_Error();
    return 1;
  }
  if (LX_ConvertNLibNURBS2Lumora(&kv.surface, &p, 1)) return 1;
  restore_range(u0, u1, p->umin, p->umax);
  restore_range(v0, v1, p->vmin, p->vmax);
  p->surface_clean = 1;
  return 0;
}

int NLib_Cleanup_Lumora_NURB_TrimCurves(LX_NurbPatch_Struct* p) {
  if (!p || !p->points || !p->uknots || !p->vknots) return 1;
  // An untrimmed patch stays untrimmed: its automatic boundary is already
  // the rectangle a clean-up would write.
  if (p->loop_count == 0 || !p->loops) {
    p->curves_clean = 1;
    return 0;
  }
  E_clrerr();
  Memories mem;
  LX_Nurb_Kit_View kv;
  if (convert_with_loops(p, kv, mem)) return 1;
  LX_ConvertNLibTrimCurves2Lumora(p, 0, 0, kv.outer, kv.inner, kv.outer_count, kv.outer_curves, kv.inner_counts,
                                  kv.inner_curves, &mem.curves, &mem.work);
  p->curves_clean = 1;
  return 0;
}

int cleanup_current_nurb_patch() {
  LX_Prim_Node* prim = curr_scene ? curr_scene->curr_prim : nullptr;
  if (!prim || prim->kind != LX_PRIM_NURBPATCH || !prim->data) return 1;
  auto* p = static_cast<LX_NurbPatch_Struct*>(prim->data);
  int result = 0;
  if (!p->surface_clean) result |= NLib_Cleanup_Lumora_NURB_Patch(p);
  if (!p->curves_clean) result |= NLib_Cleanup_Lumora_NURB_TrimCurves(p);
  return result;
}

int NLIB_Unclamp_Lumora_Trimmed_Patch(LX_NurbPatch_Struct** patch, LX_NurbPatch_Struct** new_patch) {
  if (new_patch) *new_patch = nullptr;
  if (!patch || !*patch) return 1;
  LX_NurbPatch_Struct* p = *patch;
  if (!p->points || !p->uknots || !p->vknots) return 1;
  E_clrerr();
  Memories mem;
  LX_Nurb_Kit_View kv;
  if (convert_with_loops(p, kv, mem)) return 1;
  if (N_surunc(&kv.surface, 3)) {
    NLib_Report_Error();
    return 1;
  }
  const double u0 = p->umin, u1 = p->umax, v0 = p->vmin, v1 = p->vmax;
  LX_NurbPatch_Struct* target = p;
  if (new_patch) {
    target = nullptr;
    if (LX_ConvertNLibNURBS2Lumora(&kv.surface, &target, 0)) return 1;
    target->surface_clean = p->surface_clean;
    target->curves_clean = p->curves_clean;
    target->curves_reoriented = p->curves_reoriented;
    *new_patch = target;
  } else if (LX_ConvertNLibNURBS2Lumora(&kv.surface, &target, 1)) {
    return 1;
  }
  restore_range(u0, u1, target->umin, target->umax);
  restore_range(v0, v1, target->vmin, target->vmax);
  LX_ConvertNLibTrimCurves2Lumora(target, 1, 0, kv.outer, kv.inner, kv.outer_count, kv.outer_curves,
                                  kv.inner_counts, kv.inner_curves, &mem.curves, &mem.work);
  return 0;
}
