// Texture projection: the derivation of the projection record's axes, and
// the projection of a polygon's vertices to
// (u, v) by the planar, box, spherical and cylindrical models, with the
// seam repair that keeps a polygon's u values continuous.
#include "toolkit/surfaces/texture_projection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/pipeline_polygon.h"

namespace {

// Gives each vertex of a polygon its (u, v) and, on request, a pair of tangents.
// project_texture_coords takes its frame from the projection record or from defaults, brings
// vertices into the projection space, and projects them one by one. A second pass then works on
// the whole polygon: flat models get a spread when one coordinate is constant, and angular models
// get u values that run on past 1 across the seam. That pass relies on all of the polygon's
// coordinates being written first.
constexpr float kInvPi = 0.3183098f;
constexpr float kInvTwoPi = 0.15915494f;

float dot(const LdVector& a, const LdVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
LdVector add(const LdVector& a, const LdVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
LdVector sub(const LdVector& a, const LdVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
LdVector scale(const LdVector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
LdVector neg(const LdVector& a) { return {-a.x, -a.y, -a.z}; }
LdVector cross(const LdVector& a, const LdVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Angle around the axis as a fraction of a turn, growing from u towards -w: d along u gives 0,
// along -w 0.25, along w 0.75. atan2 yields -0.5 to 0.5, and adding 1 moves the negative half up.
float angle_u(const LdVector& d, const LdVector& u, const LdVector& w) {
  float value = std::atan2(-dot(d, w), dot(d, u)) * kInvTwoPi;
  if (value < 0.0f) value += 1.0f;
  return value;
}

// Normalised a, or fallback when a cannot be normalised.
LdVector unit_or(LdVector a, const LdVector& fallback) {
  if (LX_Normalize(&a.x) < 0.0f) return fallback;
  return a;
}

// The matrix that carries a vertex into the projection space; null for none.
const LdMatrix* space_matrix(std::int16_t space, const Comm_Type* instance, const LdMatrix* world) {
  // A null result means that vertices are used as they stand, which is also the outcome for
  // primitive space.
  switch (space) {
    case LX_TXTRPROJ_OBJECT: {
      const Comm_Type* master = instance ? LX_Master_Of(instance) : nullptr;
      return master ? master->matrix : nullptr;
    }
    case LX_TXTRPROJ_INSTANCE:
      return instance ? instance->matrix : nullptr;
    case LX_TXTRPROJ_WORLD:
      return world;
    default:
      return nullptr;
  }
}

bool below_half(float u) { return u < 0.5f; }

}  // namespace

// Returns 0 when the axes were derived and 1 otherwise.
int compute_txtrproj_params(LdTxtrParam* r) {
  return LX_Derive_Txtr_Projection(r, "compute_txtrproj_params()") == LX_TXTRPROJ_DERIVED ? 0 : 1;
}

// Without a record the projection is orthographic on unit axes, so u is x and v is y. Coordinates
// go to P->textures, which must hold n entries.
void project_texture_coords(LX_Poly_Pipeline_Info* P, int n, const LdTxtrParam* R, const Comm_Type* instance,
                            const LdMatrix* world, const LdMatrix* inverse, bool tangents) {
  if (!P || n <= 0 || !P->textures || !P->vertices) return;
  std::int16_t model = LX_TXTRPROJ_ORTHOGRAPHIC, space = LX_TXTRPROJ_PRIMITIVE;
  LdVector O{0, 0, 0}, U{1, 0, 0}, V{0, 1, 0}, W{0, 0, 1};
  float lu = 1, lv = 1, lw = 1;
  if (R) {
    model = R->model, space = R->space;
    O = R->origin, U = R->u_axis, V = R->v_axis, W = R->w_axis;
    lu = R->u_length, lv = R->v_length, lw = R->w_length;
  }
  // Unknown models are refused before any coordinate is written.
  if (model != LX_TXTRPROJ_ORTHOGRAPHIC && model != LX_TXTRPROJ_BOX && model != LX_TXTRPROJ_SPHERICAL &&
      model != LX_TXTRPROJ_CYLINDRICAL) {
    LX_Default_Reached("project_texture_coords()");
    return;
  }
  const LdMatrix* M = space_matrix(space, instance, world);

  // The box model becomes a flat projection onto one face, chosen by the largest component of the
  // facet normal along the axes.
  if (model == LX_TXTRPROJ_BOX) {
    LdVector N{0, 0, 1};
    if (P->facet_normal) N = {P->facet_normal[0], P->facet_normal[1], P->facet_normal[2]};
    else makenormal(P->vertices, static_cast<std::int16_t>(n), &N.x);
    if (space == LX_TXTRPROJ_OBJECT || space == LX_TXTRPROJ_INSTANCE) {
      if (M) {
        LdMatrix inv;
        // Normals are transformed with the inverse matrix. Object and instance space compute it
        // here; for world space the caller supplies it.
        InvertMatrix(M, &inv);
        norm_xform_tuple(&N.x, &N.x, &inv);
      }
    } else if (space == LX_TXTRPROJ_WORLD && inverse) {
      norm_xform_tuple(&N.x, &N.x, inverse);
    }
    const float du = dot(N, U), dv = dot(N, V), dw = dot(N, W);
    const float big = std::max({std::fabs(du), std::fabs(dv), std::fabs(dw)});
    // Ties go to U, then V. Each case moves the origin and turns the axes so that the image is not
    // mirrored seen from outside. With unit axes and normal (1, 0, 0), O becomes (1, 0, 1) and U
    // (0, 0, -1), so u runs from 0 at z = 1 to 1 at z = 0.
    if (std::fabs(du) == big) {
      if (du > 0) {
        O = add(O, add(scale(U, lu), scale(W, lw)));
        U = neg(W);
      } else {
        U = W;
      }
      // U now runs along W, so it must be divided by W's length.
      lu = lw;
    } else if (std::fabs(dv) == big) {
      if (dv > 0) {
        O = add(O, add(scale(W, lw), scale(V, lv)));
        V = neg(W);
      } else {
        O = add(O, add(scale(U, lu), scale(W, lw)));
        U = neg(U);
        V = neg(W);
      }
      lv = lw;
    } else if (!(dw > 0)) {
      O = add(O, scale(U, lu));
      U = neg(U);
    }
  }

  LdHVector* tu = P->utangents ? P->utangents : temp_tangentu_array;
  LdHVector* tv = P->vtangents ? P->vtangents : temp_tangentv_array;
  // Tangents need a place for both: the polygon's own arrays or the shared temporary ones.
  const bool write_tangents = tangents && tu && tv;
  const bool angular = model == LX_TXTRPROJ_SPHERICAL || model == LX_TXTRPROJ_CYLINDRICAL;
  int seam = -1;
  LdVector* t = P->textures;

  for (int i = 0; i < n; ++i) {
    t[i].z = 1.0f;
    // Works on a copy, so the polygon's vertices keep their own space.
    LdHVector p = P->vertices[i];
    p.w = 1.0f;
    if (M) xform_tuple(&p, &p, M);
    LdVector D = sub({p.x, p.y, p.z}, O);
    LdVector Tu = U, Tv = V;
    if (model == LX_TXTRPROJ_ORTHOGRAPHIC || model == LX_TXTRPROJ_BOX) {
      t[i].x = dot(D, U) / lu;
      t[i].y = dot(D, V) / lv;
    } else if (model == LX_TXTRPROJ_SPHERICAL) {
      const bool degenerate = LX_Normalize(&D.x) < 0.0f;
      const float h = dot(D, V);
      if (degenerate) {
        t[i].x = 0.0f;
        t[i].y = 0.5f;
      } else {
        // From 0 at the lower pole through 0.5 at the equator to 1 at the upper. The tests on h
        // keep rounding from pushing acos outside its domain.
        float v = h > 1 ? 1.0f : h < -1 ? 0.0f : 1.0f - std::acos(h) * kInvPi;
        t[i].y = v;
        // At a pole the angle has no meaning, so u is fixed at 0.
        t[i].x = (v > 0.99999f || v < 1e-5f) ? 0.0f : angle_u(D, U, W);
      }
      if (write_tangents) {
        // V crossed with the part of D perpendicular to it points the way u grows; D crossed with
        // that points the way v grows.
        Tu = unit_or(cross(V, sub(D, scale(V, h))), U);
        Tv = degenerate ? neg(W) : unit_or(cross(D, Tu), neg(W));
      }
    } else {
      t[i].x = angle_u(D, U, W);
      t[i].y = dot(D, V) / lv;
      if (write_tangents) {
        Tu = unit_or(cross(V, sub(D, scale(V, t[i].y))), U);
        Tv = V;
      }
    }
    if (write_tangents) {
      tu[i] = {Tu.x, Tu.y, Tu.z, 1.0f};
      tv[i] = {Tv.x, Tv.y, Tv.z, 1.0f};
    }
    // Remembers the first edge whose ends lie in different halves of the u range; the repair below
    // starts there.
    if (angular && i >= 1 && seam < 0) {
      if (below_half(t[i - 1].x) != below_half(t[i].x)) seam = i - 1;
      else if (i == n - 1 && below_half(t[n - 1].x) != below_half(t[0].x)) seam = n - 1;
    }
  }

  if (!angular && n >= 2) {
    // A polygon seen edge-on still gets a spread of coordinates.
    float su = 0, sv = 0;
    bool u_flat = true, v_flat = true;
    for (int j = 1; j <= n; ++j) {
      const int k = j == n ? 0 : j;
      // Spreads are measured from the last vertex; k wraps to 0 so that the first is covered too.
      const float du = std::fabs(t[k].x - t[n - 1].x), dv = std::fabs(t[k].y - t[n - 1].y);
      if (du > 1e-5f) u_flat = false, su = std::max(su, du);
      if (dv > 1e-5f) v_flat = false, sv = std::max(sv, dv);
    }
    if (u_flat) {
      // The measured v spread serves as the width. For u all 0.3 and v of 0, 0, 2, 2, sv is 2 and
      // the corners become (0, 0), (2, 0), (2, 2), (0, 2).
      t[1].x = std::fabs(t[1].y - t[0].y) < 1e-4f ? sv : 0.0f;
      for (int k = 2; k <= n - 2; ++k) t[k].x = sv;
      t[0].x = t[n - 1].x = 0.0f;
    }
    if (v_flat) {
      t[1].y = std::fabs(t[1].x - t[0].x) < 1e-4f ? su : 0.0f;
      for (int k = 2; k <= n - 2; ++k) t[k].y = su;
      t[0].y = t[n - 1].y = 0.0f;
    }
  }

  // Walks once round the polygon from the seam edge, adding 1 to low u values reached across the
  // wrap. For u of 0.9, 0.95, 0.1, 0.05 the seam is 1 and the result is 0.9, 0.95, 1.1, 1.05.
  if (angular && seam >= 0) {
    float offset = 0.0f;
    for (int step = 0; step < n; ++step) {
      const int j = (seam + step) % n;
      const int k = (j + 1) % n;
      const float uj = t[j].x, uk = t[k].x;
      if (uj < 0.5f && uk >= 0.5f) {
        // An edge counts as crossing the wrap only if that way is shorter than half a turn. The
        // cap at 1 allows for a neighbour that was already shifted.
        if (1.0f - std::min(uk, 1.0f) + uj < 0.5f) {
          t[j].x = uj + 1.0f;
          offset = 0.0f;
        }
      } else if (uj >= 0.5f && uk < 0.5f) {
        if (1.0f - std::min(uj, 1.0f) + uk < 0.5f) offset = 1.0f;
      } else {
        t[j].x = uj + offset;
      }
    }
  }

  if (write_tangents) P->has_tangents = 1;
}
