// Basis-weight tables and grid-point evaluation of bicubic patches: every
// weight is computed once per table build, a grid point then costs weighted
// sums only.
#include "toolkit/geometry/patch_evaluator.h"

#include <vector>

#include "toolkit/geometry/primitive_records.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"

namespace {

// Blends the 16 control points of a bicubic sub-patch with weights looked up by step number, all
// kept in one shared state, ev. LX_Patch_Tables_For has to run before patch_eval_point: it resizes
// everything through Reset_Patch_Subdivisions when the subdivision counts differ, and only refills
// the tables through patch_fill_basis_tables when a basis or its parameters differ.
// patch_eval_point then reads the tables at steps s and t without checking that they exist.
struct Direction_Tables {
  std::vector<float> param;
  std::vector<float> weight[4];
  std::vector<float> dweight[4];
};

struct Evaluator {
  std::int16_t ubasis = LX_BASIS_BETA, vbasis = LX_BASIS_BETA;
  float uparams[2] = {1.0f, 0.0f}, vparams[2] = {1.0f, 0.0f};
  std::int16_t usub = -1, vsub = -1;
  bool present = false;
  Direction_Tables u, v;
  std::vector<LX_Patch_Point> rows[2];
  std::int64_t builds = 0;
} ev;

// Weight j at step s is (h^3, h^2, h, 1) times column j of the basis matrix; the derivative uses
// (3h^2, 2h, 1, 0). With n = 4 and s = 1, h is 0.25 and the powers are 0.015625, 0.0625, 0.25 and
// 1. The tables must already hold n + 1 entries, and n must not be 0.
void fill_direction(Direction_Tables& d, std::int16_t basis, const float params[2], std::int16_t n) {
  LdMatrix m;
  setup_bicubic_matrix(&m, basis, params[0], params[1]);
  for (int s = 0; s <= n; ++s) {
    const float h = static_cast<float>(s) / static_cast<float>(n);
    d.param[s] = h;
    for (int j = 0; j < 4; ++j) {
      d.weight[j][s] = h * h * h * m.m[0][j] + h * h * m.m[1][j] + h * m.m[2][j] + m.m[3][j];
      d.dweight[j][s] = 3.0f * h * h * m.m[0][j] + 2.0f * h * m.m[1][j] + m.m[2][j];
    }
  }
}

void size_direction(Direction_Tables& d, std::int16_t n) {
  d.param.assign(n + 1, 0.0f);
  for (int j = 0; j < 4; ++j) {
    d.weight[j].assign(n + 1, 0.0f);
    d.dweight[j].assign(n + 1, 0.0f);
  }
}

}  // namespace

void patch_fill_basis_tables(std::int16_t ubasis, const float uparams[2], std::int16_t usub, std::int16_t vbasis,
                             const float vparams[2], std::int16_t vsub) {
  fill_direction(ev.u, ubasis, uparams, usub);
  fill_direction(ev.v, vbasis, vparams, vsub);
  ev.ubasis = ubasis;
  ev.vbasis = vbasis;
  ev.uparams[0] = uparams[0];
  ev.uparams[1] = uparams[1];
  ev.vparams[0] = vparams[0];
  ev.vparams[1] = vparams[1];
}

void Free_Patch_Subdivisions() {
  // The bases and their parameters stay in ev, because Reset_Patch_Subdivisions frees first and
  // then rebuilds from them.
  ev.usub = ev.vsub = -1;
  if (ev.present) {
    ev.u = {};
    ev.v = {};
    ev.rows[0] = {};
    ev.rows[1] = {};
  }
  ev.present = false;
}

void Reset_Patch_Subdivisions(std::int16_t usub, std::int16_t vsub) {
  Free_Patch_Subdivisions();
  // Counts below 1 leave no tables and present false, so the next LX_Patch_Tables_For tries a full
  // build again.
  if (usub < 1 || vsub < 1) return;
  ev.usub = usub;
  ev.vsub = vsub;
  size_direction(ev.u, usub);
  size_direction(ev.v, vsub);
  ev.rows[0].assign(usub + 1, LX_Patch_Point{});
  ev.rows[1].assign(usub + 1, LX_Patch_Point{});
  ev.present = true;
  ++ev.builds;
  const float up[2] = {ev.uparams[0], ev.uparams[1]}, vp[2] = {ev.vparams[0], ev.vparams[1]};
  patch_fill_basis_tables(ev.ubasis, up, usub, ev.vbasis, vp, vsub);
}

