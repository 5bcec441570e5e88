// The textbook B-spline algorithms, on homogeneous points of any dimension:
// basis functions and their derivatives, knot insertion and removal, degree
// elevation, reversal, reparametrisation, extraction and unclamping.
#include <algorithm>
#include <cmath>

#include "toolkit/nurbs/nlib_internal.h"

namespace nlib {

// Splines here are flat arrays of homogeneous points, dim numbers each, with a knot vector U and a
// degree p. Evaluation finds the knot span, computes the p + 1 basis functions that are nonzero
// there and sums the points they weight. The editing half rests on insert_knot: extract inserts
// both ends of a range and slices it out, clamp is an extract of the whole domain, wrap joins up
// to two extracts, and elevate splits into Bezier segments, raises them and calls remove_knot to
// merge again. Wrap and unclamp work on a copy, so a false result leaves their input untouched.
int find_span(int n, int p, double t, const double* U) {
  // The end of the domain belongs to no half-open span, so step back from n past empty spans to
  // the last one with length. With knots 0,0,0,1,1,1, p = 2 and t = 1 this gives span 2.
  if (t >= U[n + 1]) {
    int k = n;
    while (k > p && U[k] >= U[n + 1]) --k;
    return k;
  }
  // The mirror case: at or before the start, skip repeated knots to the first span with length.
  if (t <= U[p]) {
    int k = p;
    while (k < n && U[k + 1] <= U[p]) ++k;
    return k;
  }
  int low = p, high = n + 1;
  // U[low] <= t < U[high] holds throughout, as both ends were handled above. Equal knots move low
  // upwards, so the span found is never empty.
  while (high - low > 1) {
    const int mid = (low + high) / 2;
    if (t < U[mid])
      high = mid;
    else
      low = mid;
  }
  return low;
}

// Raises the degree by one per pass, in place; N[j] ends up as the weight of control point span -
// p + j. For knots 0,0,0,1,1,1, p = 2, span 2 and t = 0.5, N goes from 1 to 0.5, 0.5 and then
// 0.25, 0.5, 0.25. The stack arrays require p <= kMaxDegree.
void basis_funs(int span, double t, int p, const double* U, double* N) {
  double left[kMaxDegree + 1], right[kMaxDegree + 1];
  N[0] = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = t - U[span + 1 - j];
    right[j] = U[span + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      const double den = right[r + 1] + left[j - r];
      // Coinciding knots make the denominator zero; such a term counts as 0 instead of becoming
      // NaN.
      const double temp = den != 0.0 ? N[r] / den : 0.0;
      N[r] = saved + right[r + 1] * temp;
      // The part of this term that belongs to the next function, picked up on the next turn of r.
      saved = left[j - r] * temp;
    }
    N[j] = saved;
  }
}

