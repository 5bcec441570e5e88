// Render functions of the sphere, cylinder, cone, disc, box, prism and
// rectangle: each tessellates its record afresh into pipeline polygons.
#include <cmath>
#include <cstdint>
#include <span>

#include "toolkit/geometry/primitive_records.h"
#include "toolkit/geometry/sphere_tables.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/primitive_renderers.h"
#include "toolkit/render/render_wants.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {


// The result's w is set to 1 whatever the operands carry, so a centre plus an offset whose w is 0
// comes out as a position.
LdHVector add(const LdHVector& a, const LdHVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, 1.0f}; }

// Multiplies v as a row vector by the upper 3x3 part of m. The w of v is copied through unchanged,
// so a caller that needs another w, as the side normals do, sets it afterwards.
LdHVector rotated(const LdMatrix& m, const LdHVector& v) {
  LdHVector out;
  const LdHVector in{v.x, v.y, v.z, 0.0f};
  // Directions: no translation.
  out.x = in.x * m.m[0][0] + in.y * m.m[1][0] + in.z * m.m[2][0];
  out.y = in.x * m.m[0][1] + in.y * m.m[1][1] + in.z * m.m[2][1];
  out.z = in.x * m.m[0][2] + in.y * m.m[1][2] + in.z * m.m[2][2];
  out.w = v.w;
  return out;
}

// A unit direction perpendicular to axis: axis x Z, or axis x X when that
// is too short.
LdHVector radial_of(const float* axis) {
  LdHVector p;
  const float z[3] = {0, 0, 1}, x[3] = {1, 0, 0};
  cross_prod(axis, z, &p);
  const float len = LX_Normalize(&p.x);
  // LX_Normalize returns the length the vector had before scaling, and a value near zero means the
  // axis runs along Z. For the axis (0, 0, 1) the second product gives (0, 1, 0); for (0, 1, 0)
  // the first already gives (1, 0, 0).
  if (len < 5e-6f) {
    cross_prod(axis, x, &p);
    LX_Normalize(&p.x);
  }
  p.w = 0.0f;
  return p;
}

// Builds the tangent pair at one angle of the side: v follows the side line between the two rim
// points, and u is the cross product of v and the normal, so it runs around the solid.
void side_tangents(const LdHVector& base_rim, const LdHVector& apex_rim, const float* axis, const LdHVector& normal,
                   LdHVector* u, LdHVector* v) {
  float d[3];
  // A negative return means no usable direction was found between the rim points, and the axis
  // then stands in, so both tangents are still filled.
  if (direction(&apex_rim.x, &base_rim.x, d) < 0.0f) {
    d[0] = axis[0];
    d[1] = axis[1];
    d[2] = axis[2];
  }
  *v = {d[0], d[1], d[2], 1.0f};
  cross_prod(d, &normal.x, u);
}

}  // namespace

