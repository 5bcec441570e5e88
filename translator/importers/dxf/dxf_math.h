// Double-precision vectors and 4 x 4 matrices of the DXF importer, the
// entity coordinate systems of planar entities (the arbitrary-axis rule of
// the DXF format), and the one-line debug listings the entity readers share.
// Matrices are stored row by row and used with row vectors: p' = p . M,
// translation in the last row.
#pragma once
#include <cstdint>
#include <numbers>
#include <string>

#include "toolkit/runtime/api/lx_types.h"

struct DxfVector {
  double x = 0, y = 0, z = 0;
  double& operator[](int i) { return (&x)[i]; }
  const double& operator[](int i) const { return (&x)[i]; }
};

inline DxfVector operator+(const DxfVector& a, const DxfVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline DxfVector operator-(const DxfVector& a, const DxfVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline DxfVector operator*(const DxfVector& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline bool operator==(const DxfVector& a, const DxfVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

struct DxfMatrix {
  double m[16];
  double& at(int row, int column) { return m[row * 4 + column]; }
  double at(int row, int column) const { return m[row * 4 + column]; }
};

// A double narrowed to float: no NaN (0 instead), and beyond the float
// range the largest float.
inline float dxf_to_float(double v) {
  if (v != v) return 0.0f;
  constexpr double kMax = 3.4028234663852886e38;
  return static_cast<float>(v < -kMax ? -kMax : (v > kMax ? kMax : v));
}

// Angles in files are degrees.
inline constexpr double kDxfDegreesToRadians = std::numbers::pi / 180.0;

// Tolerances of every entity reader: lengths and widths, and angles in
// radians (both single-precision values widened to double).
inline constexpr double _vlengthtol = static_cast<double>(1e-5f);
inline constexpr double _vangletol = static_cast<double>(0.00436f);

// Coordinate systems: 1 on success, 0 (after a warning for ecs2wcs) when
// the extrusion direction gives no axes.
int arbaxis(DxfVector* out, const DxfVector& normal);
int ecs2wcs(DxfMatrix* out, const DxfVector& normal);
void vecs2mat(DxfMatrix* out, const DxfVector& a, const DxfVector& b, const DxfVector& c);

// Vectors.
int v3_normalize(DxfVector* v);
int v3_compute_normal(int n, const DxfVector* points, DxfVector* out);
void v3_ptransform(DxfVector* out, const DxfVector& p, const DxfMatrix& m);
inline DxfVector v3_transformed(const DxfVector& p, const DxfMatrix& m) {
  DxfVector out;
  v3_ptransform(&out, p, m);
  return out;
}
void v3_cross_prod(const DxfVector& a, const DxfVector& b, DxfVector* out);
inline double v3_dot(const DxfVector& a, const DxfVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
void v3_print(const DxfVector& v);

// Matrices; the first three pre-multiply, so the new step acts first.
void m4_identity(DxfMatrix* m);
void m4_rotate_z(DxfMatrix* m, double angle);
void m4_scale(DxfMatrix* m, const DxfVector& s);
void m4_translate(DxfMatrix* m, const DxfVector& t);
void m4_mult(const DxfMatrix& a, const DxfMatrix& b, DxfMatrix* out);
void m4_copy(const DxfMatrix& src, DxfMatrix* dst);
// To the toolkit's float matrix, with values that are no numbers made 0
// and the rest held within +-1e8, as vertices are.
void m4_to_Lumora(const DxfMatrix& src, LdMatrix* dst);
inline DxfMatrix m4_identity_matrix() {
  DxfMatrix m;
  m4_identity(&m);
  return m;
}

// Debug lines (callers write them only in verbose mode).
void set_layer(const std::string& name);
void set_linetype(const std::string& name);
void set_color(const std::string& colour);
void set_elevation(double elevation);
void set_thickness(double thickness);
