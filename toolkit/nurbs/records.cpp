// Kit records: curves and surfaces, their checks, and the conversions to and
// from the numeric splines the operations work on.
#include <algorithm>
#include <cmath>

#include "toolkit/nurbs/nlib_internal.h"

namespace nlib {

// The pointer and range tests come before knots_ok, which gets U with n and p but no array length.
// n is the index of the last control point, so n < p means fewer than the p + 1 points that degree
// p needs.
bool curve_ok(const NL_Curve* c) {
  if (!c || !c->Pw || !c->U || c->p < 1 || c->n < c->p || c->p > kMaxDegree || c->n >= kMaxPoints) return false;
  return knots_ok(c->U, c->n, c->p);
}

bool surface_ok(const NL_Surface* s) {
  if (!s || !s->Pw || !s->U || !s->V || s->p < 1 || s->q < 1 || s->n < s->p || s->m < s->q) return false;
  // The product is taken in 64 bits: 65536 by 65536 points does not fit 32 bits, where it could
  // wrap to 0 and pass the limit.
  if (s->p > kMaxDegree || s->q > kMaxDegree || std::int64_t{s->n + 1} * (s->m + 1) >= kMaxPoints) return false;
  return knots_ok(s->U, s->n, s->p) && knots_ok(s->V, s->m, s->q);
}

namespace {

// Writes four doubles: x, y and z as stored, already multiplied by the weight where there is one,
// then the weight. A missing z becomes 0, so marks must be kept for store_point to put the mark
// back.
void load_point(const NL_HPoint& h, const Marks& marks, double* out) {
  const double w = marks.rational ? weight_of(h.w) : 1.0;
  out[0] = h.x;
  out[1] = h.y;
  out[2] = h.z == NL_NOZ ? 0.0 : h.z;
  out[3] = w;
  if (!marks.rational) {
    // Non-rational points are stored as they are; the weight is 1.
    out[3] = 1.0;
  }
}

NL_HPoint store_point(const double* in, const Marks& marks) {
  NL_HPoint h{in[0], in[1], marks.no_z ? NL_NOZ : in[2], marks.rational ? in[3] : NL_NOWEIGHT};
  // Dropping a weight other than 1 means dividing it out first: (4, 6, 2) with weight 2 is stored
  // as (2, 3, 1). A zero weight cannot be divided by, so those coordinates stay as they are.
  if (!marks.rational && in[3] != 1.0 && in[3] != 0.0) {
    h.x /= in[3];
    h.y /= in[3];
    if (!marks.no_z) h.z /= in[3];
  }
  return h;
}

// One weighted point makes the whole set rational, while z counts as absent only if every point
// lacks it. An empty set is not marked as lacking z.
Marks marks_of(const NL_HPoint* P, std::int64_t count) {
  Marks m;
  m.no_z = count > 0;
  for (std::int64_t i = 0; i < count; ++i) {
    if (P[i].w != NL_NOWEIGHT) m.rational = true;
    if (P[i].z != NL_NOZ) m.no_z = false;
  }
  return m;
}

}  // namespace

Spline from_curve(const NL_Curve& c, Marks* marks) {
  *marks = marks_of(c.Pw, c.n + 1);
  Spline s;
  s.p = c.p;
  s.dim = 4;
  // A curve has n + p + 2 knots: 8 for n = 3, p = 3. The record must have passed curve_ok, since
  // nothing is checked here.
  s.U.assign(c.U, c.U + c.n + c.p + 2);
  s.P.resize(static_cast<std::size_t>(c.n + 1) * 4);
  for (int i = 0; i <= c.n; ++i) load_point(c.Pw[i], *marks, &s.P[i * 4]);
  return s;
}

// Returns 0 on success. The record is changed only after both allocations succeed, so a failure
// leaves it as it was. With a null mem the record's own is used, so out must then be initialised.
int to_curve(const Spline& s, const Marks& marks, NL_Curve* out, NL_Memory* mem, const char* routine) {
  const int n = s.last();
  if (n < s.p || n >= kMaxPoints) return fail(routine, NL_ERR_INPUT);
  if (!mem) mem = out->mem;
  // Fresh arrays every time: a record copied by the caller may share its
  // arrays with the input, which must stay as it was.
  auto* P = static_cast<NL_HPoint*>(allocate(mem, n + 1, sizeof(NL_HPoint), routine));
  // U is requested only once P exists, so the single test below covers both allocations.
  auto* U = P ? static_cast<double*>(allocate(mem, std::int64_t{n} + s.p + 2, sizeof(double), routine)) : nullptr;
  if (!U) return 1;
  out->mem = mem;
  for (int i = 0; i <= n; ++i) P[i] = store_point(&s.P[static_cast<std::size_t>(i) * 4], marks);
  // Copies the whole knot vector, so the spline must hold exactly n + p + 2 knots to fit the
  // array.
  std::copy(s.U.begin(), s.U.end(), U);
  out->Pw = P;
  out->U = U;
  out->n = n;
  out->p = static_cast<short>(s.p);
  return 0;
}

// Treats the surface as one curve in u whose control points are whole rows, so a curve operation
// acts on all columns at once. With n = 2, m = 3 each point has 16 numbers, and cell (i, j) starts
// at 16i + 4j.
Spline surface_along_u(const NL_Surface& sur, Marks* marks) {
  // Starts from no weights and no z, then merges the rows: one weight or one z anywhere settles it
  // for the whole surface.
  Marks m{false, true};
  for (int i = 0; i <= sur.n; ++i) {
    const Marks r = marks_of(sur.Pw[i], sur.m + 1);
    m.rational = m.rational || r.rational;
    m.no_z = m.no_z && r.no_z;
  }
  *marks = m;
  Spline s;
  s.p = sur.p;
  s.dim = 4 * (sur.m + 1);
  s.U.assign(sur.U, sur.U + sur.n + sur.p + 2);
  s.P.resize(static_cast<std::size_t>(sur.n + 1) * s.dim);
  for (int i = 0; i <= sur.n; ++i)
    for (int j = 0; j <= sur.m; ++j) load_point(sur.Pw[i][j], m, &s.P[static_cast<std::size_t>(i) * s.dim + j * 4]);
  return s;
}

// Transposes the u form, so weights and missing z are treated alike in both directions. With n =
// 2, m = 3, cell (1, 2) moves from offset 24 to 2 * 12 + 4 = 28.
Spline surface_along_v(const NL_Surface& sur, Marks* marks) {
  Spline su = surface_along_u(sur, marks);
  Spline s;
  s.p = sur.q;
  s.dim = 4 * (sur.n + 1);
  s.U.assign(sur.V, sur.V + sur.m + sur.q + 2);
  s.P.resize(static_cast<std::size_t>(sur.m + 1) * s.dim);
  for (int i = 0; i <= sur.n; ++i)
    for (int j = 0; j <= sur.m; ++j)
      for (int d = 0; d < 4; ++d)
        s.P[static_cast<std::size_t>(j) * s.dim + i * 4 + d] = su.P[static_cast<std::size_t>(i) * su.dim + j * 4 + d];
  return s;
}

namespace {

// Shared end of both surface conversions; u_major tells whether cells run row by row or column by
// column. Input comes from vectors apart from the record, so out may be the surface they were
// loaded from.
int store_surface(int n, int m, int p, int q, const std::vector<double>& U, const std::vector<double>& V,
                  const Marks& marks, NL_Surface* out, NL_Memory* mem, const char* routine,
                  const std::vector<double>& cells, bool u_major) {
  if (n < p || m < q || std::int64_t{n + 1} * (m + 1) >= kMaxPoints) return fail(routine, NL_ERR_INPUT);
  if (!mem) mem = out->mem;
  auto** rows = static_cast<NL_HPoint**>(allocate(mem, n + 1, sizeof(NL_HPoint*), routine));
  auto* pts = rows ? static_cast<NL_HPoint*>(allocate(mem, std::int64_t{n + 1} * (m + 1), sizeof(NL_HPoint), routine))
                   : nullptr;
  auto* UK = pts ? static_cast<double*>(allocate(mem, static_cast<std::int64_t>(U.size()), sizeof(double), routine))
                 : nullptr;
  auto* VK = UK ? static_cast<double*>(allocate(mem, static_cast<std::int64_t>(V.size()), sizeof(double), routine))
                : nullptr;
  // Each allocation depends on the one before, so a null VK reports a failure in any of the four,
  // with out still untouched.
  if (!VK) return 1;
  for (int i = 0; i <= n; ++i) {
    // The points form one block and each row points into it, m + 1 apart.
    rows[i] = pts + static_cast<std::size_t>(i) * (m + 1);
    for (int j = 0; j <= m; ++j) {
      const std::size_t at = u_major ? (static_cast<std::size_t>(i) * (m + 1) + j) * 4
                                     : (static_cast<std::size_t>(j) * (n + 1) + i) * 4;
      rows[i][j] = store_point(&cells[at], marks);
    }
  }
  std::copy(U.begin(), U.end(), UK);
  std::copy(V.begin(), V.end(), VK);
  out->Pw = rows;
  out->U = UK;
  out->V = VK;
  out->n = n;
  out->m = m;
  out->p = static_cast<short>(p);
  out->q = static_cast<short>(q);
  out->mem = mem;
  return 0;
}

}  // namespace

int from_u_spline(const Spline& su, int q, const std::vector<double>& V, const Marks& marks, NL_Surface* out,
                  NL_Memory* mem, const char* routine) {
  // The other direction's point count is recovered from the dimension: 16 numbers are 4 points, so
  // m = 3.
  const int m = su.dim / 4 - 1;
  return store_surface(su.last(), m, su.p, q, su.U, V, marks, out, mem, routine, su.P, true);
}

int from_v_spline(const Spline& sv, int p, const std::vector<double>& U, const Marks& marks, NL_Surface* out,
                  NL_Memory* mem, const char* routine) {
  const int n = sv.dim / 4 - 1;
  return store_surface(n, sv.last(), p, sv.p, U, sv.U, marks, out, mem, routine, sv.P, false);
}

}  // namespace nlib

