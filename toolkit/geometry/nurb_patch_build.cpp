// The step-by-step construction of NURB patches and their trim curves, with
// the checks of every step, and the freeing of a patch. One builder record
// for the whole process remembers how far the newest patch and curve are
// filled; counts are checked against it so no step writes past an array.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Progress of the construction, shared by the functions below. Allocating a patch resets the
// record and sets the expected numbers; each add step compares given with expected before it
// writes and then counts up; the check steps want the two equal. Only the newest patch and the
// newest curve can take points and knots, so a patch must be finished before the next is begun.
struct Builder {
  LX_NurbPatch_Struct* patch = nullptr;
  // Null when the patch was allocated without a new primitive; then no bounding box is kept up to
  // date.
  LX_Prim_Node* prim = nullptr;
  // Points are counted whole, not as doubles: a rational point raises points_given by one although
  // it fills four values.
  std::int32_t points_given = 0, uknots_given = 0, vknots_given = 0;
  std::int32_t points_expected = 0, uknots_expected = 0, vknots_expected = 0;
  // Null when no curve is open, after a refused trim curve, or once the curve has been freed.
  LX_NurbCurve_Struct* curve = nullptr;
  std::int32_t curve_points_given = 0, curve_knots_given = 0;
  std::int32_t curve_points_expected = 0, curve_knots_expected = 0;
};

Builder B;

// The byte count is worked out in 64 bits, so the multiplication by the size of a double cannot
// overflow for the counts used here.
double* new_doubles(const char* caller, std::int64_t count) {
  return static_cast<double*>(LX_Alloc_Mem(caller, 1, 0, count * static_cast<std::int64_t>(sizeof(double))));
}

// Counts and orders the 16-bit builder can hold, and a domain to evaluate:
// an order of at least 1 and at most the count (order 0 would read knot -1).
bool counts_fit(const char* caller, std::int32_t n, std::int32_t order) {
  // The last test concerns the knots: n + order of them must be countable in 16 bits, so 16384
  // points of order 16384 are refused. Four points of order 4 pass, with eight knots and the
  // domain from knot 3 to knot 4.
  if (n < 1 || order < 1 || order > n || n + order >= 32768) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_COUNTS", caller, static_cast<int>(n), static_cast<int>(order));
    return false;
  }
  return true;
}

// Run on incoming numbers before they are compared, because a NaN would slip through a test such
// as value < previous knot.
bool finite(const char* caller, double value) {
  if (std::isfinite(value)) return true;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_NAN", caller);
  return false;
}

// A given range whose minimum is not below its maximum is reported and left unset.
void store_range(const char* caller, const char* key, std::int16_t given, double lo, double hi, double& min,
                 double& max) {
  // Both bounds are marked unset first, so a refused range never leaves one half behind; fit_range
  // relies on that and looks at the minimum alone.
  min = max = LX_NURB_NO_RANGE;
  if (!given) return;
  // Equal bounds are refused too: 0 to 1 is stored, 1 to 1 is not. A bad range is not an error for
  // the caller, as the knots can still supply one.
  if (!(lo < hi)) {
    Lx_Report_Error(LX_RECOVERABLE, key, caller, lo, hi);
    return;
  }
  min = lo;
  max = hi;
}

// An unset range becomes the knot domain [knot[order - 1], knot[n]]; a given
// one is narrowed into it.
void fit_range(const char* caller, const char* min_key, const char* max_key, const double* knots, int n, int order,
               double& min, double& max) {
  // Needs complete knots, so it must follow the count checks. With five points of order 4 there
  // are nine knots, and the domain runs from knot 3 to knot 5.
  const double kmin = knots[order - 1], kmax = knots[n];
  if (min <= LX_NURB_NO_RANGE) {
    min = kmin;
    max = kmax;
    return;
  }
  // Each end is corrected by itself: in a domain of 0 to 1, a range of -0.5 to 0.8 becomes 0 to
  // 0.8.
  if (min < kmin) {
    Lx_Report_Error(LX_RECOVERABLE, min_key, caller, min, kmin, kmin);
    min = kmin;
  }
  if (max > kmax) {
    Lx_Report_Error(LX_RECOVERABLE, max_key, caller, max, kmax, kmax);
    max = kmax;
  }
}

