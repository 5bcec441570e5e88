// Trim curves back from the NURBS kit: a kit curve appended to a patch's
// last loop or made into a new curve record, the splitting of a curve at
// its middle knot, and the fitting of a trim curve through a polyline
// (the API's curves of negative order): a cubic when the polyline turns
// gently everywhere, else the polyline itself.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "toolkit/geometry/nurb_kit_view.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/memory.h"

namespace {

// The weight of a kit point as a trim curve takes it, and (u, v) divided by it.
void back_point(const NL_HPoint& q, bool rational, double* u, double* v, double* w) {
  *w = (!rational || q.w == NL_NOWEIGHT) ? 1.0 : q.w;
  *u = q.x;
  *v = q.y;
  // Division turns weighted coordinates into plain ones, and the weight is passed on beside them:
  // (4, 2) with weight 2 becomes (2, 1), weight 2. A weight within 1e-6 of zero leaves the
  // coordinates undivided.
  if (std::fabs(*w) > 1e-6 && *w != 1.0) *u /= *w, *v /= *w;
}

}  // namespace

// The curve goes over in a fixed sequence: the record is opened with its sizes and domain, then
// come the points, then the knots, and last the check. With unclamp set, the kit works on the
// caller's own curve, not on a copy.
int LX_AddNLibCurve2LumoraTrimLoop(LX_NurbPatch_Struct* patch, NL_Curve* curve, int unclamp, int) {
  if (unclamp) N_curunc(curve);
  const int p = curve->p, n = curve->n;
  const bool rational = U_iscurr(curve) != 0;
  // The kit stores the degree p and the highest point index n, the patch wants order and count,
  // hence the + 1 on both. A cubic of 7 points has p = 3 and n = 6: order 4, domain U[3] to U[7],
  // and 11 knots (n + p + 2) in the loop below.
  if (add_nurb_patch_trim_curve(patch, n + 1, p + 1, 1, curve->U[p], curve->U[n + 1], rational ? 1 : 0)) return 0;
  for (int i = 0; i <= n; ++i) {
    double u, v, w;
    back_point(curve->Pw[i], rational, &u, &v, &w);
    const int r = rational ? add_nurb_patch_trimcurve_ctl_pnt(4, u, v, 0, w) : add_nurb_patch_trimcurve_ctl_pnt(3, u, v, 0, 1);
    if (r) return 0;
  }
  for (int k = 0; k < n + p + 2; ++k)
    if (add_nurb_patch_trimcurve_knot(curve->U[k])) return 0;
  check_nurb_curve_data();
  return 0;
}

// Points and knots are written into arrays allocated for the new record, so the result does not
// depend on the kit memory behind the source curve. The split below relies on this when it ends
// its memory after converting both halves.
int LX_ConvertAndAllocNLibCurve2LumoraCurve(const NL_Curve* curve, LX_NurbCurve_Struct** out, int unclamp) {
  static const char* const caller = "LX_ConvertAndAllocNLibCurve2LumoraCurve()";
  NL_Curve copy = *curve;
  if (unclamp) N_curunc(&copy);
  const int p = copy.p, n = copy.n;
  const bool rational = U_iscurr(&copy) != 0;
  auto* c = static_cast<LX_NurbCurve_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_NurbCurve_Struct)));
  c->count = static_cast<std::int16_t>(n + 1);
  c->order = static_cast<std::int16_t>(p + 1);
  c->umin = copy.U[p];
  c->umax = copy.U[n + 1];
  c->rational = rational ? 1 : 0;
  const int size = LX_Nurb_Point_Size(c->rational);
  c->points = static_cast<double*>(LX_Alloc_Mem(caller, 1, 0, static_cast<std::int64_t>(n + 1) * size * 8));
  c->knots = static_cast<double*>(LX_Alloc_Mem(caller, 1, 0, static_cast<std::int64_t>(n + p + 2) * 8));
  for (int i = 0; i <= n; ++i) {
    double u, v, w;
    back_point(copy.Pw[i], rational, &u, &v, &w);
    // Points lie packed at size doubles each, and the weight takes the fourth place only in a
    // rational curve.
    double* at = c->points + static_cast<std::int64_t>(i) * size;
    at[0] = u, at[1] = v, at[2] = 0;
    if (rational) at[3] = w;
  }
  std::copy(copy.U, copy.U + n + p + 2, c->knots);
  *out = c;
  return 0;
}