using namespace nlib;

void U_inicur(NL_Curve* cur) {
  if (cur) *cur = NL_Curve{};
}

void U_inisur(NL_Surface* sur) {
  if (sur) *sur = NL_Surface{};
}

// Uses the same rule as marks_of: an explicit weight of 1 still counts as rational. A null record
// or one without points gives 0.
int U_iscurr(const NL_Curve* cur) {
  if (!cur || !cur->Pw) return 0;
  for (int i = 0; i <= cur->n; ++i)
    if (cur->Pw[i].w != NL_NOWEIGHT) return 1;
  return 0;
}

int U_issurr(const NL_Surface* sur) {
  if (!sur || !sur->Pw) return 0;
  for (int i = 0; i <= sur->n; ++i)
    for (int j = 0; j <= sur->m; ++j)
      if (sur->Pw[i][j].w != NL_NOWEIGHT) return 1;
  return 0;
}

int U_iscurc(const NL_Curve* cur) {
  if (!curve_ok(cur)) return 0;
  NL_Point3 a, b;
  // Compares the ends of the domain, U[p] and U[n + 1], rather than the end control points, which
  // the curve need not pass through. A failed evaluation counts as not closed.
  if (N_curevn(cur, cur->U[cur->p], 3, &a) || N_curevn(cur, cur->U[cur->n + 1], 3, &b)) return 0;
  double x0, x1, y0, y1, z0, z1;
  N_curbox(cur, &x0, &x1, &y0, &y1, &z0, &z1);
  // The tolerance follows the longest side of the box: a side of 100 allows a gap of 1e-4. The
  // floor keeps it above zero.
  const double size = std::max({x1 - x0, y1 - y0, z1 - z0, 1e-12});
  const double gap = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
  return gap <= 1e-6 * size ? 1 : 0;
}