// Fills ders row by row: row k holds the k-th derivatives of the p + 1 functions, so it needs (nd
// + 1) * (p + 1) entries.
void ders_basis_funs(int span, double t, int p, int nd, const double* U, double* ders) {
  // Fixed arrays: this runs once per evaluated point.
  double ndu[(kMaxDegree + 1) * (kMaxDegree + 1)], a[2 * (kMaxDegree + 1)];
  double left[kMaxDegree + 1], right[kMaxDegree + 1];
  auto NDU = [&](int i, int j) -> double& { return ndu[i * (p + 1) + j]; };
  auto A = [&](int i, int j) -> double& { return a[i * (p + 1) + j]; };
  NDU(0, 0) = 1.0;
  for (int j = 1; j <= p; ++j) {
    left[j] = t - U[span + 1 - j];
    right[j] = U[span + j] - t;
    double saved = 0.0;
    for (int r = 0; r < j; ++r) {
      // One square table serves two purposes: knot differences lie below the diagonal, basis
      // values of degree j in column j on and above it. The derivative loop needs both.
      NDU(j, r) = right[r + 1] + left[j - r];
      const double temp = NDU(j, r) != 0.0 ? NDU(r, j - 1) / NDU(j, r) : 0.0;
      NDU(r, j) = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    NDU(j, j) = saved;
  }
  for (int j = 0; j <= p; ++j) ders[j] = NDU(j, p);
  const int n = std::min(nd, p);
  // A polynomial of degree p has zero derivatives beyond order p, and the loops below don't reach
  // those rows.
  for (int k = n + 1; k <= nd; ++k)
    for (int j = 0; j <= p; ++j) ders[k * (p + 1) + j] = 0.0;
  auto safe_div = [](double x, double y) { return y != 0.0 ? x / y : 0.0; };
  for (int r = 0; r <= p; ++r) {
    // Only the coefficients of the previous order are needed for the next one, so two rows swap
    // roles.
    int s1 = 0, s2 = 1;
    A(0, 0) = 1.0;
    for (int k = 1; k <= n; ++k) {
      double d = 0.0;
      const int rk = r - k, pk = p - k;
      if (r >= k) {
        A(s2, 0) = safe_div(A(s1, 0), NDU(pk + 1, rk));
        d = A(s2, 0) * NDU(rk, pk);
      }
      // These limits keep rk + j within 0..pk, the functions that exist at degree p - k. The first
      // and last coefficients have one neighbour only and are handled apart, before and after the
      // loop.
      const int j1 = rk >= -1 ? 1 : -rk;
      const int j2 = (r - 1 <= pk) ? k - 1 : p - r;
      for (int j = j1; j <= j2; ++j) {
        A(s2, j) = safe_div(A(s1, j) - A(s1, j - 1), NDU(pk + 1, rk + j));
        d += A(s2, j) * NDU(rk + j, pk);
      }
      if (r <= pk) {
        A(s2, k) = safe_div(-A(s1, k - 1), NDU(pk + 1, r));
        d += A(s2, k) * NDU(r, pk);
      }
      ders[k * (p + 1) + r] = d;
      std::swap(s1, s2);
    }
  }
  // The rows still lack the factor p! / (p - k)!; for p = 3 that is 3, 6 and 6.
  double f = p;
  for (int k = 1; k <= n; ++k) {
    for (int j = 0; j <= p; ++j) ders[k * (p + 1) + j] *= f;
    f *= (p - k);
  }
}

// The result stays homogeneous: dim numbers, not divided by the weight. Outside the domain,
// find_span returns an end span, so the end polynomial is extended.
void eval(const Spline& s, double t, double* out) {
  const int n = s.last();
  const int span = find_span(n, s.p, t, s.U.data());
  double N[kMaxDegree + 1];
  basis_funs(span, t, s.p, s.U.data(), N);
  std::fill(out, out + s.dim, 0.0);
  for (int j = 0; j <= s.p; ++j) {
    const double* P = &s.P[static_cast<std::size_t>(span - s.p + j) * s.dim];
    for (int d = 0; d < s.dim; ++d) out[d] += N[j] * P[d];
  }
}

// Writes nd + 1 rows of dim numbers, row 0 being the point. These are derivatives of the
// homogeneous coordinates, so a rational curve still needs the quotient rule.
void eval_ders(const Spline& s, double t, int nd, double* out) {
  const int n = s.last();
  const int span = find_span(n, s.p, t, s.U.data());
  std::vector<double> ders((nd + 1) * (s.p + 1));
  ders_basis_funs(span, t, s.p, nd, s.U.data(), ders.data());
  std::fill(out, out + (nd + 1) * s.dim, 0.0);
  for (int k = 0; k <= nd; ++k)
    for (int j = 0; j <= s.p; ++j) {
      const double* P = &s.P[static_cast<std::size_t>(span - s.p + j) * s.dim];
      const double b = ders[k * (s.p + 1) + j];
      for (int d = 0; d < s.dim; ++d) out[k * s.dim + d] += b * P[d];
    }
}

namespace {

// Compares exactly: a knot that differs by rounding counts as another knot.
int multiplicity(const std::vector<double>& U, double t) {
  return static_cast<int>(std::count(U.begin(), U.end(), t));
}

}  // namespace

// Adds up to times copies of t without changing the curve, but never beyond multiplicity p: with p
// = 3 and one copy present, asking for 3 adds 2. When nothing can be added, or t lies outside the
// knots, s stays as it is and the caller gets no sign of it.
void insert_knot(Spline& s, double t, int times) {
  const int n = s.last(), p = s.p, dim = s.dim;
  const int mult = multiplicity(s.U, t);
  const int r = std::min(times, p - mult);
  if (r <= 0 || t < s.U.front() || t > s.U.back()) return;
  // k: the span that t starts or lies in, U[k] <= t < U[k + 1].
  int k = static_cast<int>(std::upper_bound(s.U.begin(), s.U.end(), t) - s.U.begin()) - 1;
  k = std::clamp(k, p, n + p);
  const int sm = mult;
  std::vector<double> UQ(s.U.size() + r);
  for (int i = 0; i <= k; ++i) UQ[i] = s.U[i];
  for (int i = 1; i <= r; ++i) UQ[k + i] = t;
  for (std::size_t i = k + 1; i < s.U.size(); ++i) UQ[i + r] = s.U[i];
  std::vector<double> Q(static_cast<std::size_t>(n + 1 + r) * dim);
  auto QP = [&](int i) { return &Q[static_cast<std::size_t>(i) * dim]; };
  auto PP = [&](int i) { return &s.P[static_cast<std::size_t>(i) * dim]; };
  // Only the p - sm + 1 points around the span take part in the blending. Those before it keep
  // their index, those after it move up by r.
  for (int i = 0; i <= k - p; ++i) std::copy(PP(i), PP(i) + dim, QP(i));
  for (int i = k - sm; i <= n; ++i) std::copy(PP(i), PP(i) + dim, QP(i + r));
  std::vector<double> R(static_cast<std::size_t>(p - sm + 1) * dim);
  auto RP = [&](int i) { return &R[static_cast<std::size_t>(i) * dim]; };
  for (int i = 0; i <= p - sm; ++i) std::copy(PP(k - p + i), PP(k - p + i) + dim, RP(i));
  int L = k - p;
  // Each pass inserts one copy and shortens R by one point. The first and last points of the pass
  // are final, so they go straight to Q from both sides.
  for (int j = 1; j <= r; ++j) {
    L = k - p + j;
    for (int i = 0; i <= p - j - sm; ++i) {
      // With knots 0,0,0,1,1,1, p = 2 and t = 0.5, each alpha is 0.5, so the two new points are
      // the midpoints of the old legs.
      const double alpha = (t - s.U[L + i]) / (s.U[i + k + 1] - s.U[L + i]);
      for (int d = 0; d < dim; ++d) RP(i)[d] = alpha * RP(i + 1)[d] + (1.0 - alpha) * RP(i)[d];
    }
    std::copy(RP(0), RP(0) + dim, QP(L));
    std::copy(RP(p - j - sm), RP(p - j - sm) + dim, QP(k + r - j - sm));
  }
  // What is left of R after the last pass fills the gap between the two sides.
  for (int i = L + 1; i < k - sm; ++i) std::copy(RP(i - L), RP(i - L) + dim, QP(i));
  s.U = std::move(UQ);
  s.P = std::move(Q);
}

// Takes the values in any order; one listed twice is inserted twice, up to the limit of
// insert_knot.
void refine(Spline& s, const std::vector<double>& X) {
  for (double x : X) insert_knot(s, x, 1);
}

// Treats the numbers as groups of four, x, y and z times the weight and then the weight, and
// returns the largest distance of any group. Points (2,0,0,2) and (1,0,0,1) project to the same
// place, but their weights differ by 1, so the distance is 1.
double group_distance(const double* a, const double* b, int dim) {
  double worst = 0.0;
  for (int g = 0; g + 3 < dim; g += 4) {
    double d2 = 0.0;
    const double wa = a[g + 3], wb = b[g + 3];
    if (wa > 0.0 && wb > 0.0) {
      for (int c = 0; c < 3; ++c) {
        const double e = a[g + c] / wa - b[g + c] / wb;
        d2 += e * e;
      }
      const double ew = wa - wb;
      d2 = std::max(d2, ew * ew);
    } else {
      // Without two positive weights there is no projection to compare, so the raw four numbers
      // are.
      for (int c = 0; c < 4; ++c) d2 += (a[g + c] - b[g + c]) * (a[g + c] - b[g + c]);
    }
    worst = std::max(worst, std::sqrt(d2));
  }
  return worst;
}

// Removes up to num copies of the knot at r, which must be the index of its last copy as copies
// are counted backwards from there. Returns how many went; it stops at the first removal that
// would miss tol.
int remove_knot(Spline& s, int r, int num, double tol) {
  const int n = s.last(), p = s.p, dim = s.dim;
  const int m = n + p + 1, ord = p + 1;
  const double u = s.U[r];
  int sm = 0;
  for (int i = r; i >= 0 && s.U[i] == u; --i) ++sm;
  num = std::min(num, sm);
  // Knots at the ends of the domain are never removed, only interior ones.
  if (r <= p || r > n || num <= 0) return 0;
  const int fout = (2 * r - sm - p) / 2;
  int last = r - sm, first = r - p;
  std::vector<double> temp(static_cast<std::size_t>(2 * p + 2) * dim);
  auto T = [&](int i) { return &temp[static_cast<std::size_t>(i) * dim]; };
  auto PP = [&](int i) { return &s.P[static_cast<std::size_t>(i) * dim]; };
  int t = 0;
  for (; t < num; ++t) {
    const int off = first - 1;
    std::copy(PP(off), PP(off) + dim, T(0));
    std::copy(PP(last + 1), PP(last + 1) + dim, T(last + 1 - off));
    int i = first, j = last, ii = 1, jj = last - off;
    bool removable = false;
    // Undoes the insertion blend from both ends of the affected range towards the middle, into
    // temp, so the points stay intact until the removal is accepted.
    while (j - i > t) {
      const double alfi = (u - s.U[i]) / (s.U[i + ord + t] - s.U[i]);
      const double alfj = (u - s.U[j - t]) / (s.U[j + ord] - s.U[j - t]);
      for (int d = 0; d < dim; ++d) {
        T(ii)[d] = (PP(i)[d] - (1.0 - alfi) * T(ii - 1)[d]) / alfi;
        T(jj)[d] = (PP(j)[d] - alfj * T(jj + 1)[d]) / (1.0 - alfj);
      }
      ++i, ++ii, --j, --jj;
    }
    // If both sides have passed each other, they have computed the same point twice and must
    // agree. Otherwise one old point is left in the middle, and it must equal the blend of its new
    // neighbours.
    if (j - i < t) {
      removable = group_distance(T(ii - 1), T(jj + 1), dim) <= tol;
    } else {
      const double alfi = (u - s.U[i]) / (s.U[i + ord + t] - s.U[i]);
      std::vector<double> mix(dim);
      for (int d = 0; d < dim; ++d) mix[d] = alfi * T(ii + t + 1)[d] + (1.0 - alfi) * T(ii - 1)[d];
      removable = group_distance(PP(i), mix.data(), dim) <= tol;
    }
    if (!removable) break;
    i = first, j = last;
    while (j - i > t) {
      std::copy(T(i - off), T(i - off) + dim, PP(i));
      std::copy(T(j - off), T(j - off) + dim, PP(j));
      ++i, --j;
    }
    // Each removal affects one more point on either side.
    --first, ++last;
  }
  if (t == 0) return 0;
  for (int k = r + 1; k <= m; ++k) s.U[k - t] = s.U[k];
  s.U.resize(s.U.size() - t);
  // The t spare points lie around fout, taken alternately right and left. For t = 3, i becomes
  // fout + 1 and j fout - 1, so the points from fout + 2 on move down by three.
  int j = fout, i = j;
  for (int k = 1; k < t; ++k) {
    if (k % 2 == 1)
      ++i;
    else
      --j;
  }
  for (int k = i + 1; k <= n; ++k, ++j) std::copy(PP(k), PP(k) + dim, PP(j));
  s.P.resize(s.P.size() - static_cast<std::size_t>(t) * dim);
  return t;
}

void reverse(Spline& s) {
  const int n = s.last(), dim = s.dim;
  for (int i = 0, j = n; i < j; ++i, --j)
    std::swap_ranges(s.P.begin() + static_cast<std::ptrdiff_t>(i) * dim,
                     s.P.begin() + static_cast<std::ptrdiff_t>(i + 1) * dim,
                     s.P.begin() + static_cast<std::ptrdiff_t>(j) * dim);
  const double a = s.U.front(), b = s.U.back();
  std::vector<double> V(s.U.size());
  // Mirrors the knots within their own range: 0,0,0,1,3,3,3 becomes 0,0,0,2,3,3,3.
  for (std::size_t i = 0; i < V.size(); ++i) V[i] = a + b - s.U[s.U.size() - 1 - i];
  s.U = std::move(V);
}

// Maps the domain linearly onto [a, b]; the points don't change. The present domain must have a
// length, as it is the divisor.
void reparam(Spline& s, double a, double b) {
  const double lo = s.lo(), hi = s.hi();
  const double f = (b - a) / (hi - lo);
  for (double& k : s.U) k = a + (k - lo) * f;
  // Keep the domain ends exact.
  for (int i = 0; i <= s.p; ++i) s.U[i] = std::min(s.U[i], a);
  // Rounding may leave a repeated end knot a hair inside b. Knots already beyond b, as on an
  // unclamped end, keep their value.
  for (std::size_t i = s.U.size() - s.p - 1; i < s.U.size(); ++i) s.U[i] = std::max(s.U[i], b);
  s.U[s.p] = a;
  s.U[s.last() + 1] = b;
}

// Cuts s down to [a, b], with clamped ends. A false result may come after the knots have been
// inserted, so a caller that needs s unchanged passes a copy, as wrap does.
bool extract(Spline& s, double a, double b) {
  if (!(a < b)) return false;
  insert_knot(s, a, s.p);
  insert_knot(s, b, s.p);
  const int n = s.last(), p = s.p;
  int last_a = -1, first_b = -1;
  for (int k = 0; k <= n + p + 1; ++k) {
    if (s.U[k] == a) last_a = k;
    if (s.U[k] == b && first_b < 0) first_b = k;
  }
  if (last_a < 0 || first_b < 0) return false;
  // With p copies of a and b in place, the curve passes through a control point at each. For knots
  // 0,0,0,1,1,1, p = 2 and the range 0.25 to 0.75, last_a is 4 and first_b is 5, which keeps
  // points 2 to 4.
  const int first = last_a - p, lastp = first_b - 1;
  if (first < 0 || lastp > n || lastp - first < p) return false;
  std::vector<double> U(s.U.begin() + first, s.U.begin() + lastp + p + 2);
  // The slice starts and ends with one foreign knot, 0 and 1 in that case; overwriting gives each
  // end its p + 1 copies.
  for (int i = 0; i <= p; ++i) {
    U[i] = a;
    U[U.size() - 1 - i] = b;
  }
  std::vector<double> P(s.P.begin() + static_cast<std::ptrdiff_t>(first) * s.dim,
                        s.P.begin() + static_cast<std::ptrdiff_t>(lastp + 1) * s.dim);
  s.U = std::move(U);
  s.P = std::move(P);
  return true;
}

void clamp(Spline& s) { extract(s, s.lo(), s.hi()); }

// Appends b, taken by value because it is rescaled and shifted. Both must be clamped and share
// degree and dim, and b must start where s ends.
void join(Spline& s, Spline b) {
  const std::size_t dim = static_cast<std::size_t>(s.dim);
  const double* a = &s.P[s.P.size() - dim];
  // Scaling every weight of a spline leaves it unchanged: the joint gets
  // one weight.
  const double f = a[3] / b.P[3];
  for (double& v : b.P) v *= f;
  const double shift = s.hi() - b.lo();
  for (double& t : b.U) t += shift;
  // The two ends may differ within a tolerance, so the joint becomes their mean and b's first
  // point is skipped below.
  for (std::size_t d = 0; d < dim; ++d) s.P[s.P.size() - dim + d] = 0.5 * (s.P[s.P.size() - dim + d] + b.P[d]);
  s.U.resize(s.U.size() - 1);  // p + 1 end knots become p
  s.U.insert(s.U.end(), b.U.begin() + s.p + 1, b.U.end());
  s.P.insert(s.P.end(), b.P.begin() + static_cast<std::ptrdiff_t>(dim), b.P.end());
}

bool wrap(Spline& s, double a, double b, double tol) {
  Spline c = s;
  clamp(c);
  const double lo = c.lo(), hi = c.hi(), period = hi - lo;
  // A range written to a few digits may run a little past a period.
  const double slack = 1e-9 * period;
  if (!(period > 0) || !(a < b) || !std::isfinite(a) || !std::isfinite(b) || b - a > period + slack) return false;
  b = std::min(b, a + period);
  if (!(group_distance(&c.P[0], &c.P[c.P.size() - c.dim], c.dim) <= tol)) return false;
  // a moved by whole turns into [lo, hi).
  double turns = std::floor((a - lo) / period);
  // A start within slack of the end would leave a sliver as first piece, so it counts as the start
  // of the next turn.
  if (a - turns * period >= hi - slack) turns += 1;
  const double from = std::max(a - turns * period, lo), to = b - turns * period;
  Spline first = c;
  if (to <= hi + slack) {
    if (!extract(first, from, std::min(to, hi))) return false;
  } else {
    Spline second = c;
    if (!extract(first, from, hi) || !extract(second, lo, std::min(to - period, hi))) return false;
    join(first, std::move(second));
  }
  for (double& t : first.U) t += turns * period;
  s = std::move(first);
  return true;
}

// Replaces the repeated end knots by ones spaced like the knots at the opposite end, as a periodic
// spline has them, and keeps the curve on its domain. Knots 0,0,0,1,2,2,2 with p = 2 become
// -2,-1,0,1,2,3,4.
bool unclamp(Spline& s) {
  Spline c = s;
  const int n = c.last(), p = c.p, dim = c.dim;
  auto PP = [&](int i) { return &c.P[static_cast<std::size_t>(i) * dim]; };
  auto& U = c.U;
  for (int i = 0; i <= p - 2; ++i) {
    U[p - i - 1] = U[p - i] - (U[n - i + 1] - U[n - i]);
    int k = p - 1;
    for (int j = i; j >= 0; --j, --k) {
      const double den = U[p + j + 1] - U[k];
      if (!(den > 0.0)) return false;
      // An end point is a blend of its neighbour and the point sought, so the blend is solved for
      // the latter. That divides by 1 - alfa, hence the refusal of alfa = 1.
      const double alfa = (U[p] - U[k]) / den;
      if (alfa == 1.0) return false;
      for (int d = 0; d < dim; ++d) PP(j)[d] = (PP(j)[d] - alfa * PP(j + 1)[d]) / (1.0 - alfa);
    }
  }
  U[0] = U[1] - (U[n - p + 2] - U[n - p + 1]);
  for (int i = 0; i <= p - 2; ++i) {
    U[n + i + 2] = U[n + i + 1] + (U[p + i + 1] - U[p + i]);
    for (int j = i; j >= 0; --j) {
      const double den = U[n - j + i + 2] - U[n - j];
      if (!(den > 0.0)) return false;
      const double alfa = (U[n + 1] - U[n - j]) / den;
      if (alfa == 0.0) return false;
      for (int d = 0; d < dim; ++d) PP(n - j)[d] = (PP(n - j)[d] - (1.0 - alfa) * PP(n - j - 1)[d]) / alfa;
    }
  }
  U[n + p + 1] = U[n + p] + (U[2 * p] - U[2 * p - 1]);
  for (double v : c.P)
    if (!std::isfinite(v)) return false;
  s = std::move(c);
  return true;
}

// Returns 1, with s untouched, if the degree would pass kMaxDegree. Otherwise s also comes out
// clamped.
int elevate(Spline& s, int times) {
  if (times <= 0) return 0;
  if (s.p + times > kMaxDegree) return 1;
  clamp(s);
  // Interior knots and their multiplicities, to restore continuity after.
  std::vector<std::pair<double, int>> interior;
  const int n0 = s.last();
  for (int k = s.p + 1; k <= n0; ++k) {
    if (!interior.empty() && interior.back().first == s.U[k])
      ++interior.back().second;
    else
      interior.push_back({s.U[k], 1});
  }
  // With multiplicity p at every interior knot, each run of p + 1 points is a Bezier segment that
  // can be raised on its own.
  for (auto& [t, mult] : interior) insert_knot(s, t, s.p - mult);
  const int dim = s.dim;
  for (int step = 0; step < times; ++step) {
    const int p = s.p;
    const int segments = static_cast<int>(interior.size()) + 1;
    // Neighbouring segments share their end point, so it is stored once and written twice with the
    // same value.
    std::vector<double> Q(static_cast<std::size_t>(segments * (p + 1) + 1) * dim);
    for (int g = 0; g < segments; ++g) {
      const double* P = &s.P[static_cast<std::size_t>(g * p) * dim];
      double* out = &Q[static_cast<std::size_t>(g * (p + 1)) * dim];
      for (int i = 0; i <= p + 1; ++i) {
        // New point i mixes old points i - 1 and i in the ratio i / (p + 1). A line P0, P1 becomes
        // P0, its midpoint and P1.
        const double a = static_cast<double>(i) / (p + 1);
        for (int d = 0; d < dim; ++d) {
          const double left = i > 0 ? P[(i - 1) * dim + d] : 0.0;
          const double right = i <= p ? P[i * dim + d] : 0.0;
          out[i * dim + d] = a * left + (1.0 - a) * right;
        }
      }
    }
    std::vector<double> U;
    for (int i = 0; i <= p + 1; ++i) U.push_back(s.U.front());
    for (auto& [t, mult] : interior)
      for (int i = 0; i <= p; ++i) U.push_back(t);
    for (int i = 0; i <= p + 1; ++i) U.push_back(s.U.back());
    s.p = p + 1;
    s.U = std::move(U);
    s.P = std::move(Q);
  }
  // Back to the original continuity: each interior knot loses what the
  // decomposition added.
  double scale = 1.0;
  for (double v : s.P) scale = std::max(scale, std::fabs(v));
  for (auto& [t, mult] : interior) {
    // This comes to mult + times, as p minus the multiplicity must stay the same: a simple knot of
    // a cubic raised once needs 2 copies.
    const int want = s.p - (s.p - times - mult);
    int r = -1;
    for (int k = 0; k < static_cast<int>(s.U.size()); ++k)
      if (s.U[k] == t) r = k;
    const int have = multiplicity(s.U, t);
    // If fewer copies can be removed, the extra ones stay, which costs knots but not shape.
    if (have > want) remove_knot(s, r, have - want, 1e-9 * scale);
  }
  return 0;
}

// Accepts finite, non-decreasing knots with a domain of some length, which find_span relies on. U
// must hold n + p + 2 values; the count is 64-bit so that a large n can't overflow it.
bool knots_ok(const double* U, int n, int p) {
  const std::int64_t count = std::int64_t{n} + p + 2;
  for (std::int64_t i = 0; i < count; ++i) {
    if (!std::isfinite(U[i])) return false;
    if (i > 0 && U[i] < U[i - 1]) return false;
  }
  return U[p] < U[n + 1];
}

}  // namespace nlib
