// NLib: the toolkit's NURBS kit. Curves and surfaces in homogeneous form,
// the IGES entity builders, knot tools, evaluation and trimmed tessellation.
//
// Conventions every caller relies on:
//  - a control point is (x w, y w, z w, w); a point without weight carries
//    NL_NOWEIGHT (the most negative double) as w, a point in parameter space
//    carries NL_NOZ (the largest double) as z. Neither marker ever enters
//    arithmetic: a missing weight counts as 1, a missing z as 0;
//  - sizes are last indices: a curve of n + 1 points and degree p has
//    n + p + 2 knots; a surface net has rows 0..n (u) of points 0..m (v);
//  - matrices act on column vectors (p' = M p, M[row][column]);
//  - every array lives in a work memory (NL_Memory); an S_get* call that
//    would pass the memory's ceiling gives null and error 15;
//  - every operation returns 0 on success and 1 on error, with the error
//    state (routine name, code) readable through E_GetNLibError.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

inline constexpr double NL_NOWEIGHT = -DBL_MAX;
inline constexpr double NL_NOZ = DBL_MAX;

// Error codes of the kit.
inline constexpr int NL_ERR_INPUT = 1;       // unusable input data
inline constexpr int NL_ERR_SINGULAR = 11;   // singular linear system
inline constexpr int NL_ERR_MEMORY = 15;     // a work memory is exhausted
inline constexpr int NL_ERR_GEOMETRY = 17;   // no normal / no tessellation

struct NL_HPoint {
  double x, y, z, w;
};

struct NL_Point3 {
  double x, y, z;
};

// A work memory: a stack of blocks released all at once by N_enurbs.
struct NL_Memory {
  std::vector<std::unique_ptr<std::byte[]>> blocks;
  std::size_t used = 0;
  std::size_t ceiling = std::size_t{1} << 31;  // 2 GiB by default
};

struct NL_Curve {
  int n = -1;                  // last control point index
  short p = 0;                 // degree
  NL_HPoint* Pw = nullptr;     // n + 1 points
  double* U = nullptr;         // n + p + 2 knots
  NL_Memory* mem = nullptr;    // where Pw and U live
};

struct NL_Surface {
  int n = -1, m = -1;          // last indices in u and v
  short p = 0, q = 0;          // degrees in u and v
  NL_HPoint** Pw = nullptr;    // n + 1 rows of m + 1 points
  double* U = nullptr;         // n + p + 2 knots
  double* V = nullptr;         // m + q + 2 knots
  NL_Memory* mem = nullptr;
};

// ---- work memory, storage and error state --------------------------------
int N_inurbs(NL_Memory* mem);
int N_enurbs(NL_Memory* mem);
NL_Point3* S_getp1d(int n, NL_Memory* mem);
NL_Point3** S_getp2d(int n, int m, NL_Memory* mem);
double* S_getr1d(int n, NL_Memory* mem);
double** S_getr2d(int n, int m, NL_Memory* mem);
double*** S_getr3d(int n, int m, int k, NL_Memory* mem);
double** S_getrma(int n, int m, NL_Memory* mem);
int* S_geti1d(int n, NL_Memory* mem);
int** S_geti1p(int n, NL_Memory* mem);
NL_Curve* S_getcus(NL_Memory* mem);
NL_Curve** S_getcua(int n, NL_Memory* mem);
NL_Curve*** S_getcub(int n, NL_Memory* mem);
NL_Curve**** S_getcuc(int n, NL_Memory* mem);
void E_seterr(int code, const char* routine);
void E_GetNLibError(const char** routine, int* code);
void E_clrerr();

// ---- records --------------------------------------------------------------
void U_inicur(NL_Curve* cur);
void U_inisur(NL_Surface* sur);
int U_iscurr(const NL_Curve* cur);
int U_issurr(const NL_Surface* sur);
int U_iscurc(const NL_Curve* cur);
int U_swapuv(NL_Surface* sur);
int U_surchk(NL_Surface* sur, int n, int m, int p, int q, int last_u_knot, int last_v_knot, const char* caller,
             NL_Memory* mem);