// Sweeps a radial offset around the axis in D equal steps. Each step joins the rim points, normals
// and tangents of the previous step to those of the current one, then adds whatever cut faces and
// cap triangles belong to that step. A null record draws nothing.
static void render_cylcone(LX_Prim_Node* prim, std::int16_t kind) {
  const auto* r = static_cast<const LX_SDC_Struct*>(prim->data);
  if (!r) return;
  const LX_Render_Wants w = LX_Current_Wants();
  const LX_Scene* s = curr_scene;
  const bool cone = kind == LX_PRIM_CONE;
  // A cone ignores radius2 and takes 0 at the apex; a cylinder may have two different radii and
  // then tapers.
  const float rb = r->radius1, ra = cone ? 0.0f : r->radius2;
  // Cut faces exist only for a sweep below a full turn, since at 360 degrees the two ends meet and
  // nothing is open.
  const bool closed = r->angle < 360.0f && r->closed;
  std::int16_t n = r->subdivision > 0 ? r->subdivision : (cone ? s->subdiv_cone : s->subdiv_cylinder);
  const LdHVector B = r->base, A = r->apex;
  float axis[3] = {A.x - B.x, A.y - B.y, A.z - B.z};
  // The length is kept as well as the unit axis, because the slope of a tapered side depends on
  // it.
  const float L = LX_Normalize(axis);
  const LdHVector p = radial_of(axis);
  const LdHVector base_off{p.x * rb, p.y * rb, p.z * rb, 0.0f}, apex_off{p.x * ra, p.y * ra, p.z * ra, 0.0f};
  LdHVector normal0 = p;
  // With equal radii the radial direction is already the side normal. Otherwise it is turned about
  // p x axis by 90 degrees minus atan(L / (rb - ra)): with L 1, rb 2 and ra 1 the arctangent is 45
  // degrees and so is the tilt.
  if (rb != ra || cone) {
    LdHVector t;
    cross_prod(&p.x, axis, &t);
    LX_Normalize(&t.x);
    LdMatrix tilt;
    make_identity(&tilt);
    create_axis_rotate_matrix(&tilt, &t.x, 3.141592653589793 / 2.0 - std::atan(L / (rb - ra)));
    normal0 = rotated(tilt, p);
  }
  normal0.w = 1.0f;
  // There are four steps for each unit of subdivision, whatever the angle, so a partial sweep gets
  // smaller steps and not fewer. With n 8 and an angle of 90, D is 32 and delta is about 0.0491
  // radians.
  const int D = 4 * n;
  // This test has to come before delta is computed, which divides by both the angle and D.
  if (D <= 0 || r->angle <= 0.0f) return;
  const float delta = static_cast<float>(6.2831852 / (360.0 / r->angle) / D);

  LdHVector prev_base = add(B, base_off), prev_apex = add(A, apex_off), prev_n = normal0, prev_u{}, prev_v{};
  if (w.tangents) side_tangents(prev_base, prev_apex, axis, prev_n, &prev_u, &prev_v);
  // The rim points at angle zero are kept for the first cut face, because the prev values are
  // overwritten at the end of each step.
  const LdHVector first_base = prev_base, first_apex = prev_apex;
  // The cap normals live outside the loop because they are computed in the first step only and
  // P.facet_normal points at them in the later ones.
  float base_cap_normal[3], apex_cap_normal[3];
  LX_Poly_Pipeline_Info P;
  init_poly_pipeline_info(&P, 1);
  for (int i = 1; i <= D; ++i) {
    LdMatrix rot;
    make_identity(&rot);
    // Each rotation starts again from the original offsets with the angle i * delta, so rounding
    // does not build up from one step to the next.
    create_axis_rotate_matrix(&rot, axis, static_cast<double>(i) * delta);
    const LdHVector cur_base = add(B, rotated(rot, base_off)), cur_apex = add(A, rotated(rot, apex_off));
    LdHVector cur_n = rotated(rot, normal0), cur_u{}, cur_v{};
    cur_n.w = 1.0f;
    if (w.tangents) side_tangents(cur_base, cur_apex, axis, cur_n, &cur_u, &cur_v);

    // Side quadrilateral.
    init_poly_pipeline_info(&P, 1);
    // Slots 0 and 1 belong to the current step and slots 2 and 3 to the previous one. The texture,
    // normal and tangent arrays below follow the same slot order and must change with it. On a
    // cone slots 1 and 2 hold the same point but keep separate normals.
    temp_vertex_array[0] = cur_base;
    temp_vertex_array[1] = cur_apex;
    temp_vertex_array[2] = prev_apex;
    temp_vertex_array[3] = prev_base;
    P.num_vertices = 4;
    if (w.textures) {
      // u is the fraction of the sweep and not of a full turn, so a texture spans a partial side
      // completely; v runs from 0 at the base to 1 at the apex.
      const float u1 = static_cast<float>(i) / D, u0 = static_cast<float>(i - 1) / D;
      temp_texture_array[0] = {u1, 0, 0};
      temp_texture_array[1] = {u1, 1, 0};
      temp_texture_array[2] = {u0, 1, 0};
      temp_texture_array[3] = {u0, 0, 0};
    }
    if (w.normals) {
      temp_normal_array[0] = temp_normal_array[1] = cur_n;
      temp_normal_array[2] = temp_normal_array[3] = prev_n;
      P.num_normals = 4;
      P.texture_kinds = LX_BOTH_LAYERS;
      P.has_texture_coords = w.textures;
      if (w.tangents) {
        P.has_tangents = 1;
        temp_tangentu_array[0] = temp_tangentu_array[1] = cur_u;
        temp_tangentu_array[2] = temp_tangentu_array[3] = prev_u;
        temp_tangentv_array[0] = temp_tangentv_array[1] = cur_v;
        temp_tangentv_array[2] = temp_tangentv_array[3] = prev_v;
      }
    }
    render_polygon(&P);

    // Cut faces of a partial sweep; their normal is the facet's own.
    if (closed && (i == 1 || i == D)) {
      init_poly_pipeline_info(&P, 1);
      const auto cut_face = [&](const LdHVector* corners, int count) {
        init_poly_pipeline_info(&P, 1);
        int k = 0;
        // Corners are packed as they are copied, so the vertex count handed on is that of the
        // corners kept, three or four.
        for (int c = 0; c < count; ++c)
          if (corners[c].w != 0.0f) temp_vertex_array[k++] = corners[c];
        P.num_vertices = static_cast<std::int16_t>(k);
        P.texture_kinds = LX_TXTR_KIND_3D;
        render_polygon(&P);
      };
      // A cone has no apex rim: its cut faces are triangles (w 0 drops a corner).
      LdHVector first_rim = first_apex, last_rim = cur_apex;
      // The test is on the radius and not on the kind, so a cylinder whose apex radius is 0 gets
      // triangular cut faces too.
      if (ra == 0.0f) first_rim.w = last_rim.w = 0.0f;
      if (i == 1) {
        // This face runs from the axis out to the rim and the closing one from the rim in to the
        // axis. The opposite winding makes their facet normals point out of the solid at the two
        // ends. D is at least 4, so the first and last steps are never the same.
        const LdHVector corners[4] = {B, first_base, first_rim, A};
        cut_face(corners, 4);
      }
      if (i == D) {
        const LdHVector corners[4] = {cur_base, B, A, last_rim};
        cut_face(corners, 4);
      }
    }
    if (r->capped) {
      // A zero radius has no cap area, and its triangles would collapse to a point.
      if (rb > 0.0f) {
        init_poly_pipeline_info(&P, 1);
        temp_vertex_array[0] = cur_base;
        temp_vertex_array[1] = prev_base;
        temp_vertex_array[2] = B;
        P.num_vertices = 3;
        if (w.normals) {
          // A cap is flat, so the normal of its first triangle serves the whole fan. The base
          // lists current before previous and the apex previous before current, which turns the
          // two normals opposite ways along the axis.
          if (i == 1) makenormal(temp_vertex_array, 3, base_cap_normal);
          P.facet_normal = base_cap_normal;
          P.texture_kinds = LX_TXTR_KIND_3D;
        }
        render_polygon(&P);
      }
      if (!cone && ra > 0.0f) {
        init_poly_pipeline_info(&P, 1);
        temp_vertex_array[0] = prev_apex;
        temp_vertex_array[1] = cur_apex;
        temp_vertex_array[2] = A;
        P.num_vertices = 3;
        if (w.normals) {
          if (i == 1) makenormal(temp_vertex_array, 3, apex_cap_normal);
          P.facet_normal = apex_cap_normal;
          P.texture_kinds = LX_TXTR_KIND_3D;
        }
        render_polygon(&P);
      }
    }
    prev_base = cur_base;
    prev_apex = cur_apex;
    prev_n = cur_n;
    prev_u = cur_u;
    prev_v = cur_v;
  }
}

