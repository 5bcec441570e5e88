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

bool finite_parts(const LdAffineParts& p) {
  for (double v : {p.t.x, p.t.y, p.t.z, p.k.x, p.k.y, p.k.z, p.q.x, p.q.y, p.q.z, p.q.w, p.u.x, p.u.y, p.u.z, p.u.w})
    if (!std::isfinite(v)) return false;
  return std::isfinite(p.f);
}

bool finite_matrix(const LdMatrix& m) {
  for (const auto& row : m.m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

// A matrix that float cannot split into its parts (an axis flattened to
// nearly nothing): its move, and a scale of its longest row, the rest
// left to the fold beneath the node.
LdAffineParts bare_parts(const LdMatrix& m) {
  LdAffineParts parts;
  parts.t = {m.m[3][0], m.m[3][1], m.m[3][2]};
  parts.q = parts.u = {0.0, 0.0, 0.0, 1.0};
  parts.f = 1.0f;
  double longest = 0.0;
  for (int r = 0; r < 3; ++r)
    longest = std::max(longest, std::hypot(double{m.m[r][0]}, double{m.m[r][1]}, double{m.m[r][2]}));
  if (!(longest > 0.0) || !std::isfinite(longest) || longest > 1e30) longest = 1.0;
  parts.k = {longest, longest, longest};
  return parts;
}

LdMatrix from_parts(const LdAffineParts& parts) {
  LdMatrix out;
  Lx_Matrix_AffineParts2Matrix(&parts, &out);
  return out;
}

LdMatrix rebuilt(const LdMatrix& m, bool keep_stretch_axes, bool keep_mirror) {
  LdAffineParts parts;
  Lx_Matrix_DecomposeAffine(&m, &parts);
  if (!finite_parts(parts)) parts = bare_parts(m);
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
  LdMatrix out = from_parts(parts);
  if (!LX_Invertible(out)) out = from_parts(bare_parts(m));
  if (!LX_Invertible(out)) {
    // Scales float cannot invert: the move alone.
    Lx_Matrix_Identity(&out);
    for (int j = 0; j < 3; ++j) out.m[3][j] = std::isfinite(m.m[3][j]) ? m.m[3][j] : 0.0f;
  }
  return out;
}

LdMatrix product(const LdMatrix& a, const LdMatrix& b) {
  LdMatrix out;
  matrix_mult_2(&a, &b, &out);
  return out;
}

// Whether m flattens an axis to below kFlattest of its largest stretch.
bool flattens(const LdMatrix& m) {
  LdAffineParts parts;
  Lx_Matrix_DecomposeAffine(&m, &parts);
  if (!finite_parts(parts)) return true;
  const double largest = std::max({parts.k.x, parts.k.y, parts.k.z});
  const double least = std::min({parts.k.x, parts.k.y, parts.k.z});
  return !(largest > 0.0) || !(least >= kFlattest * largest);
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

void LX_Node_Parts(const LdMatrix& m, LdAffineParts* parts) {
  Lx_Matrix_DecomposeAffine(&m, parts);
  if (finite_parts(*parts)) return;
  const LdMatrix held = LX_Position_Rotation_Signed_Scale(m);
  Lx_Matrix_DecomposeAffine(&held, parts);
  if (!finite_parts(*parts)) *parts = bare_parts(held);
}

bool LX_Invertible(const LdMatrix& m, LdMatrix* inverse) {
  if (!finite_matrix(m)) return false;
  LdMatrix out;
  if (!Lx_Matrix_Invert(&m, &out) || !finite_matrix(out)) return false;
  if (inverse) *inverse = out;
  return true;
}

LdMatrix LX_Own_If_Alike(const LdMatrix& own, const LdMatrix& needed) {
  return LX_Places_Alike(own, needed) ? own : needed;
}

LX_Node_Placement LX_Place_Held(const LdMatrix& world, const LdMatrix& held, const LdMatrix* parent_placed) {
  LX_Node_Placement out;
  out.written = held;
  out.placed = parent_placed ? product(held, *parent_placed) : held;
  out.folded = !LX_Places_Alike(out.placed, world);
  // Where the file places the node as the scene does, the points keep
  // the scene's own numbers.
  if (!out.folded && LX_Invertible(world)) out.placed = world;
  if (!LX_Invertible(out.placed)) {
    Lx_Matrix_Identity(&out.placed);
    out.folded = true;
  }
  return out;
}

LX_Node_Placement LX_Place_Node(const LdMatrix& world, const LdMatrix* own, const LdMatrix* parent_world,
                                const LdMatrix* parent_placed, LX_Node_Hold hold) {
  // Relative to the parent's world matrix; where that flattens an axis
  // (its inverse, if any, would magnify float's rounding a million-fold),
  // relative to the frame the file places the parent at, which never does.
  LdMatrix inverse;
  LdMatrix local = world;
  if (parent_world && !flattens(*parent_world) && LX_Invertible(*parent_world, &inverse))
    local = product(world, inverse);
  else if (parent_placed && LX_Invertible(*parent_placed, &inverse))
    local = product(world, inverse);
  if (!finite_matrix(local)) local = own ? *own : world;
  if (own) local = LX_Own_If_Alike(*own, local);
  const LdMatrix held = hold(local);
  LX_Node_Placement out = LX_Place_Held(world, held, parent_placed);
  if (LX_Places_Alike(held, local) && LX_Invertible(local)) out.written = local;
  return out;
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