// The result starts as 1 and becomes 0 only after both halves are converted; on failure first and
// second are left unwritten. With reverse, the curve is turned around before the cut, so first
// holds what was the far end.
int NLIB_Split_Lumora_Curve(const LX_NurbCurve_Struct* curve, int reverse, LX_NurbCurve_Struct** first,
                            LX_NurbCurve_Struct** second) {
  NL_Memory mem;
  N_inurbs(&mem);
  NL_Curve kit, a, b;
  int result = 1;
  if (LX_ConvertLumoraCurve2NLibCurve(curve, &kit, &mem) == 0 && (!reverse || N_currev(&kit, &kit, &mem) == 0)) {
    // The list has p + n + 2 knots, and the one at half that number is the cut. For a cubic of 7
    // points this is index 11 / 2 = 5, inside the domain U[3] to U[7].
    const double t = kit.U[(kit.p + kit.n + 2) / 2];
    U_inicur(&a);
    U_inicur(&b);
    if (N_toocsp(&kit, t, &a, &b, &mem) == 0) {
      LX_ConvertAndAllocNLibCurve2LumoraCurve(&a, first, 0);
      LX_ConvertAndAllocNLibCurve2LumoraCurve(&b, second, 0);
      result = 0;
    } else {
      NLib_Report_Error();
    }
  }
  N_enurbs(&mem);
  return result;
}

int NLIB_ConvertDegree1Bezier2NURBTrimCurve(LX_NurbPatch_Struct* patch, std::int32_t count, std::int32_t,
                                            std::int16_t, double, double, std::int16_t, const double*,
                                            const double* points) {
  // One point makes no curve. From two on, the points are read as packed x, y, z triples.
  if (count < 2) return 1;
  std::vector<NL_Point3> work(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) work[i] = {points[3 * i], points[3 * i + 1], points[3 * i + 2]};
  // The smallest corner angle: 180 degrees on a straight run.
  float smallest = 9.424778f;
  // Only inner points have a corner. With two points the loop does not run, and smallest keeps its
  // start of 3 pi, more than acos can return.
  for (std::int32_t i = 1; i + 1 < count; ++i) {
    const LdVector here{static_cast<float>(work[i].x), static_cast<float>(work[i].y), static_cast<float>(work[i].z)};
    const LdVector back{static_cast<float>(work[i - 1].x), static_cast<float>(work[i - 1].y),
                        static_cast<float>(work[i - 1].z)};
    const LdVector ahead{static_cast<float>(work[i + 1].x), static_cast<float>(work[i + 1].y),
                         static_cast<float>(work[i + 1].z)};
    LdVector a{}, b{};
    Lx_Vector_Direction(&here, &back, &a);
    Lx_Vector_Direction(&here, &ahead, &b);
    // Rounding can push the product of two unit vectors just past 1 or -1, where acos gives no
    // number.
    const float dot = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0f, 1.0f);
    smallest = std::min(smallest, std::acos(dot));
  }
  // One sharp corner decides for the whole polyline. A smallest angle with cosine -0.95 is about
  // 162 degrees and allows a cubic; -0.9 is about 154 degrees and gives degree 1.
  const int degree = (smallest * 57.29577951308232 > 160.0 && count - 1 >= 2) ? 3 : 1;
  NL_Memory mem;
  N_inurbs(&mem);
  NL_Curve fitted;
  U_inicur(&fitted);
  int result = 0;
  // The kit is given the highest point index, and the degree may not exceed it: three gently
  // turning points ask for degree 3 and get min(3, 2) = 2.
  if (N_fitgci(work.data(), count - 1, std::min(degree, static_cast<int>(count - 1)), 2, &fitted, &mem)) {
    NLib_Report_Error();
    result = 1;
  } else {
    // The fitted curve has to be handed over before N_enurbs ends the memory it was made with.
    LX_AddNLibCurve2LumoraTrimLoop(patch, &fitted, 0, 0);
  }
  N_enurbs(&mem);
  return result;
}