void LX_Patch_Tables_For(const LX_Patch_Struct* p, std::int16_t usub, std::int16_t vsub) {
  if (!ev.present || usub != ev.usub || vsub != ev.vsub) {
    // The settings go into ev first, since Reset_Patch_Subdivisions fills its tables from there.
    ev.ubasis = p->ubasis;
    ev.vbasis = p->vbasis;
    ev.uparams[0] = p->u1;
    ev.uparams[1] = p->u2;
    ev.vparams[0] = p->v1;
    ev.vparams[1] = p->v2;
    Reset_Patch_Subdivisions(usub, vsub);
    return;
  }
  if (p->ubasis != ev.ubasis || p->u1 != ev.uparams[0] || p->u2 != ev.uparams[1] || p->vbasis != ev.vbasis ||
      p->v1 != ev.vparams[0] || p->v2 != ev.vparams[1]) {
    const float up[2] = {p->u1, p->u2}, vp[2] = {p->v1, p->v2};
    patch_fill_basis_tables(p->ubasis, up, usub, p->vbasis, vp, vsub);
  }
}

std::int64_t LX_Patch_Table_Builds() { return ev.builds; }

LX_Patch_Point* LX_Patch_Row(int which) { return ev.rows[which & 1].data(); }

void patch_eval_point(int s, int t, const LdHVector* const ctrl[4][4], LX_Patch_Point* out, int c0, int r0, int nu,
                      int nv, const LX_Patch_Wants& wants) {
  if (wants.textures) {
    const float fs = static_cast<float>(s) / ev.usub, ft = static_cast<float>(t) / ev.vsub;
    // A grid of nu columns has nu - 3 windows. With nu = 7, c0 = 1 and fs = 0.5 the coordinate is
    // 1.5 / 4 = 0.375; a 4 x 4 grid has one window, so fs and ft serve directly.
    if (nu == 4 && nv == 4) out->texture = {fs, ft, 0.0f};
    else out->texture = {(fs + c0) / static_cast<float>(nu - 3), (ft + r0) / static_cast<float>(nv - 3), 0.0f};
  }
  float bu[4], bv[4];
  for (int j = 0; j < 4; ++j) {
    bu[j] = ev.u.weight[j][s];
    bv[j] = ev.v.weight[j][t];
  }
  float p[3] = {0, 0, 0};
  // Each control row is blended along u first, then the four results along v.
  for (int k = 0; k < 4; ++k) {
    float row[3] = {0, 0, 0};
    for (int j = 0; j < 4; ++j) {
      row[0] += bu[j] * ctrl[k][j]->x;
      row[1] += bu[j] * ctrl[k][j]->y;
      row[2] += bu[j] * ctrl[k][j]->z;
    }
    for (int i = 0; i < 3; ++i) p[i] += bv[k] * row[i];
  }
  out->point = {p[0], p[1], p[2], 1.0f};
  if (!wants.normals && !wants.tangents) return;
  float du[3] = {0, 0, 0}, dv[3] = {0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const float dbv = ev.v.dweight[k][t];
    for (int j = 0; j < 4; ++j) {
      const float dbu = ev.u.dweight[j][s];
      const LdHVector& c = *ctrl[k][j];
      du[0] += bv[k] * dbu * c.x;
      du[1] += bv[k] * dbu * c.y;
      du[2] += bv[k] * dbu * c.z;
      dv[0] += dbv * bu[j] * c.x;
      dv[1] += dbv * bu[j] * c.y;
      dv[2] += dbv * bu[j] * c.z;
    }
  }
  // Also runs when only tangents are wanted. The operands are not yet normalized, and swapping
  // them would flip the normal.
  cross_prod(du, dv, &out->normal);
  if (wants.tangents) {
    out->utangent = {du[0], du[1], du[2], 1.0f};
    out->vtangent = {dv[0], dv[1], dv[2], 1.0f};
    // If either tangent cannot be normalized both are replaced, so the pair stays perpendicular;
    // its cross product (0, 1, 0) equals the fallback normal below.
    if (LX_Normalize(&out->utangent.x) < 0.0f || LX_Normalize(&out->vtangent.x) < 0.0f) {
      out->utangent = {0, 0, 1, 1};
      out->vtangent = {1, 0, 0, 1};
    }
  }
  if (LX_Normalize(&out->normal.x) < 0.0f) out->normal = {0, 1, 0, 1};
}
