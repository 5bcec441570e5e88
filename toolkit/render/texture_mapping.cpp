// Projective texture mapping: unit square to quadrilateral, rectangle to
// quadrilateral and quadrilateral to quadrilateral maps, the affine map of
// a textured triangle and the lift of a planar quadrilateral's map to 3D,
// finished into the NDC-to-texture matrices of the current polygon.
#include "toolkit/render/texture_mapping.h"

#include <cmath>

#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/scene_record.h"

// Builds the matrices that tie texture coordinates to the current polygon, on row vectors.
// make_ndc2texture_matrix picks pmap_param for a triangle or compute_proj_mapping for a
// quadrilateral, and the latter relies on the planar pmap_ helpers. In perspective it also applies
// world_to_ndc and inverts; otherwise it stops before the projection, and
// part2_make_ndc2texture_matrix continues from the texture_to_ndc it left, so the two must run in
// that order for the same polygon. Both matrices are overwritten per polygon, and after
// LX_PMAP_NONE their contents mean nothing.
LdMatrix texture_to_ndc, ndc_to_texture;

namespace {

bool perspective() { return Lv_Projection.projection != LX_PROJ_ORTHOGRAPHIC; }

void zero(LdMatrix* m) {
  for (auto& row : m->m)
    for (float& v : row) v = 0.0f;
}

}  // namespace

// Sends (0,0), (1,0), (1,1) and (0,1) to corners 0, 1, 2 and 3, so the corners must go round the
// quadrilateral in order.
std::int16_t pmap_square_quad(const LdHVector* q, LdMatrix* out) {
  make_identity(out);
  out->m[3][3] = 0.0f;
  const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y, x2 = q[2].x, y2 = q[2].y, x3 = q[3].x,
               y3 = q[3].y;
  // Both sums vanish for a parallelogram, where no perspective terms are needed: x values 0, 2, 3,
  // 1 give 0 - 2 + 3 - 1 = 0.
  const double px = x0 - x1 + x2 - x3, py = y0 - y1 + y2 - y3;
  const auto set = [&](int r, double a, double b, double c) {
    out->m[r][0] = static_cast<float>(a), out->m[r][1] = static_cast<float>(b), out->m[r][2] = static_cast<float>(c);
  };
  if (std::fabs(px) < 1e-13 && std::fabs(py) < 1e-13) {
    set(0, x1 - x0, y1 - y0, 0);
    set(1, x2 - x1, y2 - y1, 0);
    set(2, x0, y0, 1);
    return LX_PMAP_AFFINE;
  }
  const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
  // Cross product of the two edges meeting at corner 2; it is zero when corners 1, 2 and 3 lie on
  // a line, and g and h would divide by it.
  const double del = dx1 * dy2 - dx2 * dy1;
  if (del == 0.0) return LX_PMAP_NONE;
  // For (0,0), (1,0), (2,2), (0,1), px = py = 1 and del = -3, so g = h = -1/3. Then (1,1) gives x
  // = 2/3 over w = 1/3, which is corner 2's 2.
  const double g = (px * dy2 - dx2 * py) / del, h = (dx1 * py - px * dy1) / del;
  set(0, x1 - x0 + g * x1, y1 - y0 + g * y1, g);
  set(1, x3 - x0 + h * x3, y3 - y0 + h * y3, h);
  set(2, x0, y0, 1);
  return LX_PMAP_PROJECTIVE;
}

// Maps the quadrilateral to the rectangle, by inverting the rectangle-to-quadrilateral map.
std::int16_t pmap_quad_rect(float rx0, float ry0, float rx1, float ry1, const LdHVector* quad, LdMatrix* out) {
  const float dx = rx1 - rx0, dy = ry1 - ry0;
  if (dx == 0.0f || dy == 0.0f) return LX_PMAP_NONE;
  LdMatrix s;
  const std::int16_t code = pmap_square_quad(quad, &s);
  if (code == LX_PMAP_NONE) return code;
  // Puts (x - rx0) / dx and (y - ry0) / dy in front of the square's map: with rx0 = 2 and dx = 4,
  // x = 4 enters as 0.5. The offset line uses the rows already divided, so the order matters.
  for (int j = 0; j < 3; ++j) s.m[0][j] /= dx, s.m[1][j] /= dy;
  for (int j = 0; j < 3; ++j) s.m[2][j] -= rx0 * s.m[0][j] + ry0 * s.m[1][j];
  // The adjoint serves as the inverse because a common factor cancels in the homogeneous divide.
  return Calc_Adjoint(&s, out) == 0.0f ? LX_PMAP_NONE : code;
}

// Goes from quad_a back to the unit square and on to quad_b. The result is affine only if both
// halves are, since the codes are combined with OR.
std::int16_t pmap_quad_quad(const LdHVector* quad_a, int, const LdHVector* quad_b, LdMatrix* out) {
  LdMatrix a, adjoint_a, b;
  const std::int16_t ca = pmap_square_quad(quad_a, &a);
  if (ca == LX_PMAP_NONE || Calc_Adjoint(&a, &adjoint_a) == 0.0f) return LX_PMAP_NONE;
  const std::int16_t cb = pmap_square_quad(quad_b, &b);
  if (cb == LX_PMAP_NONE) return LX_PMAP_NONE;
  matrix_mult_2(&adjoint_a, &b, out);
  return static_cast<std::int16_t>(ca | cb);
}

