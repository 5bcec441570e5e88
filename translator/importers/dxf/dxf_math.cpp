// DXF vectors, matrices and entity coordinate systems, and the debug lines
// of common entity properties.
#include "translator/importers/dxf/dxf_math.h"

#include <cmath>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_import.h"

// Crosses n with world Y when n is within 1/64 of the Z axis in both x and y, otherwise with world
// Z, so that a unit n is never near parallel to its partner. For n = (0, 0, 1) the result is (1,
// 0, 0); for n = (1, 0, 0) it is (0, 1, 0).
int arbaxis(DxfVector* out, const DxfVector& n) {
  constexpr double kLimit = 1.0 / 64.0;
  const DxfVector wy{0, 1, 0}, wz{0, 0, 1};
  if (std::fabs(n.x) < kLimit && std::fabs(n.y) < kLimit)
    v3_cross_prod(wy, n, out);
  else
    v3_cross_prod(wz, n, out);
  return v3_normalize(out);
}

// The rows become x, y = n x x, and n as given: n is not normalised here, so its length would
// scale the z axis. For n = (0, 0, -1), x is (-1, 0, 0) and y is (0, 1, 0). On failure m keeps its
// old contents.
int ecs2wcs(DxfMatrix* m, const DxfVector& n) {
  if (std::fabs(n.x) < 1e-5 && std::fabs(n.y) < 1e-5 && n.z > 0) {
    m4_identity(m);
    return 1;
  }
  DxfVector ax, ay;
  if (!arbaxis(&ax, n)) {
    DXF_Report(LX_WARNING, LX_Format("ecs2wcs: (2) Bad entity coordinate system (%g %g %g).", n.x, n.y, n.z));
    return 0;
  }
  v3_cross_prod(n, ax, &ay);
  if (!v3_normalize(&ay)) {
    DXF_Report(LX_WARNING, LX_Format("ecs2wcs: (1) bad entity coordinate system (%g %g %g).", n.x, n.y, n.z));
    return 0;
  }
  vecs2mat(m, ax, ay, n);
  return 1;
}

void vecs2mat(DxfMatrix* m, const DxfVector& a, const DxfVector& b, const DxfVector& c) {
  m4_identity(m);
  for (int i = 0; i < 3; ++i) {
    m->at(0, i) = a[i];
    m->at(1, i) = b[i];
    m->at(2, i) = c[i];
  }
}

int v3_normalize(DxfVector* v) {
  // Through the toolkit in single precision, as its axis snapping is wanted.
  LdVector f{static_cast<float>(v->x), static_cast<float>(v->y), static_cast<float>(v->z)};
  // Tested after the narrowing, so a double too large for a float is refused along with NaN and
  // infinity.
  if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.z)) {
    *v = {0, 1, 0};
    return 0;
  }
  const float length = Lx_Vector_Normalize(&f);
  *v = {f.x, f.y, f.z};
  return length < 0.0f ? 0 : 1;
}

namespace {

// The sums over all edges, the last closing back to the first point, give a vector of twice the
// polygon's area, towards the side from which the corners run anticlockwise: (0, 0, 2) for a unit
// square in XY.
bool newell(int n, const DxfVector* p, double scale, DxfVector* out) {
  double nx = 0, ny = 0, nz = 0;
  for (int i = 0; i < n; ++i) {
    const DxfVector& a = p[i];
    const DxfVector& b = p[(i + 1) % n];
    nx += ((a.y - b.y) * scale) * ((a.z + b.z) * scale);
    ny += ((a.z - b.z) * scale) * ((a.x + b.x) * scale);
    nz += ((a.x - b.x) * scale) * ((a.y + b.y) * scale);
  }
  const double length2 = nx * nx + ny * ny + nz * nz;
  // A NaN sum fails this test as well.
  if (!(length2 > 1e-6) || !std::isfinite(length2)) return false;
  const double length = std::sqrt(length2);
  if (out) *out = {nx / length, ny / length, nz / length};
  return true;
}

}  // namespace