void render_cylinder(LX_Prim_Node* prim) { render_cylcone(prim, LX_PRIM_CYLINDER); }
void render_cone(LX_Prim_Node* prim) { render_cylcone(prim, LX_PRIM_CONE); }

// Sweeps an inner and an outer point around the axis and joins successive pairs into
// quadrilaterals, or into a fan from the centre when there is practically no hole. Here radius1 is
// the inner radius and radius2 the outer one.
void render_disc(LX_Prim_Node* prim) {
  const auto* r = static_cast<const LX_SDC_Struct*>(prim->data);
  if (!r) return;
  const LX_Render_Wants w = LX_Current_Wants();
  // Y is the axis unless the record names X or Z.
  float n[3] = {0, 1, 0};
  if (r->axis == LX_AXIS_X) n[0] = 1, n[1] = 0;
  else if (r->axis == LX_AXIS_Z) n[1] = 0, n[2] = 1;
  const LdHVector C = r->base;
  // k scales the inner rim within the flat texture, whose unit square just encloses the outer rim.
  // With ri 1 and ro 4, k is 0.25 and the inner rim starts at u 0.625. An outer radius of 0 gives
  // k 0 and avoids the division.
  const float ri = r->radius1, ro = r->radius2, k = ro != 0.0f ? ri / ro : 0.0f;
  const std::int16_t sub = r->subdivision > 0 ? r->subdivision : curr_scene->subdiv_disc;
  const int D = 4 * sub;
  if (D <= 0 || r->angle <= 0.0f) return;
  const float delta = static_cast<float>(6.2831852 / (360.0 / r->angle) / D);
  const LdHVector p = radial_of(n);
  const LdHVector in_off{p.x * ri, p.y * ri, p.z * ri, 0}, out_off{p.x * ro, p.y * ro, p.z * ro, 0};
  LdHVector prev_in = add(C, in_off), prev_out = add(C, out_off);
  LdVector prev_tin{0.5f + 0.5f * k, 0.5f, 0}, prev_tout{1.0f, 0.5f, 0};
  // Without twist the texture lies flat across the disc, so a single tangent pair serves every
  // vertex: u along the starting radius and v perpendicular to it in the plane.
  LdHVector flat_u{p.x, p.y, p.z, 1}, flat_v;
  cross_prod(n, &p.x, &flat_v);
  // With twist the texture is wrapped around the ring, so the tangents turn with the angle: v
  // points from the outer rim to the inner one and u follows the rim.
  const auto twisted_tangents = [&](const LdHVector& outer, const LdHVector& inner, LdHVector* u, LdHVector* v) {
    float d[3];
    direction(&inner.x, &outer.x, d);
    *v = {d[0], d[1], d[2], 1};
    cross_prod(d, n, u);
  };
  LdHVector prev_u = flat_u, prev_v = flat_v;
  if (w.tangents && r->twist) twisted_tangents(prev_out, prev_in, &prev_u, &prev_v);
  float face_normal[3] = {n[0], n[1], n[2]};
  LX_Poly_Pipeline_Info P;
  for (int i = 1; i <= D; ++i) {
    const double a = static_cast<double>(i) * delta;
    LdMatrix rot;
    make_identity(&rot);
    create_axis_rotate_matrix(&rot, n, a);
    const LdHVector cur_in = add(C, rotated(rot, in_off)), cur_out = add(C, rotated(rot, out_off));
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const LdVector cur_tout{0.5f + 0.5f * c, 0.5f + 0.5f * s, 0}, cur_tin{0.5f + 0.5f * k * c, 0.5f + 0.5f * k * s, 0};
    LdHVector cur_u = flat_u, cur_v = flat_v;
    if (w.tangents && r->twist) twisted_tangents(cur_out, cur_in, &cur_u, &cur_v);
    init_poly_pipeline_info(&P, 1);
    // Below this radius the hole is ignored and the triangles reach the centre itself, which
    // avoids needle-thin quadrilaterals.
    const bool fan = ri < 0.001f;
    if (fan) {
      temp_vertex_array[0] = C;
      temp_vertex_array[1] = prev_out;
      temp_vertex_array[2] = cur_out;
      P.num_vertices = 3;
    } else {
      temp_vertex_array[0] = prev_in;
      temp_vertex_array[1] = prev_out;
      temp_vertex_array[2] = cur_out;
      temp_vertex_array[3] = cur_in;
      P.num_vertices = 4;
    }
    if (w.textures) {
      LdVector t[4];
      if (r->twist) {
        // Twisted coordinates use the sweep fraction as u, with v 0 on the outer rim and 1 on the
        // inner.
        const float u0 = static_cast<float>(i - 1) / D, u1 = static_cast<float>(i) / D;
        t[0] = {u0, 1, 0};
        t[1] = {u0, 0, 0};
        t[2] = {u1, 0, 0};
        t[3] = {u1, 1, 0};
      } else {
        t[0] = prev_tin;
        t[1] = prev_tout;
        t[2] = cur_tout;
        t[3] = cur_tin;
      }
      // A fan triangle's corners are the centre and the two outer points.
      if (fan) {
        // With twist the centre belongs to every angle at once, so each triangle takes the middle
        // of its own u range: with D 32 the first one gets 1/64.
        temp_texture_array[0] = r->twist ? LdVector{(t[0].x + t[3].x) / 2, 1, 0} : LdVector{0.5f, 0.5f, 0};
        temp_texture_array[1] = t[1];
        temp_texture_array[2] = t[2];
      } else {
        for (int j = 0; j < 4; ++j) temp_texture_array[j] = t[j];
      }
    }
    if (w.normals) {
      P.facet_normal = face_normal;
      P.texture_kinds = LX_BOTH_LAYERS;
      P.has_texture_coords = w.textures;
      if (w.tangents) {
        P.has_tangents = 1;
        if (fan) {
          // The centre vertex takes the mean of the two rim tangents, matching the halfway u it
          // gets in the texture.
          temp_tangentu_array[0] = {(prev_u.x + cur_u.x) / 2, (prev_u.y + cur_u.y) / 2, (prev_u.z + cur_u.z) / 2, 1};
          temp_tangentv_array[0] = {(prev_v.x + cur_v.x) / 2, (prev_v.y + cur_v.y) / 2, (prev_v.z + cur_v.z) / 2, 1};
          temp_tangentu_array[1] = prev_u;
          temp_tangentv_array[1] = prev_v;
          temp_tangentu_array[2] = cur_u;
          temp_tangentv_array[2] = cur_v;
        } else {
          temp_tangentu_array[0] = temp_tangentu_array[1] = prev_u;
          temp_tangentv_array[0] = temp_tangentv_array[1] = prev_v;
          temp_tangentu_array[2] = temp_tangentu_array[3] = cur_u;
          temp_tangentv_array[2] = temp_tangentv_array[3] = cur_v;
        }
      }
    }
    render_polygon(&P);
    prev_in = cur_in;
    prev_out = cur_out;
    prev_tin = cur_tin;
    prev_tout = cur_tout;
    prev_u = cur_u;
    prev_v = cur_v;
  }
}