int U_surpwu(NL_Surface* sur, NL_HPoint*** rows, double** u_knots, double** v_knots);
int E_surinp(const NL_Surface* sur, const char* caller);
int E_curinp(const NL_Curve* cur, const char* caller);

// ---- points and vectors ---------------------------------------------------
void A_getpoi(double x, double y, double z, NL_Point3* out);
void A_getcpt(double x, double y, double z, double w, NL_HPoint* out);
void A_euclid(const NL_HPoint* in, NL_Point3* out);
double A_magcpt(const NL_Point3* v);
double A_dotcpt(const NL_Point3* a, const NL_Point3* b);
void A_crocpo(const NL_Point3* a, const NL_Point3* b, NL_Point3* out);
int G_vecnip(NL_Point3* v);
int G_lsqpln(const NL_Point3* points, int n, double* a, double* b, double* c, double* d);
int G_dolsin(const double s1[2], const double e1[2], const double s2[2], const double e2[2], double tol);

// ---- curve operations -----------------------------------------------------
int N_currev(const NL_Curve* in, NL_Curve* out, NL_Memory* mem);
int N_curtra(const NL_Curve* in, double** matrix, NL_Curve* out);
int N_curprj(const NL_Curve* in, const NL_Point3* plane_point, const NL_Point3* plane_normal,
             const NL_Point3* direction, NL_Curve* out);
int N_curbox(const NL_Curve* cur, double* xmin, double* xmax, double* ymin, double* ymax, double* zmin,
             double* zmax);
int N_curevn(const NL_Curve* cur, double t, int what, NL_Point3* out);
int N_curder(const NL_Curve* cur, double t, int count, NL_Point3* out);
int N_toocra(const NL_Curve* in, double tol, NL_Curve* out);
int N_toosra(const NL_Surface* in, double tol, int selector, NL_Surface* out);
int N_toocsp(const NL_Curve* cur, double t, NL_Curve* first, NL_Curve* second, NL_Memory* mem);
int N_curins(const NL_Curve* in, double t, int times, NL_Curve* out, NL_Memory* mem);
int N_curunc(NL_Curve* cur);
int N_surunc(NL_Surface* sur, int selector);
int N_fitgci(const NL_Point3* points, int n, int degree, int option, NL_Curve* out, NL_Memory* mem);
int N_igscsk(NL_Curve* cur, NL_Memory* mem);
int N_igsssk(NL_Surface* sur, NL_Memory* mem);
int N_igsscp(NL_Surface* sur, double umin, double umax, double vmin, double vmax, NL_Memory* mem);

// ---- IGES entities --------------------------------------------------------
int N_igs100(double zt, double x1, double y1, double x2, double y2, double x3, double y3, int option,
             double min_radius, NL_Curve* out, NL_Memory* mem);
int N_igs102(int n, NL_Curve** curves, int option, double tol, NL_Curve* out, NL_Memory* mem,
             NL_Memory* scratch);
// The parameter of N_igs100's curve (0 to 1) at the arc's own parameter, its
// angle in radians (a whole turn off the arc's span is taken within it);
// false for an arc N_igs100 refuses.
bool N_igs100_param(double x1, double y1, double x2, double y2, double x3, double y3, double angle, double* t);
int N_igs104(double a, double b, double c, double d, double e, double f, double zt, double x1, double y1, double x2,
             double y2, int option, NL_Curve* out, NL_Memory* mem);
int N_igs106(int n, const NL_Point3* points, int option, NL_Curve* out, NL_Memory* mem);
int N_igs110(const NL_Point3* start, const NL_Point3* end, NL_Curve* out, NL_Memory* mem);
int N_igs112(int segments, const double* breakpoints, double*** coefficients, NL_Curve* out, NL_Memory* mem);
int N_igs126(int k, int m, const double* knots, const double* weights, const NL_Point3* points,
             const double range[2], NL_Curve* out, NL_Memory* mem);