// The weight of a rational point: at or below 1e-5 it becomes 1.
double checked_weight(const char* caller, double w) {
  // Rational evaluation divides by a sum of weights, which zero or negative ones could bring to
  // zero. The point is kept with weight 1 and the caller sees no failure. A NaN would pass this
  // comparison, so callers test for finite values first.
  if (w <= 1e-5) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_W_POS", caller, w);
    return 1.0;
  }
  return w;
}

}  // namespace

// Null before the first patch, after a refused allocation and after the newest patch has been
// deleted.
LX_NurbPatch_Struct* LX_Current_Nurb_Patch() { return B.patch; }

// Tests its arguments before it allocates, so refused counts or ranges leave no half-made
// primitive. With new_primitive the patch is attached to a new node; without it the caller gets
// the only link outside the builder. Points and knots are to be added afterwards.
LX_NurbPatch_Struct* alloc_nurb_patch(std::int16_t new_primitive, std::int32_t nu, std::int32_t u_order,
                                      std::int32_t nv, std::int32_t v_order, std::int16_t usubdiv,
                                      std::int16_t vsubdiv, std::int16_t has_u_range, double umin, double umax,
                                      std::int16_t has_v_range, double vmin, double vmax, std::int16_t rational,
                                      std::int16_t reverse_normals) {
  static const char* const caller = "alloc_nurb_patch()";
  // Comes before the checks, so even a refused call ends the construction of the patch before it,
  // and later add steps report that there is no patch.
  B = Builder{};
  if (!counts_fit(caller, nu, u_order) || !counts_fit(caller, nv, v_order)) return nullptr;
  // The whole net must stay below 32768 points: 181 by 181 is 32761 and passes, 182 by 181 is
  // 32942 and does not.
  if (static_cast<std::int64_t>(nu) * nv >= 32768) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_COUNTS", caller, static_cast<int>(nu * nv), 0);
    return nullptr;
  }
  if ((has_u_range && !(finite(caller, umin) && finite(caller, umax))) ||
      (has_v_range && !(finite(caller, vmin) && finite(caller, vmax))))
    return nullptr;
  LX_Prim_Node* prim = nullptr;
  if (new_primitive) {
    prim = alloc_prim_node(LX_PRIM_NURBPATCH);
    if (!prim) return nullptr;
  }
  auto* p = static_cast<LX_NurbPatch_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_NurbPatch_Struct)));
  if (prim) prim->data = p;
  p->nu = static_cast<std::int16_t>(nu);
  p->nv = static_cast<std::int16_t>(nv);
  p->uorder = static_cast<std::int16_t>(u_order);
  p->vorder = static_cast<std::int16_t>(v_order);
  // Stored as 0 or 1, whatever nonzero value came in. The point size below is taken from this
  // field, so it has to be set before the arrays are allocated.
  p->rational = rational ? 1 : 0;
  p->reverse_normals = reverse_normals ? 1 : 0;
  p->usubdiv = usubdiv;
  p->vsubdiv = vsubdiv;
  store_range(caller, "ERR_NURB_UMIN", has_u_range, umin, umax, p->umin, p->umax);
  store_range(caller, "ERR_NURB_VMIN", has_v_range, vmin, vmax, p->vmin, p->vmax);
  // Trimming defaults, which hold until a caller or the file reader replaces them.
  p->trim_operation = Lt_REMOVE;
  p->trim_type = Lt_UVSPACE;
  p->projection = Lt_ORTHOGRAPHIC;
  p->direction[2] = 1.0f;
  p->mode = LX_NURB_MODE_DISABLED;
  p->surface_deviation = 0.003f;
  p->curve_deviation = 0.001f;
  // A rational net of 4 by 4 takes 64 doubles; with order 4 both ways, each knot array takes
  // eight.
  p->points = new_doubles(caller, static_cast<std::int64_t>(nu) * nv * LX_Nurb_Point_Size(p->rational));
  p->uknots = new_doubles(caller, nu + u_order);
  p->vknots = new_doubles(caller, nv + v_order);
  // The builder learns of the patch only when its arrays are there, so the add steps never meet a
  // half-made one.
  B.patch = p;
  B.prim = prim;
  B.points_expected = nu * nv;
  B.uknots_expected = nu + u_order;
  B.vknots_expected = nv + v_order;
  return p;
}