// Walks a grid of longitude columns and latitude rows, reading sines and cosines from shared
// tables instead of rotating points. The unit vector at a grid point serves as its normal and,
// scaled by the radius and moved to the centre, as its position.
void render_sphere(LX_Prim_Node* prim) {
  const auto* r = static_cast<const LX_SDC_Struct*>(prim->data);
  if (!r) return;
  const LX_Render_Wants w = LX_Current_Wants();
  const LX_Scene* s = curr_scene;
  // The tables hold one turn: a larger angle (a record read from a file)
  // would read past them.
  float angle = r->angle;
  if (angle > 360.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_PRIM_ANGLE", "render_sphere()", static_cast<double>(angle));
    angle = 360.0f;
  }
  const bool closed = angle < 360.0f && r->closed;
  const std::int16_t nu = r->subdivision > 0 ? r->subdivision : s->subdiv_sphere_u;
  const std::int16_t nv = r->subdivision2 > 0 ? r->subdivision2 : s->subdiv_sphere_v;
  if (nu < 1 || nv < 1 || angle <= 0.0f) return;
  // A full turn has 2 * nu columns and a partial one its share, rounded down to whole columns: nu
  // 16 with an angle of 90 gives 8, and nu 8 with 100 gives 4.44, cut to 4. A sweep of less than
  // one column draws nothing.
  const int L = static_cast<int>(2.0 * nu / (360.0 / angle));
  if (L < 1) return;
  const LX_Sphere_Tables t = LX_Sphere_Tables_For(nu, nv);
  const LdHVector C = r->base;
  const float R = r->radius1;
  LX_Poly_Pipeline_Info P;
  // Fills one slot of all the shared vertex arrays for column a and row b. The texture u is spread
  // over the L columns drawn, and v falls from 1 at row 0 to 0 at row nv.
  const auto corner = [&](int slot, int a, int b) {
    const LdHVector n{t.sin_lat[b] * t.cos_lon[a], t.cos_lat[b], -t.sin_lat[b] * t.sin_lon[a], 1.0f};
    temp_normal_array[slot] = n;
    temp_vertex_array[slot] = {C.x + R * n.x, C.y + R * n.y, C.z + R * n.z, 1.0f};
    if (w.tangents) {
      // These are the derivatives of the unit position: u by longitude, without its sin_lat
      // factor, and v by latitude with the sign turned, so that v points where the texture v
      // grows.
      temp_tangentu_array[slot] = {-t.sin_lon[a], 0, -t.cos_lon[a], 1};
      temp_tangentv_array[slot] = {-t.cos_lat[b] * t.cos_lon[a], t.sin_lat[b], t.cos_lat[b] * t.sin_lon[a], 1};
    }
    if (w.textures)
      temp_texture_array[slot] = {static_cast<float>(a) / L, static_cast<float>(nv - b) / nv, 0.0f};
  };
  // Gives a position only, for the cut faces, which pass neither normals nor texture coordinates.
  const auto point = [&](int slot, int a, int b) {
    const float sx = t.sin_lat[b] * t.cos_lon[a], sz = -t.sin_lat[b] * t.sin_lon[a];
    temp_vertex_array[slot] = {C.x + R * sx, C.y + R * t.cos_lat[b], C.z + R * sz, 1.0f};
  };
  for (int o = 0; o < L; ++o) {
    for (int b = 0; b < nv; ++b) {
      init_poly_pipeline_info(&P, 1);
      // The grid is read up to and including column L and row nv, so the tables need one more
      // entry than there are cells in each direction.
      corner(0, o, b);
      corner(1, o, b + 1);
      corner(2, o + 1, b + 1);
      corner(3, o + 1, b);
      P.num_vertices = 4;
      P.has_tangents = w.tangents;
      if (w.normals) {
        P.num_normals = 4;
        P.texture_kinds = LX_TXTR_KIND_2D | LX_TXTR_KIND_3D;
        P.has_texture_coords = w.textures;
      }
      render_polygon(&P);
      if (!closed) continue;
      if (o != 0 && o != L - 1) continue;
      init_poly_pipeline_info(&P, 1);
      // Each row adds one triangle from the centre to its piece of the meridian, and together the
      // rows fill the cut face. The two ends take b and b + 1 in opposite order so that they face
      // opposite ways.
      temp_vertex_array[0] = C;
      if (o == 0) {
        point(1, 0, b + 1);
        point(2, 0, b);
      } else {
        point(1, L, b);
        point(2, L, b + 1);
      }
      P.num_vertices = 3;
      P.texture_kinds = LX_TXTR_KIND_3D;
      render_polygon(&P);
    }
  }
}

