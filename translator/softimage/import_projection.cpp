// Texture projection: the planar, cylindrical and spherical placements of a
// surface's first image texture, as per-vertex coordinates and tangents for
// meshes or as instance projection parameters for patches and NURBS.
#include "translator/softimage/import_projection.h"

#include <algorithm>
#include <cmath>

#include "translator/softimage/import_material.h"
#include "translator/softimage/soft_import.h"

namespace {

LdVector add(LdVector a, LdVector b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
LdVector sub(LdVector a, LdVector b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
LdVector mul(LdVector a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(LdVector a, LdVector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
LdVector cross(LdVector a, LdVector b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Unit length, or false when it has none.
bool normalise(LdVector* v) {
  const float n = std::sqrt(dot(*v, *v));
  // Negated so that a NaN length fails too. On false *v is left unchanged.
  if (!(n > 0.0f) || !std::isfinite(n)) return false;
  *v = mul(*v, 1.0f / n);
  return true;
}
// Row vector times the upper 3 x 3 part: the x axis turns into the matrix's first row, and any
// translation is ignored.
LdVector rotate(LdVector v, const LdMatrix& r) {
  return {v.x * r.m[0][0] + v.y * r.m[1][0] + v.z * r.m[2][0], v.x * r.m[0][1] + v.y * r.m[1][1] + v.z * r.m[2][1],
          v.x * r.m[0][2] + v.y * r.m[1][2] + v.z * r.m[2][2]};
}

bool planar(int method) { return method >= 1 && method <= 3; }

// U, V and W are the axes of the support, su, sv and sw its lengths along them, and O the point
// from which positions are measured.
struct Setup {
  LdVector U{1, 0, 0}, V{0, 1, 0}, W{0, 0, 1}, O{0, 0, 0};
  float su = 1, sv = 1, sw = 1;
  LdToken model = nullptr;
};

// The support centred on the box, scaled and turned (methods 1, 2, 3, 5, 6).
Setup set_up(const Soft_Handle_Record& e, const float min[3], const float max[3]) {
  const LdVector size{max[0] - min[0], max[1] - min[1], max[2] - min[2]};
  const LdVector centre{(min[0] + max[0]) / 2, (min[1] + max[1]) / 2, (min[2] + max[2]) / 2};
  const LdMatrix R = soft_rotation_matrix(e.rotation);
  Setup s;
  const float* k = e.scale;
  // Planar methods pick the two box axes that span the image: x and y for 1, x and z for 2, z and
  // y for 3. A box 4 wide in x with scale 0.5 gives su = 2.
  switch (e.method) {
    case 1: s.su = size.x * k[0], s.sv = size.y * k[1], s.model = Lt_ORTHOGRAPHIC; break;
    case 2: s.su = size.x * k[0], s.sv = size.z * k[2], s.V = {0, 0, 1}, s.model = Lt_ORTHOGRAPHIC; break;
    case 3: s.su = size.z * k[2], s.sv = size.y * k[1], s.U = {0, 0, 1}, s.model = Lt_ORTHOGRAPHIC; break;
    case 5:
    case 6:
      s.su = size.x * k[0], s.sv = size.y * k[1], s.sw = size.z * k[2];
      s.model = e.method == 5 ? Lt_CYLINDRICAL : Lt_SPHERICAL;
      break;
    default: break;
  }
  // These lengths become divisors, so a flat box must not leave a zero. The negated test also
  // catches NaN; a negative length of sufficient size passes and mirrors a planar image.
  for (float* f : {&s.su, &s.sv, &s.sw})
    if (!(std::fabs(*f) >= 1e-4f)) *f = 1e-4f;
  if (planar(e.method)) {
    s.U = rotate(s.U, R), s.V = rotate(s.V, R);
    // Half a length back from the centre along each turned axis keeps the image centred: with su =
    // 4, u is 0 at -2 and 1 at +2 from the centre.
    s.O = sub(sub(centre, mul(s.U, 0.5f * s.su)), mul(s.V, 0.5f * s.sv));
  } else {
    s.U = rotate(s.U, R), s.V = rotate(s.V, R), s.W = rotate(s.W, R);
    // The cylinder measures v from the bottom of its axis, the sphere works from its centre.
    s.O = e.method == 5 ? sub(centre, mul(s.V, 0.5f * s.sv)) : centre;
  }
  return s;
}

// Maps an atan2 angle to a fraction of a turn from 0 to 1: -pi/2 gives -0.25 and then 0.75.
float turn(float a) {
  float u = a * 0.1591549f;
  return u < 0 ? u + 1.0f : u;
}

}  // namespace

void soft_float_bound_box(const float (*points)[3], long count, float min[3], float max[3]) {
  if (count <= 0) return;
  for (int i = 0; i < 3; ++i) min[i] = max[i] = points[0][i];
  for (long p = 1; p < count; ++p)
    for (int i = 0; i < 3; ++i) min[i] = std::min(min[i], points[p][i]), max[i] = std::max(max[i], points[p][i]);
}

void soft_double_bound_box(const double (*points)[3], long count, float min[3], float max[3]) {
  if (count <= 0) return;
  // Compared in double; the rounding to float happens once, on the result.
  double lo[3], hi[3];
  for (int i = 0; i < 3; ++i) lo[i] = hi[i] = points[0][i];
  for (long p = 1; p < count; ++p)
    for (int i = 0; i < 3; ++i) lo[i] = std::min(lo[i], points[p][i]), hi[i] = std::max(hi[i], points[p][i]);
  for (int i = 0; i < 3; ++i) min[i] = static_cast<float>(lo[i]), max[i] = static_cast<float>(hi[i]);
}

int soft_project_vertices(const Soft_Handle_Record& e, const float bbox[6], const LdVector* positions,
                          LdVector* uv, LdVector* u_tangents, LdVector* v_tangents, int count, bool tangents) {
  if (!e.projection || e.method == 4) return 0;
  const Setup s = set_up(e, bbox, bbox + 3);
  for (int i = 0; i < count; ++i) {
    const LdVector P = sub(positions[i], s.O);
    float u = 0, v = 0;
    LdVector tu{}, tv{};
    if (planar(e.method)) {
      u = dot(P, s.U) / s.su, v = dot(P, s.V) / s.sv;
      tu = s.U, tv = s.V;
    } else if (e.method == 5) {
      // u grows from U toward -W: 0 on U, 0.25 on -W, 0.5 opposite U.
      u = turn(std::atan2(-dot(P, s.W), dot(P, s.U)));
      v = dot(P, s.V) / s.sv;
      // Perpendicular to axis and radius, in the direction of growing u. On the axis itself it
      // vanishes and U takes its place.
      tu = cross(s.V, P);
      if (!normalise(&tu)) tu = s.U;
      tv = s.V;
    } else if (e.method == 6) {
      LdVector N = P;
      if (!normalise(&N)) {
        u = 0, v = 0.5f;
        tu = s.W;
        tv = cross(N, tu);
      } else {
        // d is the cosine of the angle from the pole: 1 gives v = 1, 0 gives 0.5 and -1 gives 0.
        // Rounding can push it just past 1, where acos returns NaN, hence the clamps.
        const double d = dot(N, s.V);
        v = d > 1 ? 1.0f : d < -1 ? 0.0f : static_cast<float>(1.0 - std::acos(d) * 0.3183098);
        // All longitudes meet at the poles, so u is fixed at 0 there.
        u = v > 0.99999f || v < 1e-5f ? 0.0f : turn(std::atan2(-dot(N, s.W), dot(N, s.U)));
        tu = cross(s.V, N);
        if (!normalise(&tu)) tu = s.U;
        tv = cross(N, tu);
      }
    } else {
      // The caller's uv and tangent values stay as they were, yet the function still returns 1.
      continue;  // reflection maps: nothing to place
    }
    uv[i].x = u, uv[i].y = v;
    if (tangents) u_tangents[i] = tu, v_tangents[i] = tv;
  }
  return 1;
}

int soft_set_instance_projection(const char* instance, const Soft_Handle_Record& e, const float min[3],
                                 const float max[3]) {
  // Unlike soft_project_vertices, this returns 0 for methods outside these five and sends nothing.
  if (!e.projection || !(planar(e.method) || e.method == 5 || e.method == 6)) return 0;
  const Setup s = set_up(e, min, max);
  LdVector origin = s.O;
  // The toolkit takes points, not lengths: for a planar method this is where u reaches 1.
  LdVector u_point = add(s.O, mul(s.U, s.su));
  LdVector v_point = add(s.O, mul(s.V, s.sv));
  LdVector w_point = add(s.O, mul(planar(e.method) ? LdVector{0, 0, 1} : s.W, s.sw));
  Lx_TxtrParam(Lt_INSTANCE, instance, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_COORDSYSTEM, Lt_PRIMITIVE, Lt_CMDSEP,
               Lt_ORIGIN, &origin, Lt_CMDSEP, Lt_UPOINT, &u_point, Lt_CMDSEP, Lt_VPOINT, &v_point, Lt_CMDSEP,
               Lt_WPOINT, &w_point, Lt_CMDSEP, Lt_MODEL, s.model, Lt_CMDSEP, Lt_CMDEND);
  return 1;
}