// Swaps in place: the old q and V become p and U, and the reverse. The record gets fresh arrays,
// and on failure keeps its old ones.
int U_swapuv(NL_Surface* sur) {
  if (!surface_ok(sur)) return fail("U_SWAPUV", NL_ERR_INPUT);
  Marks marks;
  const Spline sv = surface_along_v(*sur, &marks);
  const std::vector<double> U(sur->U, sur->U + sur->n + sur->p + 2);
  // v becomes u: the v spline's points are the new rows.
  return from_u_spline(sv, sur->p, U, marks, sur, sur->mem, "U_SWAPUV");
}

// Checks the sizes and allocates a surface for the caller to fill. The knot arguments are last
// indices, not counts: n = 3, p = 2 requires 6, giving 7 knots. Unlike store_surface, it uses mem
// as passed, without falling back to the record's.
int U_surchk(NL_Surface* sur, int n, int m, int p, int q, int last_u_knot, int last_v_knot, const char* caller,
             NL_Memory* mem) {
  const char* who = caller ? caller : "U_SURCHK";
  if (!sur || p < 1 || q < 1 || n < p || m < q || p > kMaxDegree || q > kMaxDegree ||
      std::int64_t{last_u_knot} != std::int64_t{n} + p + 1 || std::int64_t{last_v_knot} != std::int64_t{m} + q + 1 ||
      (std::int64_t{n} + 1) * (std::int64_t{m} + 1) >= kMaxPoints)
    return fail(who, NL_ERR_INPUT);
  auto** rows = static_cast<NL_HPoint**>(allocate(mem, n + 1, sizeof(NL_HPoint*), who));
  auto* pts = rows ? static_cast<NL_HPoint*>(allocate(mem, std::int64_t{n + 1} * (m + 1), sizeof(NL_HPoint), who))
                   : nullptr;
  auto* U = pts ? static_cast<double*>(allocate(mem, last_u_knot + 1, sizeof(double), who)) : nullptr;
  auto* V = U ? static_cast<double*>(allocate(mem, last_v_knot + 1, sizeof(double), who)) : nullptr;
  if (!V) return 1;
  for (int i = 0; i <= n; ++i) rows[i] = pts + static_cast<std::size_t>(i) * (m + 1);
  *sur = NL_Surface{n, m, static_cast<short>(p), static_cast<short>(q), rows, U, V, mem};
  return 0;
}

