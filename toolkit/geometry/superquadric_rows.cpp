// Samples of superellipsoids and supertoroids by rows of constant latitude.
#include "toolkit/geometry/superquadric_rows.h"

#include <cmath>
#include <cstdlib>

#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/vecmath.h"

namespace {

// Computes points, and on request normals and tangents, along one row of a superquadric at a fixed
// latitude. One shared set of three rows serves every caller: LX_Superq_Alloc_Rows sizes it,
// calc_superq_row fills the row it is told to, and free_superq_memory releases it. Allocating
// again frees the previous rows, so older row pointers become invalid.
LX_Superq_Rows work{};

LdHVector* row_alloc(int entries) {
  return static_cast<LdHVector*>(
      LX_Alloc_Mem("render_superquadric()", 1, 0, static_cast<std::int64_t>(entries) * sizeof(LdHVector)));
}

float abs_pow(float c, float e) { return std::fabs(superq_signed_power(c, e)); }

}  // namespace

float superq_signed_power(float a, float p) {
  const float m = std::fabs(a);
  const float sign = a < 0.0f ? -1.0f : 1.0f;
  // Tested before the base, so 0 to the power 0 gives 1, and a negative exponent never reaches
  // pow, where a zero base would give infinity.
  if (p <= 1e-6f) return sign;
  if (m < 1e-6f) return 0.0f;
  if (p == 1.0f) return a;
  return sign * static_cast<float>(std::pow(static_cast<double>(m), static_cast<double>(p)));
}

void init_superq_pointers() { work = {}; }

void free_superq_memory() {
  for (int i = 0; i < 3; ++i) {
    std::free(work.points[i]);
    std::free(work.normals[i]);
    std::free(work.utangents[i]);
    std::free(work.vtangents[i]);
  }
  // Clearing the pointers makes a second free harmless.
  init_superq_pointers();
}

// Rows that were not asked for stay null, so the flags here must cover those later set in the row
// parameters. calc_superq_row writes usub + 1 entries, which entries must allow for.
LX_Superq_Rows* LX_Superq_Alloc_Rows(int entries, bool normals, bool tangents) {
  free_superq_memory();
  for (int i = 0; i < 3; ++i) {
    work.points[i] = row_alloc(entries);
    if (normals) work.normals[i] = row_alloc(entries);
    if (tangents) {
      work.utangents[i] = row_alloc(entries);
      work.vtangents[i] = row_alloc(entries);
    }
  }
  return &work;
}

void calc_superq_row(LX_Superq_Rows* rows, int which, float sin_phi, float cos_phi, const LX_Superq_Row_Params& p,
                     bool ring) {
  const float e1 = p.e1, e2 = p.e2;
  float theta = p.theta0;
  for (int k = 0; k <= p.usub; ++k, theta += p.dtheta) {
    const float st = std::sin(theta), ct = std::cos(theta);
    const float b = ring ? p.ring_radius : superq_signed_power(cos_phi, e1) + p.ring_radius;
    float x = b * superq_signed_power(ct, e2);
    const float y = superq_signed_power(sin_phi, e1);
    float z = b * superq_signed_power(st, e2);
    float nx = 0, ny = 0, nz = 0;
    if (p.normals) {
      // Normals use the exponents 2 - e1 and 2 - e2; with both at 1 they equal the point on a unit
      // sphere.
      const float cp = superq_signed_power(cos_phi, 2.0f - e1);
      nx = cp * superq_signed_power(ct, 2.0f - e2);
      ny = superq_signed_power(sin_phi, 2.0f - e1);
      nz = cp * superq_signed_power(st, 2.0f - e2);
    }
    float U[3] = {0, 0, 0}, V[3] = {0, 0, 0};
    if (p.tangents) {
      U[0] = e2 * abs_pow(ct, e2 - 1.0f) * st;
      U[2] = -e2 * abs_pow(st, e2 - 1.0f) * ct;
      const float dc = e1 * abs_pow(cos_phi, e1 - 1.0f) * sin_phi;
      V[0] = -dc * superq_signed_power(ct, e2);
      V[1] = e1 * abs_pow(sin_phi, e1 - 1.0f) * cos_phi;
      V[2] = -dc * superq_signed_power(st, e2);
    }
    if (p.twist != 0.0f) {
      const float a = p.twist * (y + 1.0f) * 0.5f;
      const float c = std::cos(a), s = std::sin(a);
      const float ht = p.twist * 0.5f;
      if (p.normals) {
        ny += ht * (nx * z - nz * x);
        const float nx2 = nx * c + nz * s;
        nz = -nx * s + nz * c;
        nx = nx2;
      }
      if (p.tangents) {
        const float ux = U[0] * c + U[2] * s;
        U[2] = -U[0] * s + U[2] * c;
        U[0] = ux;
        // Only the direction matters, as the result is normalized again after scaling.
        LX_Normalize(V);
        const float vx = V[0] * c + V[2] * s - V[1] * ht * (x * s - z * c);
        V[2] = -V[0] * s + V[2] * c - V[1] * ht * (x * c + z * s);
        V[0] = vx;
      }
      const float x2 = x * c + z * s;
      z = -x * s + z * c;
      x = x2;
    }
    if (p.taper != 0.0f) {
      // With taper 1 the section shrinks to nothing at y = -1, is half size at y = 0 and full size
      // at y = 1. A taper of 0 skips the block.
      const float f = (y + 1.0f) * p.taper * 0.5f;
      const float ht = p.taper * 0.5f;
      if (p.normals) {
        nx *= f;
        nz *= f;
        // Uses nx and nz already multiplied by f but x and z not yet, so the order of these lines
        // matters.
        ny = f * f * ny - ht * (nx * x + nz * z);
      }
      if (p.tangents) {
        V[0] = V[0] * f + ht * V[1] * x;
        V[2] = V[2] * f + ht * V[1] * z;
      }
      x *= f;
      z *= f;
    }
    rows->points[which][k] = {x * p.sx, y * p.sy, z * p.sz, 1.0f};
    if (p.normals) {
      LdHVector& n = rows->normals[which][k];
      // Normals are divided by the scale where points are multiplied, which keeps them
      // perpendicular under uneven scaling; no scale may be 0.
      n = {nx / p.sx, ny / p.sy, nz / p.sz, 1.0f};
      LX_Normalize(&n.x);
    }
    if (p.tangents) {
      LdHVector& u = rows->utangents[which][k];
      u = {U[0] * p.sx, 0.0f, U[2] * p.sz, 1.0f};
      LX_Normalize(&u.x);
      LdHVector& v = rows->vtangents[which][k];
      v = {V[0] * p.sx, V[1] * p.sy, V[2] * p.sz, 1.0f};
      LX_Normalize(&v.x);
    }
  }
}