std::int16_t pmap_param(const LdHVector* p, const LdVector* t, LdMatrix* out) {
  const double s0 = t[0].x, t0 = t[0].y, s1 = t[1].x, t1 = t[1].y, s2 = t[2].x, t2 = t[2].y;
  // Twice the signed area of the texture triangle, the divisor of the coefficients below. For
  // (0,0), (1,0), (0,1) it is 1, and the rows become p1 - p0, p2 - p0 and p0.
  const double l = (s1 - s0) * (t2 - t1) - (s2 - s1) * (t1 - t0);
  if (l < 1e-7) return LX_PMAP_NONE;
  const double r = 1.0 / l;
  for (int c = 0; c < 3; ++c) {
    const double c0 = p[0][c], c1 = p[1][c], c2 = p[2][c];
    out->m[0][c] = static_cast<float>(((c1 - c0) * (t2 - t1) - (c2 - c1) * (t1 - t0)) * r);
    out->m[1][c] = static_cast<float>(((s1 - s0) * (c2 - c1) - (s2 - s1) * (c1 - c0)) * r);
    out->m[2][c] = static_cast<float>((c0 * (s1 * t2 - s2 * t1) + c1 * (s2 * t0 - s0 * t2) + c2 * (s0 * t1 - s1 * t0)) * r);
  }
  out->m[0][3] = out->m[1][3] = 0.0f;
  out->m[2][3] = 1.0f;
  for (float& v : out->m[3]) v = 0.0f;
  return perspective() ? LX_PMAP_PROJECTIVE : LX_PMAP_AFFINE;
}

// Reduces the polygon to two dimensions, solves the planar map there and lifts the result back
// into three. A polygon in a coordinate plane just drops that coordinate; any other is first moved
// rigidly into the plane y = 0.
std::int16_t compute_proj_mapping(const LdHVector* p, int, const LdVector* t, LdMatrix* out) {
  int vanished = -1, vanishing = 0;
  for (int c = 0; c < 3; ++c) {
    bool all = true;
    for (int i = 0; i < 4; ++i) all = all && std::fabs(p[i][c]) < 1e-5f;
    if (all) vanished = c, ++vanishing;
  }
  // With two coordinates zero at all four corners, the polygon has collapsed onto an axis.
  if (vanishing > 1) return LX_PMAP_NONE;
  LdHVector corners[4];
  LdMatrix rigid, rigid_inverse;
  int axis_a = 0, axis_b = 1;  // the two coordinates kept in the coordinate-plane case
  if (vanishing == 1) {
    axis_a = vanished == 0 ? 1 : 0;
    axis_b = vanished == 2 ? 1 : 2;
    for (int i = 0; i < 4; ++i) corners[i] = {p[i][axis_a], p[i][axis_b], 0, 1};
  } else {
    float n[3];
    if (!makenormal(p, 4, n)) return LX_PMAP_NONE;
    const float c = std::sqrt(n[1] * n[1] + n[2] * n[2]);
    float h = 1.0f, g = 0.0f;
    // A normal along x leaves c near zero, so h and g keep their defaults instead of being divided
    // by it.
    if (!(std::fabs(c) < 1e-5f || n[0] == 1.0f)) h = n[1] / c, g = n[2] / c;
    const float x0 = p[0].x, y0 = p[0].y, z0 = p[0].z, k = z0 * g + y0 * h;
    // The second column is the plane's normal and the last row moves p[0] to the origin, so the
    // corners come out with y = 0 and only x and z are kept.
    const float rows[4][4] = {{c, n[0], 0, 0},
                              {-n[0] * h, h * c, -g, 0},
                              {-n[0] * g, g * c, h, 0},
                              {n[0] * k - c * x0, -n[0] * x0 - c * k, g * y0 - h * z0, 1}};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) rigid.m[i][j] = rows[i][j];
    for (int i = 0; i < 4; ++i) {
      LdHVector q;
      xform_tuple(&p[i], &q, &rigid);
      corners[i] = {q.x, q.z, 0, 1};
    }
    InvertMatrix(&rigid, &rigid_inverse);
  }
  const LdHVector tq[4] = {{t[0].x, t[0].y, 0, 1}, {t[1].x, t[1].y, 0, 1}, {t[2].x, t[2].y, 0, 1},
                           {t[3].x, t[3].y, 0, 1}};
  const LdHVector* q = corners;
  LdMatrix m;
  std::int16_t code;
  if (q[0].y == q[1].y && q[2].y == q[3].y && q[2].x == q[1].x && q[3].x == q[0].x) {
    code = pmap_quad_rect(q[0].x, q[0].y, q[2].x, q[2].y, tq, &m);
  } else if (q[0].x == q[1].x && q[2].x == q[3].x && q[1].y == q[2].y && q[0].y == q[3].y) {
    // Here the edge from corner 0 to 1 is vertical, so the rectangle starts at corner 1 and the
    // texture corners are turned by one to stay paired.
    const LdHVector turned[4] = {tq[1], tq[2], tq[3], tq[0]};
    code = pmap_quad_rect(q[1].x, q[1].y, q[3].x, q[3].y, turned, &m);
  } else {
    code = pmap_quad_quad(tq, 4, q, &m);
  }
  if (code == LX_PMAP_NONE || m.m[2][2] == 0.0f) return LX_PMAP_NONE;
  // The adjoint leaves an arbitrary factor in the map; dividing by m[2][2] makes w equal 1 at the
  // texture origin.
  const float k = 1.0f / m.m[2][2];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] *= k;
  zero(out);
  if (vanishing == 1) {
    for (int i = 0; i < 3; ++i) {
      out->m[i][axis_a] = m.m[i][0];
      out->m[i][axis_b] = m.m[i][1];
      out->m[i][3] = m.m[i][2];
    }
    out->m[3][3] = 1.0f;
  } else {
    LdMatrix lifted;
    zero(&lifted);
    // Column 1 stays zero because the polygon lies in y = 0 of the moved frame; rigid_inverse then
    // takes it back to its original position.
    for (int i = 0; i < 3; ++i) lifted.m[i][0] = m.m[i][0], lifted.m[i][2] = m.m[i][1], lifted.m[i][3] = m.m[i][2];
    matrix_mult_2(&lifted, &rigid_inverse, out);
  }
  return perspective() ? LX_PMAP_PROJECTIVE : code;
}