// Hands out the surface's own arrays, not copies, so writing through them changes the surface.
// Each output may be null.
int U_surpwu(NL_Surface* sur, NL_HPoint*** rows, double** u_knots, double** v_knots) {
  if (!sur || !sur->Pw) return fail("U_SURPWU", NL_ERR_INPUT);
  if (rows) *rows = sur->Pw;
  if (u_knots) *u_knots = sur->U;
  if (v_knots) *v_knots = sur->V;
  return 0;
}

namespace {

bool points_ok(const NL_HPoint* P, int count, bool rational) {
  for (int i = 0; i < count; ++i) {
    const NL_HPoint& h = P[i];
    if (!std::isfinite(h.x) || !std::isfinite(h.y) || !(std::isfinite(h.z) || h.z == NL_NOZ)) return false;
    // Written as a negation so that a NaN weight is refused along with zero, negative and infinite
    // ones. Points without a weight may be mixed with weighted ones.
    if (rational && !(std::isfinite(h.w) && h.w > 0.0) && h.w != NL_NOWEIGHT) return false;
  }
  return true;
}

}  // namespace

int E_surinp(const NL_Surface* sur, const char* caller) {
  const char* who = caller ? caller : "E_SURINP";
  // Must come first: the scans below rely on the pointers and on n and m.
  if (!surface_ok(sur)) return fail(who, NL_ERR_INPUT);
  const bool rational = U_issurr(sur) != 0;
  for (int i = 0; i <= sur->n; ++i)
    if (!points_ok(sur->Pw[i], sur->m + 1, rational)) return fail(who, NL_ERR_INPUT);
  return 0;
}

int E_curinp(const NL_Curve* cur, const char* caller) {
  const char* who = caller ? caller : "E_CURINP";
  if (!curve_ok(cur) || !points_ok(cur->Pw, cur->n + 1, U_iscurr(cur) != 0)) return fail(who, NL_ERR_INPUT);
  return 0;
}

void A_getpoi(double x, double y, double z, NL_Point3* out) { *out = {x, y, z}; }

void A_getcpt(double x, double y, double z, double w, NL_HPoint* out) { *out = {x, y, z, w}; }

// Divides the weight out; a missing or zero weight counts as 1, and a missing z gives 0.
void A_euclid(const NL_HPoint* in, NL_Point3* out) {
  const double w = in->w == NL_NOWEIGHT || in->w == 0.0 ? 1.0 : in->w;
  *out = {in->x / w, in->y / w, in->z == NL_NOZ ? 0.0 : in->z / w};
}

double A_magcpt(const NL_Point3* v) { return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z); }

double A_dotcpt(const NL_Point3* a, const NL_Point3* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }

// All three components are computed before out is written, so out may be a or b.
void A_crocpo(const NL_Point3* a, const NL_Point3* b, NL_Point3* out) {
  *out = {a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

int G_vecnip(NL_Point3* v) {
  const double len = A_magcpt(v);
  // The negated test also catches NaN. Components near 1e200 overflow when squared and those near
  // 1e-170 vanish, so both fail, leaving v unchanged. Otherwise (3, 0, 4) becomes (0.6, 0, 0.8).
  if (!(len > 1e-300) || !std::isfinite(len)) return fail("G_VECNIP", NL_ERR_GEOMETRY);
  v->x /= len;
  v->y /= len;
  v->z /= len;
  return 0;
}
