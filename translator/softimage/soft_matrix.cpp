// Row-vector matrices of the walk and the mesh import, and the name check.
#include <cmath>
#include <cstring>

#include "translator/softimage/soft_import.h"

// Builds and applies the 4×4 matrices that carry node transforms to geometry. Points are rows
// written left of the matrix, so in a product the left factor acts first and translation sits in
// row 3. The name check beside them lets callers fall back on a stock name.
LdMatrix soft_identity_matrix() {
  LdMatrix m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
  return m;
}

LdMatrix soft_matrix_multiply(const LdMatrix& a, const LdMatrix& b) {
  LdMatrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

// About X, then Y, then Z (radians), for row vectors: Rx × Ry × Rz.
LdMatrix soft_rotation_matrix(const float rotation[3]) {
  LdMatrix x = soft_identity_matrix(), y = soft_identity_matrix(), z = soft_identity_matrix();
  const float cx = std::cos(rotation[0]), sx = std::sin(rotation[0]);
  const float cy = std::cos(rotation[1]), sy = std::sin(rotation[1]);
  const float cz = std::cos(rotation[2]), sz = std::sin(rotation[2]);
  x.m[1][1] = cx, x.m[1][2] = sx, x.m[2][1] = -sx, x.m[2][2] = cx;
  y.m[0][0] = cy, y.m[0][2] = -sy, y.m[2][0] = sy, y.m[2][2] = cy;
  z.m[0][0] = cz, z.m[0][1] = sz, z.m[1][0] = -sz, z.m[1][1] = cz;
  // A quarter turn about Z alone takes (1,0,0) to (0,1,0), because row 0 of z is then (0,1,0).
  return soft_matrix_multiply(soft_matrix_multiply(x, y), z);
}

LdVector soft_transform_point(const LdVector& p, const LdMatrix& m) {
  // Column 3 is ignored and nothing is divided by w, so the matrix must be affine.
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

bool soft_valid_name(const char* name) {
  if (!name) return false;
  const std::size_t n = std::strlen(name);
  // The terminating null is not counted.
  if (n < 1 || n > 64) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 32 || c > 127) return false;
  }
  return true;
}
