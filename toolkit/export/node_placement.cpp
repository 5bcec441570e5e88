// Node placement for files of position, rotation and scale (see
// node_placement.h).
#include "toolkit/export/node_placement.h"

#include <algorithm>
#include <cmath>

#include "toolkit/animation/scene_eval.h"
#include "toolkit/runtime/api/lx_math.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"

namespace {

// A stretch factor below this share of the largest leaves a frame that its
// readers cannot invert back to the points (a flattened axis, or one that a
// float cannot tell from flat).
constexpr double kFlattest = 1e-3;

LdMatrix rebuilt(const LdMatrix& m, bool keep_stretch_axes, bool keep_mirror) {
  LdAffineParts parts;
  Lx_Matrix_DecomposeAffine(&m, &parts);
  if (!keep_stretch_axes) parts.u = {0.0, 0.0, 0.0, 1.0};
  if (!keep_mirror) parts.f = 1.0f;
  // Such an axis keeps the largest factor; its flattening is folded into
  // what is written beneath the node, as a shear is.
  const double largest = std::max({parts.k.x, parts.k.y, parts.k.z});
  if (!(largest > 0.0) || !std::isfinite(largest)) {
    parts.k = {1.0, 1.0, 1.0};
  } else {
    for (int i = 0; i < 3; ++i)
      if (!(parts.k[i] >= kFlattest * largest)) parts.k[i] = largest;
  }
  LdMatrix out;
  Lx_Matrix_AffineParts2Matrix(&parts, &out);
  return out;
}

LdMatrix product(const LdMatrix& a, const LdMatrix& b) {
  LdMatrix out;
  matrix_mult_2(&a, &b, &out);
  return out;
}

}  // namespace

LdMatrix LX_Position_Rotation_Scale(const LdMatrix& m) { return rebuilt(m, false, false); }

LdMatrix LX_Position_Rotation_Signed_Scale(const LdMatrix& m) { return rebuilt(m, false, true); }

LdMatrix LX_Without_Mirror(const LdMatrix& m) { return rebuilt(m, true, false); }

bool LX_Places_Alike(const LdMatrix& a, const LdMatrix& b) {
  // Relative to the size of the linear part, so that a stretch of 1000 and
  // a move of 1e6 are judged by the float rounding of their own size.
  float size = 1.0f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) size = std::max({size, std::fabs(a.m[i][j]), std::fabs(b.m[i][j])});
  constexpr float kRounding = 1e-4f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (!(std::fabs(a.m[i][j] - b.m[i][j]) <= kRounding * size)) return false;
  for (int j = 0; j < 3; ++j) {
    const float reach = size + std::fabs(a.m[3][j]) + std::fabs(b.m[3][j]);
    if (!(std::fabs(a.m[3][j] - b.m[3][j]) <= kRounding * reach)) return false;
  }
  return true;
}

LdMatrix LX_Relative_To_Placed(const LdMatrix& world, const LdMatrix* parent_placed) {
  if (!parent_placed) return world;
  LdMatrix inverse;
  if (!Lx_Matrix_Invert(parent_placed, &inverse)) return world;
  return product(world, inverse);
}

LdMatrix LX_Placed_Frame(const LdMatrix& world, const LdMatrix& held, const LdMatrix& needed,
                         const LdMatrix* parent_placed, bool* folded) {
  *folded = !LX_Places_Alike(held, needed);
  if (!*folded) return world;
  return parent_placed ? product(held, *parent_placed) : held;
}

LdMatrix LX_Keyed_Placement(Comm_Type* instance) {
  LdMatrix keys;
  LX_Anim_EvaluateInstanceKeys(curr_scene->anim_current, instance, &keys);
  const LX_Instance_Struct* record = LX_Instance_Of(instance);
  const LdAxes* axes = record ? record->axes : nullptr;
  LdMatrix inverse;
  if (!(axes && (axes->axes_valid || axes->origin_valid) && Lx_Matrix_Invert(&axes->axes, &inverse))) return keys;
  return product(inverse, keys);
}

void LX_Report_Keyed_Fold(const char* caller, const char* instance, const char* format) {
  Lx_Report_Error(LX_WARNING, "WARN_EXPORT_KEYED_FOLD", caller, instance ? instance : "", format);
}