namespace {

// One face of a box or prism: its bit in the record's face mask, its corners as indices into
// kUnit, how many of them count, and the normal passed to the pipeline.
struct Box_Face {
  std::int16_t bit;
  int corners[4];
  int count;
  float normal[3];
};

// Corners of a unit solid around the origin: 0 to 3 at the front, 4 to 7 behind them in the same
// order, and 8 and 9 the two ends of the prism's ridge.
constexpr float kUnit[10][3] = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},
                                {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                                {0.0f, 0.5f, 0.5f},   {0.0f, 0.5f, -0.5f}};

// Corners run counter-clockwise seen from outside, and the first two form the edge along which
// texture u grows. Changing the order changes both the winding and the texture placement.
constexpr Box_Face kBoxFaces[] = {
    {1, {0, 1, 2, 3}, 4, {0, 0, 1}},  {2, {1, 5, 6, 2}, 4, {1, 0, 0}},  {4, {4, 0, 3, 7}, 4, {-1, 0, 0}},
    {8, {5, 4, 7, 6}, 4, {0, 0, -1}}, {16, {3, 2, 6, 7}, 4, {0, 1, 0}}, {32, {1, 0, 4, 5}, 4, {0, -1, 0}},
};
// The bits match those of the box, but there is no 16 because the prism has no top face; a mask of
// 16 alone draws nothing. The fourth index of a triangle is filler that the count of 3 keeps from
// being read.
constexpr Box_Face kPrismFaces[] = {
    {1, {0, 1, 8, 0}, 3, {0, 0, 1}},  {2, {1, 5, 9, 8}, 4, {1, 1, 0}},   {4, {4, 0, 8, 9}, 4, {-1, 1, 0}},
    {8, {5, 4, 9, 0}, 3, {0, 0, -1}}, {32, {1, 0, 4, 5}, 4, {0, -1, 0}},
};

