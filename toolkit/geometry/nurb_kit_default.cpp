// What NURB patches ask of the NURBS kit beyond the tessellation and the
// diagnostics, until the clean-up and the polyline fitting are wired in:
// surfaces and curves are taken as they are (no clean-up), and a polyline
// trim curve becomes the degree-1 curve through its points. The kit's code
// replaces this file.
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

int NLIB_ConvertDegree1Bezier2NURBTrimCurve(LX_NurbPatch_Struct* patch, std::int32_t count, std::int32_t,
                                            std::int16_t has_range, double umin, double umax,
                                            std::int16_t has_weights, const double* weights, const double* points) {
  // A polyline is exactly the clamped degree-1 B-spline through its points,
  // with its knots spread evenly over [0, 1].
  if (add_nurb_patch_trim_curve(patch, count, 2, has_range, umin, umax, has_weights)) return 1;
  for (std::int32_t i = 0; i < count; ++i) {
    const double* p = points + 3 * static_cast<std::int64_t>(i);
    const int r = has_weights && weights ? add_nurb_patch_trimcurve_ctl_pnt(4, p[0], p[1], p[2], weights[i])
                                         : add_nurb_patch_trimcurve_ctl_pnt(3, p[0], p[1], p[2], 1.0);
    if (r) return 1;
  }
  if (add_nurb_patch_trimcurve_knot(0.0)) return 1;
  for (std::int32_t i = 0; i < count; ++i)
    if (add_nurb_patch_trimcurve_knot(count > 1 ? static_cast<double>(i) / (count - 1) : 0.0)) return 1;
  if (add_nurb_patch_trimcurve_knot(1.0)) return 1;
  return check_nurb_curve_data();
}

int cleanup_current_nurb_patch() { return 0; }

int NLib_Cleanup_Lumora_NURB_Patch(LX_NurbPatch_Struct*) { return 0; }

void LX_Create_Nurb_Patch_Mesh(LX_Prim_Node* prim) {
  auto* p = static_cast<LX_NurbPatch_Struct*>(prim->data);
  if (!p || prim->temp_mesh || p->state != 0 || curr_scene->subdiv_kind != LX_NURB_MODE_ADAPTIVE) return;
  NLib_NurbPatch2Mesh(prim, p, 0, p->mode == LX_NURB_MODE_ADAPTIVE ? 1 : 0);
}