int N_igs108(double a, double b, double c, double d, double xmin, double xmax, double ymin, double ymax, double zmin,
             double zmax, NL_Surface* out, NL_Memory* mem);
int N_igs114(int m, int n, const double* u_breaks, const double* v_breaks, double*** coefficients, NL_Surface* out,
             NL_Memory* mem);
int N_igs118(const NL_Curve* first, const NL_Curve* second, NL_Surface* out, NL_Memory* mem);
int N_igs120(const NL_Point3* axis_start, const NL_Point3* axis_end, const NL_Curve* generatrix, double start_deg,
             double end_deg, NL_Surface* out, NL_Memory* mem);
int N_igs122(const NL_Curve* directrix, const NL_Point3* terminate, NL_Surface* out, NL_Memory* mem);
int N_igs128(int k1, int k2, int m1, int m2, const double* u_knots, const double* v_knots, double** weights,
             NL_Point3** points, const double u_range[2], const double v_range[2], NL_Surface* out, NL_Memory* mem);

// ---- surfaces: evaluation and tessellation -------------------------------
int N_surbox(const NL_Surface* sur, double* xmin, double* xmax, double* ymin, double* ymax, double* zmin,
             double* zmax);
int N_surnor(const NL_Surface* sur, double u, double v, int du, int dv, NL_Point3* point, NL_Point3* su,
             NL_Point3* sv, NL_Point3* normal);
// True when the surface collapses to one point along the straight line
// between two (u, v) points (a pole, a cone's tip): an edge of a trim loop
// that runs there has no length in space.
bool N_surface_collapses(const NL_Surface* sur, const double from[2], const double to[2]);
// True when the surface meets itself across a direction (0 u, 1 v): its
// edges at the two ends of its range there are one curve in space, so that
// a whole period (the range) in (u, v) moves nothing there.
bool N_surface_closed(const NL_Surface* sur, int direction);
int N_tessur(const NL_Surface* sur, NL_Curve*** outer, NL_Curve**** inner, int last_outer, const int* outer_counts,
             const int* inner_counts, int* const* inner_curve_counts, double epc, double eps, double tol, double** u,
             double** v, int* last_vertex, int** triangles, int* last_triangle, NL_Memory* mem);
int N_tesesu(const NL_Surface* sur, NL_Curve*** outer, NL_Curve**** inner, int last_outer, const int* outer_counts,
             const int* inner_counts, int* const* inner_curve_counts, double epc, double eps, double tol, double** u,
             double** v, int* last_vertex, int** triangles, int* last_triangle, NL_Memory* mem);
int N_tesbat(const int* triangles, int last_triangle, int last_vertex, int** first, int** second, int** third,
             int* out_last_triangle, NL_Memory* mem);
int N_tesptc(const NL_Surface* sur, const NL_Curve* cur, double epc, double** u, double** v, int* last,
             NL_Memory* mem);

// ---- chaining pieces by their ends -----------------------------------------
// The two ends of a piece of a curve in the plane (parameter space).
struct NL_Chain_Ends {
  double at[2][2];  // start (u, v), end (u, v)
};
// A piece of the chain and whether it is taken backwards.
struct NL_Chain_Link {
  int piece;
  bool reversed;
};
// The order in which pieces listed out of chain order join end to end:
// from the first (as it stands, else turned), each next the unused piece
// with an end nearest the chain's end, turned when that is its end. False
// when a piece meets none within tol (a gap in any order).
bool N_chain_by_ends(const std::vector<NL_Chain_Ends>& ends, double tol, std::vector<NL_Chain_Link>* order);

// ---- text form ------------------------------------------------------------
int U_outsur(const NL_Surface* sur, const char* file_name);
int U_outcua(NL_Curve* const* curves, int n, const char* file_name);