// Appends to the U or V knots. Any kind other than LX_NURB_UKNOT means V. A refused knot takes no
// slot, so the sequence can go on with a corrected value.
int add_nurb_patch_knot(std::int16_t kind, double value) {
  static const char* const caller = "add_nurb_patch_knot()";
  if (!B.patch) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_NO_PATCH", caller);
    return 1;
  }
  const bool u = kind == LX_NURB_UKNOT;
  if (u && B.uknots_given >= B.uknots_expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_2MANY_U", caller, static_cast<int>(B.uknots_expected));
    return 1;
  }
  if (!u && B.vknots_given >= B.vknots_expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_2MANY_V", caller, static_cast<int>(B.vknots_expected));
    return 1;
  }
  // V may start once a single U knot is in; whether the U knots are complete is tested in
  // check_nurb_patch_data.
  if (!u && B.uknots_given == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_VBFU", caller);
    return 1;
  }
  if (!finite(caller, value)) return 1;
  double* knots = u ? B.patch->uknots : B.patch->vknots;
  std::int32_t& given = u ? B.uknots_given : B.vknots_given;
  // The first knot has no predecessor, and equal knots are allowed.
  if (given > 0 && value < knots[given - 1]) {
    Lx_Report_Error(LX_RECOVERABLE, u ? "ERR_NURB_UDEC" : "ERR_NURB_VDEC", caller, value, knots[given - 1]);
    return 1;
  }
  knots[given++] = value;
  return 0;
}

// Points are stored in the order of the calls, so the caller decides how the net is laid out.
// Returns 1 if the point was refused and 0 if it was stored, even when a weight was reported.
int add_nurb_patch_ctl_pnt(std::int16_t value_count, double x, double y, double z, double w) {
  static const char* const caller = "add_nurb_patch_ctl_pnt()";
  if (value_count != 3 && value_count != 4) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_CTRL", caller, static_cast<int>(value_count));
    return 1;
  }
  if (!B.patch) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_NO_PATCH", caller);
    return 1;
  }
  if (B.points_given >= B.points_expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_2MANYCTRL", caller, static_cast<int>(B.points_expected));
    return 1;
  }
  // With three values w is ignored, so the caller may pass anything there.
  if (value_count == 3) w = 1.0;
  if (!finite(caller, x) || !finite(caller, y) || !finite(caller, z) || !finite(caller, w)) return 1;
  LX_NurbPatch_Struct* p = B.patch;
  // Reported but not refused: the point is stored without its weight, since a patch that is not
  // rational has no room for one.
  if (w != 1.0 && !p->rational)
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_RAT", caller, static_cast<int>(B.points_expected));
  const int size = LX_Nurb_Point_Size(p->rational);
  // In a rational patch the third point, with two already given, starts at double 8.
  double* at = p->points + static_cast<std::int64_t>(B.points_given) * size;
  at[0] = x;
  at[1] = y;
  at[2] = z;
  if (p->rational) at[3] = checked_weight(caller, w);
  // The box grows by the coordinates as given, not divided by the weight. The last argument marks
  // the first point, which has no earlier box to extend.
  if (B.prim) {
    const float point[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    update_bb(&B.prim->bbox, point, B.points_given == 0);
  }
  ++B.points_given;
  return 0;
}

