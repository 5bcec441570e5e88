// Homogeneous point and normal transforms by row-vector matrices, used all
// over the toolkit (boxes, polygon collection, texture projection, the
// renderer).
#include "toolkit/runtime/matrix.h"

// Multiplies row vectors by a matrix whose translation sits in row 3. Only the first three columns
// are read, so nothing here computes a projective w or divides by one. transform_tuples works in
// place and keeps each point's w, while xform_tuple and opt_xform_tuple write their result with w
// set to 1. Inputs are copied to locals before the first write, so a result may overwrite its own
// input.
int transform_tuples(LdHVector* points, int count, const LdMatrix* matrix) {
  if (count <= 0) return 0;
  const auto& m = matrix->m;
  for (int i = 0; i < count; ++i) {
    LdHVector& p = points[i];
    const float x = p.x, y = p.y, z = p.z, w = p.w;
    if (w == 1.0f) {
      p.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
      p.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
      p.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
    } else {
      p.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + w * m[3][0];
      p.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + w * m[3][1];
      p.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + w * m[3][2];
    }
  }
  return count;
}

void xform_tuple(const LdHVector* in, LdHVector* out, const LdMatrix* matrix) {
  const auto& m = matrix->m;
  const float x = in->x, y = in->y, z = in->z, w = in->w;
  float tx = m[3][0], ty = m[3][1], tz = m[3][2];
  // The translation is scaled by w: a w of 2 turns an offset of 5 into 10, and a w of 0 drops it,
  // as for a direction.
  if (w == 0.0f) {
    tx = ty = tz = 0.0f;
  } else if (w != 1.0f) {
    tx *= w, ty *= w, tz *= w;
  }
  out->x = x * m[0][0] + y * m[1][0] + z * m[2][0] + tx;
  out->y = x * m[0][1] + y * m[1][1] + z * m[2][1] + ty;
  out->z = x * m[0][2] + y * m[1][2] + z * m[2][2] + tz;
  out->w = 1.0f;
}

void opt_xform_tuple(const LdHVector* in, LdHVector* out, const LdMatrix* matrix, std::int16_t kind) {
  const auto& m = matrix->m;
  const float x = in->x, y = in->y, z = in->z;
  // The kind tells which matrix entries matter, and the rest are ignored unchecked: a matrix with
  // rotation passed as kind 2 would lose it. Unlike xform_tuple, the sums take the input's w as 1.
  switch (kind) {
    case 0:
      *out = *in;
      break;
    case 1:
      out->x = x + m[3][0], out->y = y + m[3][1], out->z = z + m[3][2];
      break;
    case 2:
      out->x = x * m[0][0], out->y = y * m[1][1], out->z = z * m[2][2];
      break;
    case 3:
      out->x = x * m[0][0] + m[3][0], out->y = y * m[1][1] + m[3][1], out->z = z * m[2][2] + m[3][2];
      break;
    case 4:
      out->x = x * m[0][0] + y * m[1][0] + z * m[2][0];
      out->y = x * m[0][1] + y * m[1][1] + z * m[2][1];
      out->z = x * m[0][2] + y * m[1][2] + z * m[2][2];
      break;
    default:
      out->x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
      out->y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
      out->z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
      break;
  }
  out->w = 1.0f;
}

void norm_xform_tuple(const float* in, float* out, const LdMatrix* matrix) {
  const auto& m = matrix->m;
  const float x = in[0], y = in[1], z = in[2];
  // Rows and columns are swapped against the point transforms, so this multiplies by the
  // transpose; a normal stays perpendicular to its surface when the matrix is the inverse of the
  // one applied to the points.
  out[0] = m[0][0] * x + m[0][1] * y + m[0][2] * z;
  out[1] = m[1][0] * x + m[1][1] * y + m[1][2] * z;
  out[2] = m[2][0] * x + m[2][1] * y + m[2][2] * z;
}
