// NURB patches as Softimage NURBS surface models, with their trim loops as
// NURBS curves.
#include <cmath>
#include <cstdlib>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_nurbs.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/nurb_patch_record.h"
#include "translator/softimage/export_soft.h"

namespace {

// Turns a NURB patch into the kit's surface on a model: orders, inner knots, ranges and points
// first, then, when the option asks for them, its trim loops. Surface and trim curves share the
// same knot cutting and the same weighted point form. A later move of the points therefore takes
// each weight out and puts it back, and it leaves the trim curves alone, since those lie in the
// patch's u and v ranges.
inline bool near(double a, double b) { return std::fabs(a - b) <= 1e-4; }

// The kit keeps the inner knots: the first and last of the toolkit's go.
double* inner_knots(const double* knots, int count, int order, int* n) {
  *n = order + count - 2;
  // The full vector holds order + count knots: order 4 with 4 points has 8 and keeps 6, knots[1]
  // to knots[6]. A missing vector or a count outside the kit's limit gives null with *n at 0, so
  // the stored count agrees with the pointer.
  if (!knots || *n < 1 || *n > DK_NURBS_MAX_KNOTS) {
    *n = 0;
    return nullptr;
  }
  double* out = DK_nurbsKnotsAllocate(*n);
  if (!out) {
    *n = 0;
    return nullptr;
  }
  for (int i = 0; i < *n; ++i) out[i] = knots[i + 1];
  return out;
}

// A rational point carries its weight multiplied in.
void set_point(DK_NurbsPoint& p, double x, double y, double z, bool rational, double w) {
  // With x = 2 and w = 0.5 the stored x is 1. A point that is not rational gets weight 1, whatever
  // w is.
  if (rational) {
    p.x = x * w, p.y = y * w, p.z = z * w, p.w = w;
  } else {
    p.x = x, p.y = y, p.z = z, p.w = 1.0;
  }
  p.extra = 0;
}

// Gives null for a curve without points or order, or when the curve or its points cannot be
// allocated. The caller takes over the result.
DK_NurbsCrv* write_trim_curve(const LX_NurbCurve_Struct* c) {
  if (c->count < 1 || c->order < 1 || !c->points) return nullptr;
  DK_NurbsCrv* curve = DK_nurbsCrvAllocate();
  if (!curve) return nullptr;
  curve->order = c->order;
  curve->noPoints = c->count;
  curve->knots = inner_knots(c->knots, c->count, c->order, &curve->noKnots);
  curve->start = c->umin;
  curve->end = c->umax;
  curve->closed = 0;
  curve->points = DK_nurbsPointsAllocate(c->count);
  if (!curve->points) {
    DK_nurbsCrvDispose(&curve);
    return nullptr;
  }
  const int stride = c->rational ? 4 : 3;
  for (int i = 0; i < c->count; ++i) {
    const double* v = c->points + static_cast<std::ptrdiff_t>(i) * stride;
    set_point(curve->points[i], v[0], v[1], v[2], c->rational != 0, c->rational ? v[3] : 1.0);
  }
  curve->uniformity = 2;
  curve->closeInfo = 1;
  curve->rational = c->rational;
  curve->noStep = si.options.trim_curve_step;
  return curve;
}

// A boundary loop that is just the patch's parameter rectangle.
bool is_parameter_rectangle(const LX_NurbCurve_Struct* c, int curves, const LX_NurbPatch_Struct* p) {
  // Order 2 with 5 points means 7 knots, so these tests must pass before k[6] and the five points
  // are read.
  if (curves != 1 || !c || c->next || c->order != 2 || c->count != 5 || !c->knots || !c->points) return false;
  const double* k = c->knots;
  if (!near(k[0], 0) || !near(k[1], 0) || !near(k[3], 0.5) || !near(k[5], 1) || !near(k[6], 1)) return false;
  // The corners run from (umin, vmin) along u first, and the fifth closes on the first. A
  // rectangle that starts at another corner or runs the other way does not match and is written as
  // an ordinary trim.
  const double corners[5][2] = {
      {p->umin, p->vmin}, {p->umax, p->vmin}, {p->umax, p->vmax}, {p->umin, p->vmax}, {p->umin, p->vmin}};
  const int stride = c->rational ? 4 : 3;
  for (int i = 0; i < 5; ++i) {
    const double* v = c->points + i * stride;
    const double w = c->rational ? v[3] : 1.0;
    if (!near(v[0] * w, corners[i][0]) || !near(v[1] * w, corners[i][1])) return false;
  }
  return true;
}

void write_trims(const LX_NurbPatch_Struct* p, DK_NurbsSrf* s) {
  s->flag = 1;
  if (p->loop_count <= 0 || !p->loops || !p->curves_per_loop) return;
  s->trims = static_cast<DK_NurbsCompCrv**>(std::calloc(static_cast<std::size_t>(p->loop_count), sizeof(void*)));
  if (!s->trims) return;
  s->nbTrims = 0;
  for (int l = 0; l < p->loop_count; ++l) {
    const bool boundary = p->boundary && p->boundary[l];
    const int curves = p->curves_per_loop[l];
    if (boundary && is_parameter_rectangle(p->loops[l], curves, p)) {
      s->flag = 1;
      // A skipped loop takes no slot: of three loops with the rectangle first, the other two sit
      // at 0 and 1 and nbTrims ends at 2.
      continue;
    }
    DK_NurbsCompCrv* trim = DK_nurbsCompCrvAllocate();
    if (!trim) return;
    trim->boundary = boundary ? 1 : 0;
    if (boundary) s->flag = 0;
    trim->curves = curves > 0 ? static_cast<DK_NurbsCrv**>(std::calloc(static_cast<std::size_t>(curves), sizeof(void*)))
                              : nullptr;
    trim->nbCurves = 0;
    // The trim is hung on the surface before its curves are made, so a return halfway leaves what
    // exists reachable, with counts that match it.
    s->trims[s->nbTrims++] = trim;
    int i = 0;
    // Ends with the chain or at the stated count, whichever comes first, so the array made for
    // that count is not overrun.
    for (const LX_NurbCurve_Struct* c = p->loops[l]; c && i < curves && trim->curves; c = c->next, ++i) {
      DK_NurbsCrv* curve = write_trim_curve(c);
      if (!curve) return;
      trim->curves[trim->nbCurves++] = curve;
    }
  }
}

}  // namespace