// Takes four corners as u, v pairs and stores a copy, so the caller keeps its own array.
int alloc_nurb_patch_textures(std::int16_t value_count, const float* values) {
  static const char* const caller = "alloc_nurb_patch_textures()";
  if (value_count != 8) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_TXTRC", caller, static_cast<int>(value_count));
    return 1;
  }
  for (int i = 0; i < 8; ++i) {
    // Written as a negated range test so that a NaN is refused as well.
    if (!(values[i] >= 0.0f && values[i] <= 1.0f)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_TXTRNORM", caller, static_cast<double>(values[i]));
      return 1;
    }
  }
  if (!B.patch) return 1;
  auto* corners = static_cast<float*>(LX_Alloc_Mem(caller, 0, 0, 8 * sizeof(float)));
  std::memcpy(corners, values, 8 * sizeof(float));
  // The old corners are freed after the copy, so values may even point at them.
  std::free(B.patch->texture);
  B.patch->texture = corners;
  return 0;
}

// The last step of a patch built point by point. The add steps refuse any surplus, so a mismatch
// here means too few. The counts must match before fit_range reads the knots. An unset range
// becomes the knot domain, and a given one may be narrowed without a failure.
int check_nurb_patch_data() {
  static const char* const caller = "check_nurb_patch_data()";
  LX_NurbPatch_Struct* p = B.patch;
  if (!p) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_NO_PATCH", caller);
    return 1;
  }
  if (B.points_given != B.points_expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_NUM_CTL", caller, static_cast<int>(B.points_expected),
                    static_cast<int>(B.points_given));
    return 1;
  }
  if (B.uknots_given != B.uknots_expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_NUM_UKNT", caller, static_cast<int>(B.uknots_expected),
                    static_cast<int>(B.uknots_given));
    return 1;
  }
  if (B.vknots_given != B.vknots_expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_NUM_VKNT", caller, static_cast<int>(B.vknots_expected),
                    static_cast<int>(B.vknots_given));
    return 1;
  }
  fit_range(caller, "ERR_NURB_UMIN_RANGE", "ERR_NURB_UMAX_RANGE", p->uknots, p->nu, p->uorder, p->umin, p->umax);
  fit_range(caller, "ERR_NURB_VMIN_RANGE", "ERR_NURB_VMAX_RANGE", p->vknots, p->nv, p->vorder, p->vmin, p->vmax);
  return 0;
}

// Adds an empty loop, which becomes the target of the next trim curves. The loop works on the
// patch passed in, which need not be the builder's newest.
void start_new_nurb_patch_trim_loop(LX_NurbPatch_Struct* p, std::int16_t boundary) {
  static const char* const caller = "start_new_nurb_patch_trim_loop()";
  const std::int64_t n = p->loop_count;
  // Loops count in 16 bits like the file's records; a further loop is refused.
  if (n >= 32767) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_COUNTS", caller, static_cast<int>(n + 1), 0);
    return;
  }
  // Three arrays share the loop index and must grow together. Each call passes the new and the old
  // size in bytes; for the first loop the old size is 0.
  p->curves_per_loop = static_cast<std::int16_t*>(
      LX_Realloc_Mem(caller, 0, p->curves_per_loop, (n + 1) * sizeof(std::int16_t), n * sizeof(std::int16_t)));
  p->loops = static_cast<LX_NurbCurve_Struct**>(
      LX_Realloc_Mem(caller, 0, p->loops, (n + 1) * sizeof(LX_NurbCurve_Struct*), n * sizeof(LX_NurbCurve_Struct*)));
  p->boundary = static_cast<std::int16_t*>(
      LX_Realloc_Mem(caller, 0, p->boundary, (n + 1) * sizeof(std::int16_t), n * sizeof(std::int16_t)));
  p->curves_per_loop[n] = 0;
  p->loops[n] = nullptr;
  p->boundary[n] = boundary ? 1 : 0;
  if (boundary) ++p->boundary_loops;
  // Raised last, when the new slot of each array is filled.
  p->loop_count = static_cast<std::int16_t>(n + 1);
}

