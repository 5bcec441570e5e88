// Value types of the toolkit API (the Ld types). Every API record that a
// client fills or reads keeps these layouts.
#pragma once
#include <cstddef>
#include <cstdint>

using LdFloat = float;
using LdDouble = double;
using LdInt = std::int32_t;
using LdShort = std::int16_t;

// A keyword token: the address of a keyword text of the toolkit's keyword
// table. Null means no token. Tokens compare by identity.
using LdToken = const char*;

// Three floats: the API's vector.
struct LdVector {
  float x, y, z;
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }
};

// Four floats: the internal homogeneous point (w = 1 for points).
struct LdHVector {
  float x, y, z, w;
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }
};

// A colour as the API passes it: three floats r, g, b.
struct LdColor {
  float r, g, b;
};

// A colour as records store it: r, g, b and alpha (1.0 unless stated).
struct LX_RGBA {
  float r, g, b, a;
};

// 4x4 single-precision matrix, row by row, used with row vectors: a point is
// the row (x, y, z, 1) times the matrix; translation sits in row 3.
struct LdMatrix {
  float m[4][4];
  float* operator[](int r) { return m[r]; }
  const float* operator[](int r) const { return m[r]; }
};

// Four doubles, the scalar last.
struct LdQuaternion {
  double x, y, z, w;
};

static_assert(sizeof(LdVector) == 3 * sizeof(float));
static_assert(sizeof(LdHVector) == 4 * sizeof(float));
static_assert(sizeof(LdMatrix) == 16 * sizeof(float));
