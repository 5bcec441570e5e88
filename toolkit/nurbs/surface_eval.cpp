// Surface evaluation: positions, first and second partial derivatives of the
// rational surface, the unit normal, and the box of the net.
#include "toolkit/nurbs/surface_eval.h"

#include <algorithm>
#include <cmath>

#include "toolkit/nurbs/nlib_internal.h"

namespace nlib {

// Evaluates a rational surface by summing the (p + 1)(q + 1) control points around (u, v),
// weighted by products of basis functions, and then dividing out the weight. N_surnor builds the
// unit normal from the first derivatives. N_surbox boxes the control points, and its diagonal sets
// the tolerance for the two shape tests. Those sample positions only, at order 0, to tell whether
// opposite edges coincide or a parameter segment shrinks to one point.
bool surface_point(const NL_Surface& s, double u, double v, int order, SurfacePoint* out) {
  const int p = s.p, q = s.q;
  u = std::clamp(u, s.U[p], s.U[s.n + 1]);
  v = std::clamp(v, s.V[q], s.V[s.m + 1]);
  const int su = find_span(s.n, p, u, s.U), sv = find_span(s.m, q, v, s.V);
  double Nu[3 * (kMaxDegree + 1)], Nv[3 * (kMaxDegree + 1)];
  ders_basis_funs(su, u, p, order, s.U, Nu);
  ders_basis_funs(sv, v, q, order, s.V, Nv);
  // A[k][l]: homogeneous derivative d^k/du^k d^l/dv^l, k + l <= order.
  double A[3][3][4];
  // Only entries with k + l <= order are cleared, filled and read. Order 0 leaves the first
  // derivatives at zero and the second ones unset.
  for (int k = 0; k <= order; ++k)
    for (int l = 0; l + k <= order; ++l) A[k][l][0] = A[k][l][1] = A[k][l][2] = A[k][l][3] = 0.0;
  for (int i = 0; i <= p; ++i) {
    const NL_HPoint* row = s.Pw[su - p + i];
    for (int j = 0; j <= q; ++j) {
      const NL_HPoint& h = row[sv - q + j];
      // The marker values for a missing z or weight are read as 0 and 1, so flat and non-rational
      // nets take the same path.
      const double P[4] = {h.x, h.y, h.z == NL_NOZ ? 0.0 : h.z, h.w == NL_NOWEIGHT ? 1.0 : h.w};
      for (int k = 0; k <= order; ++k)
        for (int l = 0; l + k <= order; ++l) {
          const double b = Nu[k * (p + 1) + i] * Nv[l * (q + 1) + j];
          if (b == 0.0) continue;
          for (int d = 0; d < 4; ++d) A[k][l][d] += b * P[d];
        }
    }
  }
  const double w = A[0][0][3];
  // Written as a negated comparison so that a NaN weight fails too. Nothing has been stored in out
  // at this point.
  if (!(std::fabs(w) > 1e-300)) return false;
  for (int d = 0; d < 3; ++d) {
    const double S = A[0][0][d] / w;
    // The quotient rule, each order using the results of the lower one. With A = 4, w = 2, Au = 6
    // and wu = 1, S is 2 and Su is (6 - 1 * 2) / 2 = 2.
    const double Su = order >= 1 ? (A[1][0][d] - A[1][0][3] * S) / w : 0.0;
    const double Sv = order >= 1 ? (A[0][1][d] - A[0][1][3] * S) / w : 0.0;
    out->S[d] = S, out->Su[d] = Su, out->Sv[d] = Sv;
    if (order >= 2) {
      out->Suu[d] = (A[2][0][d] - 2 * A[1][0][3] * Su - A[2][0][3] * S) / w;
      out->Svv[d] = (A[0][2][d] - 2 * A[0][1][3] * Sv - A[0][2][3] * S) / w;
      out->Suv[d] = (A[1][1][d] - A[1][0][3] * Sv - A[0][1][3] * Su - A[1][1][3] * S) / w;
    }
  }
  return true;
}

}  // namespace nlib

using namespace nlib;