void render_box_kind(LX_Prim_Node* prim, bool prism) {
  const auto* r = static_cast<const LX_Box_Struct*>(prim->data);
  if (!r) return;
  const LX_Render_Wants w = LX_Current_Wants();
  // A mask of 0 stands for all faces: 1 + 2 + 4 + 8 + 16 + 32 is 63.
  const std::int16_t mask = r->face_mask == 0 ? 63 : r->face_mask;
  const float size[3] = {r->width, r->height, r->depth};
  LX_Poly_Pipeline_Info P;
  for (const Box_Face& f : prism ? std::span<const Box_Face>(kPrismFaces) : std::span<const Box_Face>(kBoxFaces)) {
    if (!(mask & f.bit)) continue;
    init_poly_pipeline_info(&P, 1);
    for (int i = 0; i < f.count; ++i) {
      // The unit corner is scaled first and moved afterwards: with width 4 and centre x 1, the
      // corners at -0.5 and 0.5 land on -1 and 3.
      const float* u = kUnit[f.corners[i]];
      temp_vertex_array[i] = {u[0] * size[0] + r->centre[0], u[1] * size[1] + r->centre[1],
                              u[2] * size[2] + r->centre[2], 1.0f};
    }
    if (w.textures) {
      if (f.count == 4) {
        temp_texture_array[0] = {0, 0, 0};
        temp_texture_array[1] = {1, 0, 0};
        temp_texture_array[2] = {1, 1, 0};
        temp_texture_array[3] = {0, 1, 0};
      } else {
        temp_texture_array[0] = {0, 0, 0};
        temp_texture_array[1] = {1, 0, 0};
        temp_texture_array[2] = {0.5f, 1, 0};
      }
    }
    // The tangents are read off the vertices just stored, so this has to follow the corner loop.
    if (w.tangents) {
      float u[3], v[3];
      direction(&temp_vertex_array[1].x, &temp_vertex_array[0].x, u);
      if (f.count == 4) {
        direction(&temp_vertex_array[3].x, &temp_vertex_array[0].x, v);
      } else {
        // A triangle has no corner straight above corner 0, so v runs from the middle of the base
        // edge to the tip, just as the texture goes from (0.5, 0) to (0.5, 1).
        const LdHVector& a = temp_vertex_array[0];
        const LdHVector& b = temp_vertex_array[1];
        const float mid[3] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
        direction(&temp_vertex_array[2].x, mid, v);
      }
      for (int i = 0; i < f.count; ++i) {
        temp_tangentu_array[i] = {u[0], u[1], u[2], 1};
        temp_tangentv_array[i] = {v[0], v[1], v[2], 1};
      }
      P.has_tangents = 1;
    }
    // P holds a pointer to this copy, so it must stay alive until render_polygon has run.
    float normal[3] = {f.normal[0], f.normal[1], f.normal[2]};
    P.num_vertices = static_cast<std::int16_t>(f.count);
    P.facet_normal = normal;
    P.texture_kinds = LX_BOTH_LAYERS;
    P.has_texture_coords = w.textures;
    render_polygon(&P);
  }
}

