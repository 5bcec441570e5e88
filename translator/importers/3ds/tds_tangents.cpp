// U and V tangent vectors of textured triangles for bump maps: at each
// corner, the directions in which u and v grow across the face, solved
// from the two edges leaving the corner and their texture differences,
// normalised and pooled so that equal vectors are stored once.
#include <cmath>

#include "translator/importers/3ds/tds_import.h"

namespace {

// Each corner gives six linear equations, one per axis for each of the two edges leaving it, and
// their unknowns are the three components of the U tangent and the three of the V tangent.
// tds_compute_uv_tangents walks the faces, corner_tangents fills and solves the system with
// lu_decompose followed by lu_back_substitute, and add_unique turns each result into a pool index.
// A face gets indices for all its corners or -1 for all of them.
constexpr int kN = 6;
constexpr float kTiny = 1.0e-20f;
// Pooling compares with this many of the newest entries.
constexpr std::size_t kPoolWindow = 100;
constexpr int kFacesPerPoll = 1000;

// Rows and columns 1..6 are used, as in the published Crout form.
using Matrix6 = float[kN + 1][kN + 1];

// Crout's LU decomposition with implicit partial pivoting; false when a
// row is all zeros.
bool lu_decompose(Matrix6 a, int pivot[kN + 1]) {
  // The reciprocal of each row's largest entry, so that pivots are compared relative to their own
  // row and a row of large numbers does not win by size alone.
  float scale[kN + 1];
  for (int i = 1; i <= kN; ++i) {
    float big = 0.0f;
    for (int j = 1; j <= kN; ++j) big = std::fabs(a[i][j]) > big ? std::fabs(a[i][j]) : big;
    if (big == 0.0f) return false;
    scale[i] = 1.0f / big;
  }
  for (int j = 1; j <= kN; ++j) {
    for (int i = 1; i < j; ++i) {
      float sum = a[i][j];
      for (int k = 1; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    float big = 0.0f;
    int imax = j;
    for (int i = j; i <= kN; ++i) {
      float sum = a[i][j];
      for (int k = 1; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      const float dum = scale[i] * std::fabs(sum);
      if (dum >= big) {
        big = dum;
        imax = i;
      }
    }
    if (j != imax) {
      for (int k = 1; k <= kN; ++k) std::swap(a[imax][k], a[j][k]);
      // Row j is finished once it holds the pivot, so only the displaced row's scale has to be
      // carried along.
      scale[imax] = scale[j];
    }
    pivot[j] = imax;
    // Keeps the divisions by the pivot defined for a singular matrix.
    if (a[j][j] == 0.0f) a[j][j] = kTiny;
    if (j != kN) {
      const float dum = 1.0f / a[j][j];
      for (int i = j + 1; i <= kN; ++i) a[i][j] *= dum;
    }
  }
  return true;
}

// Solves with the factors lu_decompose left in a, so the same pivot array must come with them; b
// enters as the right-hand side and leaves as the solution.
void lu_back_substitute(const Matrix6 a, const int pivot[kN + 1], float b[kN + 1]) {
  int first = 0;
  for (int i = 1; i <= kN; ++i) {
    const int ip = pivot[i];
    float sum = b[ip];
    b[ip] = b[i];
    // first stays 0 until a nonzero element turns up, which skips products with leading zeros.
    if (first) {
      for (int j = first; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0.0f) {
      first = i;
    }
    b[i] = sum;
  }
  for (int i = kN; i >= 1; --i) {
    float sum = b[i];
    for (int j = i + 1; j <= kN; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

// Returns a 1-based index, searching from the newest entry back. With 250 entries, pool[249] down
// to pool[150] are compared; an equal vector further back is stored again.
std::int32_t add_unique(std::vector<LdVector>& pool, const LdVector& v) {
  const std::size_t count = pool.size();
  const std::size_t stop = count > kPoolWindow ? count - kPoolWindow : 0;
  for (std::size_t i = count; i > stop; --i) {
    const LdVector& p = pool[i - 1];
    if (std::fabs(p.x - v.x) < 1e-5f && std::fabs(p.y - v.y) < 1e-5f && std::fabs(p.z - v.z) < 1e-5f)
      return static_cast<std::int32_t>(i);
  }
  pool.push_back(v);
  return static_cast<std::int32_t>(pool.size());
}

void normalize(LdVector& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector is left as it is rather than divided by zero.
  if (length > 0.0f) v = {v.x / length, v.y / length, v.z / length};
}

bool tiny(float x, float limit) { return std::fabs(x) < limit; }

// The tangents of one corner: A the corner, B and C the next two.
bool corner_tangents(const LdVector& a, const LdVector& b, const LdVector& c, const LdVector& ta, const LdVector& tb,
                     const LdVector& tc, LdVector* u_tangent, LdVector* v_tangent) {
  const float du1 = tb.x - ta.x, du2 = tc.x - ta.x;
  const float dv1 = tb.y - ta.y, dv2 = tc.y - ta.y;
  if (tiny(du1, 1e-5f) && tiny(du2, 1e-5f)) return false;
  // Without change in v across both edges, or without any texture change along one edge, the two
  // directions cannot be told apart.
  if ((tiny(dv1, 1e-5f) && tiny(dv2, 1e-5f)) || (tiny(du1, 1e-5f) && tiny(dv1, 1e-5f)) ||
      (tiny(du2, 1e-5f) && tiny(dv2, 1e-5f)))
    return false;
  const LdVector e1{b.x - a.x, b.y - a.y, b.z - a.z};
  const LdVector e2{c.x - a.x, c.y - a.y, c.z - a.z};
  if ((tiny(e1.x, 1e-4f) && tiny(e1.y, 1e-4f) && tiny(e1.z, 1e-4f)) ||
      (tiny(e2.x, 1e-4f) && tiny(e2.y, 1e-4f) && tiny(e2.z, 1e-4f)))
    return false;
  Matrix6 m{};
  // Per axis, e1 = du1 * U + dv1 * V and e2 = du2 * U + dv2 * V. With du1 = 1, dv1 = 0, du2 = 0,
  // dv2 = 1, e1 = (2,0,0) and e2 = (0,3,0), U normalises to (1,0,0) and V to (0,1,0).
  for (int k = 1; k <= 3; ++k) {
    m[k][k] = du1;
    m[k][k + 3] = dv1;
    m[k + 3][k] = du2;
    m[k + 3][k + 3] = dv2;
  }
  float rhs[kN + 1] = {0, e1.x, e1.y, e1.z, e2.x, e2.y, e2.z};
  int pivot[kN + 1] = {};
  if (!lu_decompose(m, pivot)) return false;
  lu_back_substitute(m, pivot, rhs);
  *u_tangent = {rhs[1], rhs[2], rhs[3]};
  *v_tangent = {rhs[4], rhs[5], rhs[6]};
  // One infinite or NaN component makes the whole sum non-finite, so a single test covers all six.
  if (!std::isfinite(rhs[1] + rhs[2] + rhs[3] + rhs[4] + rhs[5] + rhs[6])) return false;
  normalize(*u_tangent);
  normalize(*v_tangent);
  return true;
}

}  // namespace

// False means only that the user aborted; the index entries from that face on are then unwritten.
// Faces without usable tangents do not stop the run.
bool tds_compute_uv_tangents(std::int32_t faces, const LdVector* vertices, const std::int32_t* face_indices,
                             const std::int32_t* texture_indices, const LdVector* uvs, std::vector<LdVector>& u_pool,
                             std::vector<LdVector>& v_pool, std::int32_t* u_indices, std::int32_t* v_indices) {
  for (std::int32_t f = 0; f < faces; ++f) {
    if (f % kFacesPerPoll == 0) {
      Import_Progress_Record record{20, f, faces, f, -1};
      if (Import_IO_Check_For_Abort(&record)) return false;
      Lx_Report_Error(LX_INFO, "INFO_IP_COMPUTE_UV_VECTORS", "Compute_UV_Tangent_Vectors()", static_cast<int>(f),
                      static_cast<int>(faces));
    }
    const std::int32_t* v = face_indices + 3 * f;
    const std::int32_t* t = texture_indices + 3 * f;
    // Indices are 1-based, so a value below 1 names no texture coordinate and must be caught
    // before uvs is read.
    bool failed = t[0] < 1 || t[1] < 1 || t[2] < 1;
    for (int j = 0; j < 3 && !failed; ++j) {
      // The other two corners follow in winding order: for j = 1, b is 2 and c is 0.
      const int b = (j + 1) % 3, c = (j + 2) % 3;
      LdVector tu, tv;
      if (!corner_tangents(vertices[v[j] - 1], vertices[v[b] - 1], vertices[v[c] - 1], uvs[t[j] - 1], uvs[t[b] - 1],
                           uvs[t[c] - 1], &tu, &tv)) {
        failed = true;
        break;
      }
      u_indices[3 * f + j] = add_unique(u_pool, tu);
      v_indices[3 * f + j] = add_unique(v_pool, tv);
    }
    // Overwrites what earlier corners of this face stored; their vectors stay in the pools, where
    // later faces may still match them.
    if (failed)
      for (int j = 0; j < 3; ++j) u_indices[3 * f + j] = v_indices[3 * f + j] = -1;
  }
  return true;
}
