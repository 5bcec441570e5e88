// The world matrix of a kit model, for tests that compare what the exporter
// hangs in its trees with where the toolkit put things.
#pragma once
#include <cmath>

#include "dbdk/dk_model.h"
#include "toolkit/runtime/matrix.h"

namespace soft_test {

// S × R × T of a node (row vectors; X, then Y, then Z), as the importer
// builds it, times its parents'.
inline LdMatrix world_of(const DK_Model* m) {
  LdMatrix w;
  make_identity(&w);
  for (; m; m = m->parent) {
    LdMatrix s, x, y, z, t, l;
    make_identity(&s), make_identity(&x), make_identity(&y), make_identity(&z), make_identity(&t);
    for (int i = 0; i < 3; ++i) s.m[i][i] = m->scaling[i], t.m[3][i] = m->translation[i];
    const float cx = std::cos(m->rotation[0]), sx = std::sin(m->rotation[0]);
    const float cy = std::cos(m->rotation[1]), sy = std::sin(m->rotation[1]);
    const float cz = std::cos(m->rotation[2]), sz = std::sin(m->rotation[2]);
    x.m[1][1] = cx, x.m[1][2] = sx, x.m[2][1] = -sx, x.m[2][2] = cx;
    y.m[0][0] = cy, y.m[0][2] = -sy, y.m[2][0] = sy, y.m[2][2] = cy;
    z.m[0][0] = cz, z.m[0][1] = sz, z.m[1][0] = -sz, z.m[1][1] = cz;
    matrix_mult_2(&s, &x, &l);
    matrix_mult(&l, &y);
    matrix_mult(&l, &z);
    matrix_mult(&l, &t);
    matrix_mult(&w, &l);
  }
  return w;
}

}  // namespace soft_test
