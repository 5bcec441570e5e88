// Inside the NURBS kit: the numeric spline every operation works on, and the
// conversions between it and the kit's records.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/nurbs/nlib.h"

namespace nlib {

// Largest control-point count and degree the kit builds; larger input is
// refused before anything is allocated.
inline constexpr std::int64_t kMaxPoints = std::int64_t{1} << 24;
inline constexpr int kMaxDegree = 64;

inline int fail(const char* routine, int code) {
  E_seterr(code, routine);
  return 1;
}

void* allocate(NL_Memory* mem, std::int64_t count, std::size_t size, const char* routine);

// A B-spline of any dimension over homogeneous coordinates: point i is
// P[i * dim .. i * dim + dim). A curve has dim 4 (x w, y w, z w, w); a
// surface seen along u has dim 4 (m + 1), one column of the net per point.
struct Spline {
  int p = 0;
  int dim = 4;
  std::vector<double> U;
  std::vector<double> P;
  int last() const { return static_cast<int>(P.size() / dim) - 1; }
  double lo() const { return U[p]; }
  double hi() const { return U[last() + 1]; }
};

// What a curve's markers were, so they can be put back.
struct Marks {
  bool rational = false;
  bool no_z = false;
};

int find_span(int n, int p, double t, const double* U);
void basis_funs(int span, double t, int p, const double* U, double* N);
// ders[k * (p + 1) + j]: k-th derivative of basis span - p + j, k = 0..nd.
void ders_basis_funs(int span, double t, int p, int nd, const double* U, double* ders);

void eval(const Spline& s, double t, double* out);
void eval_ders(const Spline& s, double t, int nd, double* out);
void insert_knot(Spline& s, double t, int times);
void refine(Spline& s, const std::vector<double>& X);
int remove_knot(Spline& s, int r, int times, double tol);
int elevate(Spline& s, int times);
void reverse(Spline& s);
void reparam(Spline& s, double a, double b);
bool extract(Spline& s, double a, double b);
void clamp(Spline& s);
// s continued by b, both clamped and of one degree: b's knots are moved on
// to follow s's, its weights scaled by one factor so that its first point
// has the weight of s's last, and the two end groups, which meet, become one.
void join(Spline& s, Spline b);
// A closed spline (its two end groups one within tol) over [a, b], taken
// around its period (its own range) wherever a lies: from a to its end, then
// from its start on. False, s left as it was, when it is not closed or
// [a, b] is longer than a period.
bool wrap(Spline& s, double a, double b, double tol);
bool unclamp(Spline& s);
// Largest distance between the Euclidean points of two homogeneous groups.
double group_distance(const double* a, const double* b, int dim);

// Checks of a knot vector of count knots for degree p with n + 1 points.
bool knots_ok(const double* U, int n, int p);

// Curves and surfaces to splines and back. to_record checks sizes and
// allocates from mem (the record's own memory when mem is null).
Spline from_curve(const NL_Curve& c, Marks* marks);
int to_curve(const Spline& s, const Marks& marks, NL_Curve* out, NL_Memory* mem, const char* routine);
Spline surface_along_u(const NL_Surface& s, Marks* marks);
Spline surface_along_v(const NL_Surface& s, Marks* marks);
int from_u_spline(const Spline& su, int q, const std::vector<double>& V, const Marks& marks, NL_Surface* out,
                  NL_Memory* mem, const char* routine);
int from_v_spline(const Spline& sv, int p, const std::vector<double>& U, const Marks& marks, NL_Surface* out,
                  NL_Memory* mem, const char* routine);
bool curve_ok(const NL_Curve* c);
bool surface_ok(const NL_Surface* s);

inline double weight_of(double w) { return w == NL_NOWEIGHT ? 1.0 : w; }
inline double z_of(double z) { return z == NL_NOZ ? 0.0 : z; }

}  // namespace nlib