// Corner templates of the rectangle: 99 marks the component that takes the offset.
constexpr float kOffset = 99.0f;
// One row for each axis, X, Y and Z, with the corners counter-clockwise seen from the positive
// side of that axis.
constexpr float kRectCorners[3][4][3] = {
    {{kOffset, -0.5f, 0.5f}, {kOffset, -0.5f, -0.5f}, {kOffset, 0.5f, -0.5f}, {kOffset, 0.5f, 0.5f}},
    {{-0.5f, kOffset, 0.5f}, {0.5f, kOffset, 0.5f}, {0.5f, kOffset, -0.5f}, {-0.5f, kOffset, -0.5f}},
    {{-0.5f, -0.5f, kOffset}, {0.5f, -0.5f, kOffset}, {0.5f, 0.5f, kOffset}, {-0.5f, 0.5f, kOffset}},
};

}  // namespace

void render_box(LX_Prim_Node* prim) { render_box_kind(prim, false); }
void render_prism(LX_Prim_Node* prim) { render_box_kind(prim, true); }

void render_rectangle(LX_Prim_Node* prim) {
  const auto* r = static_cast<const LX_Rectangle_Struct*>(prim->data);
  if (!r) return;
  const LX_Render_Wants w = LX_Current_Wants();
  const int row = r->axis == LX_AXIS_X ? 0 : r->axis == LX_AXIS_Y ? 1 : 2;
  float scale[3];
  // The component along the axis gets scale 0 but is not used, since the marked slot takes the
  // offset instead. Length lies along Y for the X and Z axes, and along Z for the Y axis.
  if (row == 0) scale[0] = 0, scale[1] = r->length, scale[2] = r->width;
  else if (row == 1) scale[0] = r->width, scale[1] = 0, scale[2] = r->length;
  else scale[0] = r->width, scale[1] = r->length, scale[2] = 0;
  static constexpr LdVector kTex[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  LX_Poly_Pipeline_Info P;
  init_poly_pipeline_info(&P, 1);
  for (int i = 0; i < 4; ++i) {
    // Reversing walks the template backwards. No normal is passed for the rectangle, so this
    // corner order is what tells which side is the front.
    const int c = r->reverse ? 3 - i : i;
    float v[3];
    for (int j = 0; j < 3; ++j) {
      const float unit = kRectCorners[row][c][j];
      // With axis Z, length 2, offset 5 and centre (0, 3, 1), a corner at unit y -0.5 lands on y 2
      // and z 6.
      v[j] = (unit == kOffset ? r->offset : unit * scale[j]) + r->centre[j];
    }
    temp_vertex_array[i] = {v[0], v[1], v[2], 1.0f};
    // When reversed, slot 0 holds template corner 3 and gets (1, 1) where that corner otherwise
    // has (0, 1). Each corner thus keeps its v and has u mirrored, so the image reads the right
    // way round from the other side.
    if (w.textures) temp_texture_array[i] = kTex[r->reverse ? (i + 2) % 4 : i];
  }
  if (w.tangents) {
    float u[3], v[3];
    direction(&temp_vertex_array[1].x, &temp_vertex_array[0].x, u);
    direction(&temp_vertex_array[3].x, &temp_vertex_array[0].x, v);
    // In reversed order the edges leaving slot 0 go from (1, 1) to (0, 1) and to (1, 0), against
    // growing u and v, so both directions are turned round.
    if (r->reverse) {
      reflect_point(u);
      reflect_point(v);
    }
    for (int i = 0; i < 4; ++i) {
      temp_tangentu_array[i] = {u[0], u[1], u[2], 1};
      temp_tangentv_array[i] = {v[0], v[1], v[2], 1};
    }
    P.has_tangents = 1;
  }
  P.num_vertices = 4;
  P.texture_kinds = LX_BOTH_LAYERS;
  P.has_texture_coords = w.textures;
  render_polygon(&P);
}