std::int16_t make_ndc2texture_matrix(const LdHVector* p, int count, const LdVector* t, const LdMatrix* ctm) {
  if (count != 3 && count != 4) return LX_PMAP_NONE;
  // Two coincident corners make the quadrilateral degenerate; the comparison is exact.
  if (count == 4)
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        if (p[i].x == p[j].x && p[i].y == p[j].y && p[i].z == p[j].z) return LX_PMAP_NONE;
  make_identity(&texture_to_ndc);
  const std::int16_t code = count == 3 ? pmap_param(p, t, &texture_to_ndc) : compute_proj_mapping(p, 4, t, &texture_to_ndc);
  if (code == LX_PMAP_NONE) return code;
  texture_to_ndc.m[3][3] = 0.0f;
  if (ctm) matrix_mult(&texture_to_ndc, ctm);
  if (perspective()) {
    matrix_mult(&texture_to_ndc, &curr_scene->world_to_ndc);
    texture_to_ndc.m[2][3] = 1.0f;
    for (float& v : texture_to_ndc.m[3]) v = 0.0f;
    InvertMatrix(&texture_to_ndc, &ndc_to_texture);
  }
  return code;
}

std::int16_t part2_make_ndc2texture_matrix(const LdHVector* eye, const LdHVector*, const LdVector*, std::int16_t code,
                                           const float* plane) {
  if (!plane || plane[3] == 0.0f) return LX_PMAP_NONE;
  const float nx = plane[0], ny = plane[1], nz = plane[2];
  // Plane constant from the first corner: normal (0,0,1) through z = -5 gives d = 5. When nz is
  // zero, z cannot be solved from x and y.
  const float d = -(nx * eye[0].x + ny * eye[0].y + nz * eye[0].z);
  if (std::fabs(d) < 0.001f || nz == 0.0f) return LX_PMAP_NONE;
  const LX_Projection_State& s = Lv_Projection;
  LdMatrix f, g;
  make_identity(&f);
  // f carries an NDC position to the eye-space point of the plane beneath it: x and y undo the
  // scale and centre, and z = -(nx x + ny y + d) / nz. Its inverse g is what extends
  // texture_to_ndc.
  f.m[0][0] = 1.0f / s.ndc_scale_x;
  f.m[1][1] = 1.0f / s.ndc_scale_y;
  f.m[2][0] = -s.ndc_centre_x / s.ndc_scale_x;
  f.m[2][1] = -s.ndc_centre_y / s.ndc_scale_y;
  f.m[0][2] = -(nx / nz) / s.ndc_scale_x;
  f.m[1][2] = -(ny / nz) / s.ndc_scale_y;
  f.m[2][2] = (nx / nz) * s.ndc_centre_x / s.ndc_scale_x + (ny / nz) * s.ndc_centre_y / s.ndc_scale_y - d / nz;
  f.m[2][3] = 1.0f;
  f.m[3][3] = 0.0f;
  InvertMatrix(&f, &g);
  g.m[3][3] = 0.0f;
  matrix_mult(&texture_to_ndc, &curr_scene->world_to_eye);
  matrix_mult(&texture_to_ndc, &g);
  texture_to_ndc.m[2][3] = 1.0f;
  for (float& v : texture_to_ndc.m[3]) v = 0.0f;
  InvertMatrix(&texture_to_ndc, &ndc_to_texture);
  return code;
}
