// The world matrix of a kit model, for tests that compare what the exporter
// hangs in its trees with where the toolkit put things.
#pragma once
#include <cmath>

#include "dbdk/dk_model.h"
#include "toolkit/runtime/matrix.h"

namespace soft_test {

// A model's frame as the importer builds it (soft_walk.cpp): rotations
// (X, then Y, then Z; row vectors) gathered down the tree, scalings
// multiplied component by component along the model's own axes, and the
// position carried through the parent's whole frame.
inline LdMatrix world_of(const DK_Model* m) {
  LdMatrix rotation;
  make_identity(&rotation);
  float scale[3] = {1, 1, 1};
  LdMatrix parent;
  make_identity(&parent);
  if (m && m->parent) parent = world_of(m->parent);
  if (!m) return parent;
  for (const DK_Model* n = m; n; n = n->parent) {
    LdMatrix x, y, z, r;
    make_identity(&x), make_identity(&y), make_identity(&z);
    const float cx = std::cos(n->rotation[0]), sx = std::sin(n->rotation[0]);
    const float cy = std::cos(n->rotation[1]), sy = std::sin(n->rotation[1]);
    const float cz = std::cos(n->rotation[2]), sz = std::sin(n->rotation[2]);
    x.m[1][1] = cx, x.m[1][2] = sx, x.m[2][1] = -sx, x.m[2][2] = cx;
    y.m[0][0] = cy, y.m[0][2] = -sy, y.m[2][0] = sy, y.m[2][2] = cy;
    z.m[0][0] = cz, z.m[0][1] = sz, z.m[1][0] = -sz, z.m[1][1] = cz;
    matrix_mult_2(&x, &y, &r);
    matrix_mult(&r, &z);
    matrix_mult(&rotation, &r);
    for (int i = 0; i < 3; ++i) scale[i] *= n->scaling[i];
  }
  LdMatrix w;
  make_identity(&w);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) w.m[i][j] = scale[i] * rotation.m[i][j];
  for (int j = 0; j < 3; ++j)
    w.m[3][j] = m->translation[0] * parent.m[0][j] + m->translation[1] * parent.m[1][j] +
                m->translation[2] * parent.m[2][j] + parent.m[3][j];
  return w;
}

}  // namespace soft_test