// Appends a curve to the last loop of the patch and makes it the builder's current one. A loop
// must have been started before; points and knots follow, then check_nurb_curve_data.
int add_nurb_patch_trim_curve(LX_NurbPatch_Struct* p, std::int32_t count, std::int32_t order, std::int16_t has_range,
                              double umin, double umax, std::int16_t rational) {
  static const char* const caller = "add_nurb_patch_trim_curve()";
  // Cleared before the checks: if this curve is refused, its points and knots are refused too and
  // cannot land in the curve before it.
  B.curve = nullptr;
  if (p->loop_count < 1) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_NO_LOOP", caller);
    return 1;
  }
  if (!counts_fit(caller, count, order)) return 1;
  if (has_range && !(finite(caller, umin) && finite(caller, umax))) return 1;
  const int last = p->loop_count - 1;
  // The number of curves in a loop is held in 16 bits, so the 32768th is refused.
  if (p->curves_per_loop[last] >= 32767) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_COUNTS", caller, 32768, 0);
    return 1;
  }
  auto* c = static_cast<LX_NurbCurve_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_NurbCurve_Struct)));
  c->count = static_cast<std::int16_t>(count);
  c->order = static_cast<std::int16_t>(order);
  c->rational = rational ? 1 : 0;
  store_range(caller, "ERR_NURB_UMIN", has_range, umin, umax, c->umin, c->umax);
  c->points = new_doubles(caller, static_cast<std::int64_t>(count) * LX_Nurb_Point_Size(c->rational));
  c->knots = new_doubles(caller, count + order);
  // Walks to the end of the list so that curves keep the order of the calls. Holding the address
  // of the link makes an empty loop work like any other.
  LX_NurbCurve_Struct** tail = &p->loops[last];
  while (*tail) tail = &(*tail)->next;
  *tail = c;
  ++p->curves_per_loop[last];
  B.curve = c;
  B.curve_points_given = B.curve_knots_given = 0;
  B.curve_points_expected = count;
  B.curve_knots_expected = count + order;
  return 0;
}

// Works like the patch's step, but on the current curve and without touching a bounding box. The
// third coordinate is stored in either form; the weight gets the fourth place only in a rational
// curve.
int add_nurb_patch_trimcurve_ctl_pnt(std::int16_t value_count, double u, double v, double third, double w) {
  static const char* const caller = "add_nurb_patch_trimcurve_ctl_pnt()";
  if (value_count != 3 && value_count != 4) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_CURVE_CTRL", caller, static_cast<int>(value_count));
    return 1;
  }
  LX_NurbCurve_Struct* c = B.curve;
  // A missing curve and a full one are reported under the same key.
  if (!c || B.curve_points_given >= B.curve_points_expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_CURVE_2MANYCTRL", caller, static_cast<int>(B.curve_points_expected));
    return 1;
  }
  if (value_count == 3) w = 1.0;
  if (!finite(caller, u) || !finite(caller, v) || !finite(caller, third) || !finite(caller, w)) return 1;
  if (w != 1.0 && !c->rational)
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_CURVE_RAT", caller, static_cast<int>(B.curve_points_expected));
  double* at = c->points + static_cast<std::int64_t>(B.curve_points_given) * LX_Nurb_Point_Size(c->rational);
  at[0] = u;
  at[1] = v;
  at[2] = third;
  if (c->rational) at[3] = checked_weight(caller, w);
  ++B.curve_points_given;
  return 0;
}