// The sums grow with the square of the scale. A right triangle with legs of 0.01 sums to 1e-4,
// whose square 1e-8 fails the limit of 1e-6; at scale 10000 it sums to 1e4 and passes. On failure
// out is untouched.
int v3_compute_normal(int n, const DxfVector* points, DxfVector* out) {
  if (n < 3) return 0;
  if (newell(n, points, 1.0, out)) return 1;
  // Small polygons still get a normal from the scaled sums.
  return newell(n, points, 10000.0, out) ? 1 : 0;
}

void v3_ptransform(DxfVector* out, const DxfVector& p, const DxfMatrix& m) {
  // The copy lets out and p be the same vector, as each result component needs all three inputs.
  const DxfVector q = p;
  for (int j = 0; j < 3; ++j) (*out)[j] = q.x * m.at(0, j) + q.y * m.at(1, j) + q.z * m.at(2, j) + m.at(3, j);
}

void v3_cross_prod(const DxfVector& a, const DxfVector& b, DxfVector* out) {
  const DxfVector r{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  *out = r;
}

void v3_print(const DxfVector& v) { DXF_Debug("%g %g %g", v.x, v.y, v.z); }

void m4_identity(DxfMatrix* m) {
  for (int i = 0; i < 16; ++i) m->m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

// The angle is in radians and negated, so with row vectors a positive one turns clockwise seen
// from +z: 90 degrees takes (1, 0, 0) to (0, -1, 0).
void m4_rotate_z(DxfMatrix* m, double angle) {
  DxfMatrix r = m4_identity_matrix();
  const double c = std::cos(-angle);
  const double s = std::sin(-angle);
  r.at(0, 0) = c;
  r.at(0, 1) = s;
  r.at(1, 0) = -s;
  r.at(1, 1) = c;
  DxfMatrix out;
  m4_mult(r, *m, &out);
  *m = out;
}

void m4_scale(DxfMatrix* m, const DxfVector& s) {
  DxfMatrix k = m4_identity_matrix();
  k.at(0, 0) = s.x;
  k.at(1, 1) = s.y;
  k.at(2, 2) = s.z;
  DxfMatrix out;
  m4_mult(k, *m, &out);
  *m = out;
}

// The shift passes through the axes already in m: where m scales by 2, a t of (1, 0, 0) moves
// points by 2.
void m4_translate(DxfMatrix* m, const DxfVector& t) {
  DxfMatrix k = m4_identity_matrix();
  k.at(3, 0) = t.x;
  k.at(3, 1) = t.y;
  k.at(3, 2) = t.z;
  DxfMatrix out;
  m4_mult(k, *m, &out);
  *m = out;
}

// Entries of out are written while a and b are still being read, so out must be neither of them.
void m4_mult(const DxfMatrix& a, const DxfMatrix& b, DxfMatrix* out) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.at(i, k) * b.at(k, j);
      out->at(i, j) = sum;
    }
}

void m4_copy(const DxfMatrix& src, DxfMatrix* dst) { *dst = src; }

void m4_to_Lumora(const DxfMatrix& src, LdMatrix* dst) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double v = src.at(i, j);
      // The clamp below would let NaN through, since both its comparisons are false for it.
      if (std::isnan(v)) v = 0.0;
      v = v < -1e8 ? -1e8 : (v > 1e8 ? 1e8 : v);
      dst->m[i][j] = static_cast<float>(v);
    }
}

void set_layer(const std::string& name) {
  if (name.empty())
    DXF_Debug("setting layer to '0' (no layer defined - BADLY FORMED DXF FILE)\n");
  else
    DXF_Debug("setting layer %s\n", name.c_str());
}

void set_linetype(const std::string& name) {
  DXF_Debug("setting line type %s\n", name.empty() || name[0] == '\n' ? "BYLAYER" : name.c_str());
}

void set_color(const std::string& colour) {
  DXF_Debug("setting color to %s\n", colour.empty() || colour[0] == '\n' ? "BYLAYER" : colour.c_str());
}

void set_elevation(double elevation) { DXF_Debug("setting elevation to %g\n", elevation); }

void set_thickness(double thickness) { DXF_Debug("setting thickness to %g\n", thickness); }