// Each output pointer may be null, and the two unnamed ints are ignored.
int N_surnor(const NL_Surface* sur, double u, double v, int, int, NL_Point3* point, NL_Point3* su, NL_Point3* sv,
             NL_Point3* normal) {
  if (!surface_ok(sur) || !std::isfinite(u) || !std::isfinite(v)) return fail("N_SURNOR", NL_ERR_INPUT);
  // Parameters up to a billionth of the span outside are accepted as rounding; surface_point then
  // clamps them onto the edge.
  const double uspan = sur->U[sur->n + 1] - sur->U[sur->p], vspan = sur->V[sur->m + 1] - sur->V[sur->q];
  if (u < sur->U[sur->p] - 1e-9 * uspan || u > sur->U[sur->n + 1] + 1e-9 * uspan ||
      v < sur->V[sur->q] - 1e-9 * vspan || v > sur->V[sur->m + 1] + 1e-9 * vspan)
    return fail("N_SURNOR", NL_ERR_INPUT);
  SurfacePoint sp;
  if (!surface_point(*sur, u, v, 1, &sp)) return fail("N_SURNOR", NL_ERR_GEOMETRY);
  const NL_Point3 du{sp.Su[0], sp.Su[1], sp.Su[2]}, dv{sp.Sv[0], sp.Sv[1], sp.Sv[2]};
  // Stored before the normal is tested, so at a pole the caller still gets the point and tangents
  // along with the error.
  if (point) *point = {sp.S[0], sp.S[1], sp.S[2]};
  if (su) *su = du;
  if (sv) *sv = dv;
  NL_Point3 n;
  A_crocpo(&du, &dv, &n);
  const double scale = A_magcpt(&du) * A_magcpt(&dv);
  // The cross product's length over scale is the sine of the angle between the tangents, so this
  // refuses nearly parallel ones at any size. A zero tangent fails as well, since 0 > 0 is false.
  if (!(A_magcpt(&n) > 1e-12 * scale) || G_vecnip(&n)) return fail("G_VECNIP", NL_ERR_GEOMETRY);
  if (normal) *normal = n;
  return 0;
}

// The box encloses the control points, which may be larger than the surface itself. With positive
// weights the surface lies inside it. All six outputs must be given.
int N_surbox(const NL_Surface* sur, double* xmin, double* xmax, double* ymin, double* ymax, double* zmin,
             double* zmax) {
  if (!surface_ok(sur)) return fail("N_SURBOX", NL_ERR_INPUT);
  double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  for (int i = 0; i <= sur->n; ++i)
    for (int j = 0; j <= sur->m; ++j) {
      NL_Point3 p;
      A_euclid(&sur->Pw[i][j], &p);
      const double c[3] = {p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
  *xmin = lo[0], *xmax = hi[0], *ymin = lo[1], *ymax = hi[1], *zmin = lo[2], *zmax = hi[2];
  return 0;
}

namespace {

// The tolerance of "one point" on a surface: a hundred-thousandth of its
// size, which takes in the ends of trim curves written to a few digits
// (OCCT's reach a pole within some millionths of the angle).
bool point_tolerance(const NL_Surface* sur, double* tol) {
  double lo[3], hi[3];
  if (N_surbox(sur, &lo[0], &hi[0], &lo[1], &hi[1], &lo[2], &hi[2])) return false;
  // The diagonal of the box: 3 by 4 by 0 gives 5 and a tolerance of 5e-5. The floor keeps the
  // tolerance above zero when all points coincide.
  const double size = std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
  *tol = 1e-5 * std::max(size, 1e-6);
  return std::isfinite(size);
}

}  // namespace

// Direction 0 compares the edges at the two ends of u, direction 1 those of v, at 17 evenly spaced
// places. Gaps between the samples go unnoticed.
bool N_surface_closed(const NL_Surface* sur, int direction) {
  double tol;
  if (!surface_ok(sur) || (direction != 0 && direction != 1) || !point_tolerance(sur, &tol)) return false;
  const double u0 = sur->U[sur->p], u1 = sur->U[sur->n + 1], v0 = sur->V[sur->q], v1 = sur->V[sur->m + 1];
  constexpr int kSamples = 16;
  for (int i = 0; i <= kSamples; ++i) {
    const double t = static_cast<double>(i) / kSamples;
    SurfacePoint a, b;
    const bool ok = direction == 0 ? surface_point(*sur, u0, v0 + (v1 - v0) * t, 0, &a) &&
                                         surface_point(*sur, u1, v0 + (v1 - v0) * t, 0, &b)
                                   : surface_point(*sur, u0 + (u1 - u0) * t, v0, 0, &a) &&
                                         surface_point(*sur, u0 + (u1 - u0) * t, v1, 0, &b);
    if (!ok || std::hypot(a.S[0] - b.S[0], a.S[1] - b.S[1], a.S[2] - b.S[2]) > tol) return false;
  }
  return true;
}

bool N_surface_collapses(const NL_Surface* sur, const double from[2], const double to[2]) {
  double tol;
  if (!surface_ok(sur) || !from || !to || !point_tolerance(sur, &tol)) return false;
  for (int k = 0; k < 2; ++k)
    if (!std::isfinite(from[k]) || !std::isfinite(to[k])) return false;
  // Samples along the segment, ends included: a pole or a cone's tip keeps
  // them all at one point, however the surface bends elsewhere.
  constexpr int kSamples = 16;
  SurfacePoint first;
  for (int i = 0; i <= kSamples; ++i) {
    const double t = static_cast<double>(i) / kSamples;
    SurfacePoint sp;
    // Parameters outside the domain are clamped by surface_point, so a segment running past an
    // edge is tested along that edge.
    if (!surface_point(*sur, from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, 0, &sp)) return false;
    if (i == 0) {
      first = sp;
      continue;
    }
    // Measured from the first sample, not the previous one, so that many small steps can't add up
    // to a long way unnoticed.
    if (std::hypot(sp.S[0] - first.S[0], sp.S[1] - first.S[1], sp.S[2] - first.S[2]) > tol) return false;
  }
  return true;
}