// Knots and points have separate counters, so either may be given first. As with the patch, a knot
// below its predecessor is refused and takes no slot.
int add_nurb_patch_trimcurve_knot(double value) {
  static const char* const caller = "add_nurb_patch_trimcurve_knot()";
  LX_NurbCurve_Struct* c = B.curve;
  if (!c || B.curve_knots_given >= B.curve_knots_expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_CURVE_2MANY_U", caller, static_cast<int>(B.curve_knots_expected));
    return 1;
  }
  if (!finite(caller, value)) return 1;
  if (B.curve_knots_given > 0 && value < c->knots[B.curve_knots_given - 1]) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_CURVE_UDEC", caller, value, c->knots[B.curve_knots_given - 1]);
    return 1;
  }
  c->knots[B.curve_knots_given++] = value;
  return 0;
}

// Closes a curve once its points and knots are in. Until then its range may be unset or reach
// beyond the knots; fit_range settles that here.
int check_nurb_curve_data() {
  static const char* const caller = "check_nurb_curve_data()";
  LX_NurbCurve_Struct* c = B.curve;
  if (!c) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_NO_PATCH", caller);
    return 1;
  }
  if (B.curve_points_given != B.curve_points_expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_CURVE_NUM_CTL", caller, static_cast<int>(B.curve_points_expected),
                    static_cast<int>(B.curve_points_given));
    return 1;
  }
  if (B.curve_knots_given != B.curve_knots_expected) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NURB_CURVE_NUM_UKNT", caller, static_cast<int>(B.curve_knots_expected),
                    static_cast<int>(B.curve_knots_given));
    return 1;
  }
  // A curve has a single parameter, so the U keys of the patch serve for it too.
  fit_range(caller, "ERR_NURB_UMIN_RANGE", "ERR_NURB_UMAX_RANGE", c->knots, c->count, c->order, c->umin, c->umax);
  return 0;
}

int check_nurb_trim_curves() { return 0; }

// Frees the arrays but not the curve itself, and does not unlink it; that is left to the caller.
// The cleared pointers make a second call harmless.
void delete_nurb_curve(LX_NurbCurve_Struct* c) {
  std::free(c->points);
  std::free(c->knots);
  c->points = c->knots = nullptr;
}

// Removes the trimming and leaves the surface as it is. The cleared pointers and zero counts let
// start_new_nurb_patch_trim_loop begin again at loop 0.
void delete_nurb_trim_curves(LX_NurbPatch_Struct* p) {
  for (int l = 0; l < p->loop_count && p->loops; ++l) {
    for (LX_NurbCurve_Struct* c = p->loops[l]; c;) {
      // Read before the curve is freed, as the link is part of it.
      LX_NurbCurve_Struct* next = c->next;
      // Otherwise the next trim point or knot would be written into freed memory.
      if (B.curve == c) B.curve = nullptr;
      delete_nurb_curve(c);
      std::free(c);
      c = next;
    }
  }
  std::free(p->curves_per_loop);
  std::free(p->loops);
  std::free(p->boundary);
  p->curves_per_loop = nullptr;
  p->loops = nullptr;
  p->boundary = nullptr;
  p->loop_count = 0;
  p->boundary_loops = 0;
}

// Frees what the patch holds but not the patch structure, which its owner still has to release.
void delete_nurb_patch(LX_NurbPatch_Struct* p) {
  std::free(p->points);
  std::free(p->uknots);
  std::free(p->vknots);
  std::free(p->texture);
  p->points = p->uknots = p->vknots = nullptr;
  p->texture = nullptr;
  // Must run while the loops are still linked, since the curves are reached through them.
  delete_nurb_trim_curves(p);
  // The builder must not write into a freed patch.
  if (B.patch == p) B = Builder{};
}

// Resets the state field and nothing else; no memory is freed here.
void LX_Forget_Nurb_Tessellation(LX_NurbPatch_Struct* p) { p->state = 0; }