int LX_SI_Write_NURB_Data(const LX_NurbPatch_Struct* p, DK_Model* model, const std::string& instance_name,
                          const LdMatrix* matrix) {
  if (!p || p->nu < 1 || p->nv < 1 || !p->points) return 1;
  DK_NurbsSrf* s = DK_nurbsSrfAllocate();
  if (!s) return 1;
  model->type = DK_MODEL_NURBS_SRF;
  model->name = dk_strdup(lx_si_unique_name(Lt_INSTANCE, instance_name).c_str());
  model->definition = s;
  s->u.order = p->uorder;
  s->u.noPoints = p->nu;
  s->u.knots = inner_knots(p->uknots, p->nu, p->uorder, &s->u.noKnots);
  s->u.start = p->umin;
  s->u.end = p->umax;
  s->u.closed = 0;
  s->v.order = p->vorder;
  s->v.noPoints = p->nv;
  s->v.knots = inner_knots(p->vknots, p->nv, p->vorder, &s->v.noKnots);
  s->v.start = p->vmin;
  s->v.end = p->vmax;
  s->v.closed = 0;
  const int total = p->nu * p->nv;
  s->totalPoints = total;
  s->points = DK_nurbsPointsAllocate(total);
  if (!s->points) return 1;
  const int stride = p->rational ? 4 : 3;
  for (int i = 0; i < total; ++i) {
    const double* v = p->points + static_cast<std::ptrdiff_t>(i) * stride;
    // Without a matrix, out keeps its copy of in. The weight stays out of the transformation and
    // is multiplied in afterwards by set_point.
    LdHVector in{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), 1.0f}, out = in;
    if (matrix) xform_tuple(&in, &out, matrix);
    set_point(s->points[i], out.x, out.y, out.z, p->rational != 0, p->rational ? v[3] : 1.0);
  }
  s->uniformity = 2;
  s->rational = p->rational;
  s->flag = 1;
  s->noStep[0] = si.options.surface_step_u;
  s->noStep[1] = si.options.surface_step_v;
  s->curve[0] = s->curve[1] = 3;
  s->closeInfo[0] = s->closeInfo[1] = 1;
  if (si.options.output_nurb_trim_curves) write_trims(p, s);
  return 0;
}

void lx_si_move_nurbs_points(DK_Model* model, const LdMatrix& matrix) {
  auto* s = model && model->type == DK_MODEL_NURBS_SRF ? static_cast<DK_NurbsSrf*>(model->definition) : nullptr;
  if (!s || !s->points) return;
  for (int i = 0; i < s->totalPoints; ++i) {
    DK_NurbsPoint& q = s->points[i];
    // A rational point holds its weight multiplied in.
    const double w = s->rational && q.w != 0.0 ? q.w : 1.0;
    // A stored x of 1 with w = 0.5 is the point 2; moved by 3 it becomes 5 and goes back as 2.5.
    LdHVector in{static_cast<float>(q.x / w), static_cast<float>(q.y / w), static_cast<float>(q.z / w), 1.0f}, out;
    xform_tuple(&in, &out, &matrix);
    set_point(q, out.x, out.y, out.z, s->rational != 0, w);
  }
}
