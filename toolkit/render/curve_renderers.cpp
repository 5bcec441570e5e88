// Render functions of the surface of revolution and the generalized
// cylinder: spline curves sampled by forward differences, then swept (about
// the Y axis, or along a path) into pipeline polygons.
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/geometry/primitive_records.h"
#include "toolkit/geometry/spline_segment.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/primitive_renderers.h"
#include "toolkit/render/render_wants.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// The forward differences of one coordinate of one segment.
struct Fwd {
  // v is the value and d1 to d3 its differences; dv is the derivative with its differences dd1 and
  // dd2. A cubic has a constant third difference and its derivative a constant second one, so d3
  // and dd2 do not change.
  float v, d1, d2, d3, dv, dd1, dd2;
  // Each sum must use the next difference before that one is advanced, so the order of the lines
  // matters. For x cubed with step 1, (v, d1, d2, d3) = (0, 1, 6, 6) becomes (1, 7, 12, 6) and
  // then (8, 19, 18, 6).
  void step() {
    v += d1;
    d1 += d2;
    d2 += d3;
    dv += dd1;
    dd1 += dd2;
  }
};

// Samples a chain of m control tuples (4 floats each, the first dims used)
// with s samples per segment into (m - 3) s + 1 tuples, and their
// derivatives when deriv is not null.
void spline_chain_eval(const LdHVector* ctrl, int m, int s, int dims, LdHVector* out, LdHVector* deriv, float h,
                       std::int16_t basis, float tension) {
  int stored = 0;
  // A window of four control tuples moves on by one for each segment. The differences are set up
  // afresh each time, so rounding does not build up along the chain; fewer than four tuples write
  // nothing.
  for (int seg = 0; seg + 3 < m; ++seg) {
    Fwd f[3] = {};
    for (int c = 0; c < dims; ++c) {
      const float p[4] = {(&ctrl[seg].x)[c], (&ctrl[seg + 1].x)[c], (&ctrl[seg + 2].x)[c], (&ctrl[seg + 3].x)[c]};
      calc_fwd_diff(&f[c].v, &f[c].d1, &f[c].d2, &f[c].d3, &f[c].dv, &f[c].dd1, &f[c].dd2, p[0], p[1], p[2], p[3], h,
                    deriv ? 1 : 0, basis, tension);
    }
    for (int j = 0; j <= s; ++j) {
      // The start of a later segment is the joint already stored as the end of the one before.
      // With m = 5 and s = 4 the two segments store 5 + 4 = 9 tuples.
      if (j > 0 || seg == 0) {
        out[stored] = {f[0].v, dims > 1 ? f[1].v : 0.0f, dims > 2 ? f[2].v : 0.0f, 1.0f};
        if (deriv) deriv[stored] = {f[0].dv, dims > 1 ? f[1].dv : 0.0f, dims > 2 ? f[2].dv : 0.0f, 1.0f};
        ++stored;
      }
      for (int c = 0; c < dims; ++c) f[c].step();
    }
  }
}


}  // namespace

// Samples the (x, y) profile once, then turns it about the Y axis column by column and hands each
// cell between two columns and two profile points to render_polygon.
void render_revolve(LX_Prim_Node* prim) {
  const auto* r = static_cast<const LX_Revolve_Struct*>(prim->data);
  if (!r) return;
  const LX_Scene* sc = curr_scene;
  const LX_Render_Wants w = LX_Current_Wants();
  // A subdivision set on the primitive wins; zero or less falls back to the scene's value.
  const int s = r->spline_subdivision > 0 ? r->spline_subdivision : sc->subdiv_revolve_spline;
  const int rot = r->rotation_subdivision > 0 ? r->rotation_subdivision : sc->subdiv_revolve_rotation;
  std::vector<LdHVector> ctrl;
  for (const Data_Type* d = r->list.head; d && static_cast<int>(ctrl.size()) < r->count; d = d->next)
    ctrl.push_back({d->values[0], d->values[1], 0.0f, 1.0f});
  const int m = static_cast<int>(ctrl.size());
  // Four control points make one segment. This check also keeps n at 2 or more, which the division
  // by n - 1 below relies on.
  if (m < 4 || s < 1 || rot < 1) return;
  const int n = (m - 3) * s + 1;
  std::vector<LdHVector> pts(n), der(n);
  const float h = static_cast<float>(1.0 / s);
  spline_chain_eval(ctrl.data(), m, s, 2, pts.data(), der.data(), h, r->spline_type, r->tension);
  // Moves the profile sideways so that its smallest x lies on the axis. Only x changes, so the
  // derivatives remain valid.
  if (r->centered) {
    float shift = 10000.0f;
    for (const LdHVector& p : pts) shift = p.x < shift ? p.x : shift;
    for (LdHVector& p : pts) p.x -= shift;
  }
  // Degrees of the whole sweep to radians per column: 360 over 8 columns gives about 0.785.
  const float delta = static_cast<float>(r->angle * 3.141592653589793 / 180.0 / rot);
  const bool triangles = sc->triangulate_patches == 1;
  struct Column {
    float c, ns;  // cos and negated sin
  };
  // The negated sine turns +x towards -z: at 90 degrees the profile point (1, y) lands at (0, y,
  // -1).
  const auto at = [](const LdHVector& p, const Column& col) {
    return LdHVector{p.x * col.c, p.y, p.x * col.ns, 1.0f};
  };
  // Normal and tangents of profile point j at the column's angle.
  const auto attributes = [&](int j, const Column& col, LdHVector* nrm, LdHVector* u, LdHVector* v) {
    // (-dy, dx) is perpendicular to the profile's tangent (dx, dy) and is turned with the column.
    // The u tangent is the direction of growing angle. Neither uses the radius, so both are
    // defined where the profile touches the axis.
    const float dx = der[j].x, dy = der[j].y;
    *nrm = {-dy * col.c, dx, -dy * col.ns, 1.0f};
    LX_Normalize(&nrm->x);
    reflect_point(&nrm->x);
    if (w.tangents) {
      *u = {col.ns, 0.0f, -col.c, 1.0f};
      cross_prod(&nrm->x, &u->x, v);
    }
  };
  LX_Poly_Pipeline_Info P;
  Column prev{1.0f, -0.0f};
  for (int k = 1; k <= rot; ++k) {
    // Taken from k rather than summed up, so that the angle's rounding error does not grow from
    // column to column.
    const float theta = static_cast<float>(k) * delta;
    const Column cur{std::cos(theta), -std::sin(theta)};
    for (int j = 1; j < n; ++j) {
      // Corners A, B, C, D: (j-1, prev), (j-1, cur), (j, cur), (j, prev).
      const int pj[4] = {j - 1, j - 1, j, j};
      const Column* cols[4] = {&prev, &cur, &cur, &prev};
      // u follows the rotation and v the profile: with rot = 4 the first column of cells spans u 0
      // to 0.25.
      const float us[4] = {static_cast<float>(k - 1) / rot, static_cast<float>(k) / rot, static_cast<float>(k) / rot,
                           static_cast<float>(k - 1) / rot};
      LdHVector V[4], N[4], U[4], T[4];
      LdVector X[4];
      for (int c = 0; c < 4; ++c) {
        V[c] = at(pts[pj[c]], *cols[c]);
        if (w.normals) attributes(pj[c], *cols[c], &N[c], &U[c], &T[c]);
        X[c] = {us[c], static_cast<float>(pj[c]) / (n - 1), 0.0f};
      }
      const auto emit = [&](std::initializer_list<int> corners) {
        // The record is set up again for every polygon, because clipping can point a record at the
        // clipper's own buffers.
        init_poly_pipeline_info(&P, 1);
        int i = 0;
        for (int c : corners) {
          temp_vertex_array[i] = V[c];
          if (w.normals) {
            temp_normal_array[i] = N[c];
            if (w.tangents) {
              temp_tangentu_array[i] = U[c];
              temp_tangentv_array[i] = T[c];
            }
          }
          if (w.textures) temp_texture_array[i] = X[c];
          ++i;
        }
        P.num_vertices = static_cast<std::int16_t>(i);
        if (w.normals) {
          P.num_normals = P.num_vertices;
          P.texture_kinds = LX_BOTH_LAYERS;
          P.has_texture_coords = w.textures;
        }
        P.has_tangents = w.tangents && w.normals;
        render_polygon(&P);
      };
      // Both triangles share the diagonal A-C and keep the corner order of the quadrilateral, so
      // they face the same way.
      if (triangles) {
        emit({0, 1, 2});
        emit({0, 2, 3});
      } else {
        emit({0, 1, 2, 3});
      }
    }
    prev = cur;
  }
}

namespace {

// Upper 3x3 of m: the rotation taking unit a onto unit b.
void sweep_align_matrix(LdMatrix* m, const float* a, const float* b) {
  // Axis-angle form with s the sine and c the cosine of the angle between a and b. It is laid out
  // for row vectors: for a = +x and b = +y the first row becomes (0, 1, 0).
  make_identity(m);
  LdHVector axis;
  cross_prod(a, b, &axis);
  const float s = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  const float c = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  // Parallel directions give no axis to divide by. The cosine on the diagonal still carries a onto
  // b.
  if (s < 1e-6f) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m->m[i][j] = i == j ? c : 0.0f;
    return;
  }
  const float x = axis.x / s, y = axis.y / s, z = axis.z / s, t = 1.0f - c;
  m->m[0][0] = (1 - x * x) * c + x * x;
  m->m[0][1] = x * y * t + z * s;
  m->m[0][2] = x * z * t - y * s;
  m->m[1][0] = x * y * t - z * s;
  m->m[1][1] = (1 - y * y) * c + y * y;
  m->m[1][2] = y * z * t + x * s;
  m->m[2][0] = x * z * t + y * s;
  m->m[2][1] = y * z * t - x * s;
  m->m[2][2] = (1 - z * z) * c + z * z;
}

void axis_rotation(LdMatrix* m, const LdHVector& axis, float radians) {
  make_identity(m);
  create_axis_rotate_matrix(m, &axis.x, radians);
}

// Works on a copy, so the sampled derivatives keep their length.
LdHVector unit(const LdHVector& v) {
  LdHVector u = v;
  LX_Normalize(&u.x);
  u.w = 1.0f;
  return u;
}

// The primitive's data list sorted by kind. Scale, rotate and colour are either empty or hold at
// least one value for each path point.
struct GenCyl_Data {
  std::vector<LdHVector> path, contour, scale, rotate, colour;
};

}  // namespace

// Sorts the data list, samples the path and its per-point values, then carries the contour along
// the path. Each step updates the orientation D, builds a contour row from it and joins that row
// to the previous one with quadrilaterals; caps close the two ends if asked for.
void render_gencyl(LX_Prim_Node* prim) {
  static const char* const caller = "render_gencyl()";
  const auto* g = static_cast<const LX_GenCyl_Struct*>(prim->data);
  if (!g) return;
  const LX_Scene* sc = curr_scene;
  const LX_Render_Wants w = LX_Current_Wants();
  GenCyl_Data d;
  for (const Data_Type* e = g->list.head; e; e = e->next) {
    const LdHVector v{e->values[0], e->values[1], e->values[2], e->values[3]};
    switch (e->kind) {
      case LX_DATA_PATH: d.path.push_back(v); break;
      case LX_DATA_CONTOUR: d.contour.push_back(v); break;
      case LX_DATA_SCALE: d.scale.push_back(v); break;
      // Only the first value is an angle, turned from degrees to radians here, before the spline
      // is evaluated.
      case LX_DATA_ROTATE: d.rotate.push_back({v.x * 0.017453292519943295f, v.y, v.z, v.w}); break;
      case LX_DATA_COLOR: d.colour.push_back(v); break;
      default:
        LX_Default_Reached(caller);
        return;
    }
  }
  const int np = static_cast<int>(d.path.size()), nc = static_cast<int>(d.contour.size());
  // Fewer points than one segment needs, or fewer per-point values than
  // path points, cannot be swept: say so and draw nothing.
  const auto short_of = [&](const std::vector<LdHVector>& v) { return !v.empty() && static_cast<int>(v.size()) < np; };
  if (np < 4 || nc < 4 || short_of(d.scale) || short_of(d.rotate) || short_of(d.colour)) {
    Lx_Report_Error(LX_WARNING, "ERR_GENCYL_POINTS", caller, static_cast<long long>(np), static_cast<long long>(nc));
    return;
  }
  const int sp = g->path_subdivision > 0 ? g->path_subdivision : sc->subdiv_gencyl_path;
  const int scn = g->contour_subdivision > 0 ? g->contour_subdivision : sc->subdiv_gencyl_contour;
  if (sp < 1 || scn < 1) return;
  // Rows along the path and points along a row: 4 path points with sp = 5 give 6 rows. Both counts
  // are at least 2, so P - 1 and C - 1 can be divisors.
  const int P = (np - 3) * sp + 1, C = (nc - 3) * scn + 1;
  const float hp = static_cast<float>(1.0 / sp), hc = static_cast<float>(1.0 / scn);
  const std::int16_t pb = g->path_spline_type, cb = g->contour_spline_type;
  const float pt = g->path_tension, ct = g->contour_tension;
  std::vector<LdHVector> rot(d.rotate.empty() ? 0 : P), scl(d.scale.empty() ? 0 : P), col(d.colour.empty() ? 0 : P);
  // These use the path's basis, tension and subdivision, so that entry k belongs to path sample k.
  // An empty result vector means the primitive gave no such values.
  if (!rot.empty()) spline_chain_eval(d.rotate.data(), np, sp, 3, rot.data(), nullptr, hp, pb, pt);
  if (!scl.empty()) spline_chain_eval(d.scale.data(), np, sp, 3, scl.data(), nullptr, hp, pb, pt);
  if (!col.empty()) spline_chain_eval(d.colour.data(), np, sp, 3, col.data(), nullptr, hp, pb, pt);
  std::vector<LdHVector> pos(P), tan(P);
  spline_chain_eval(d.path.data(), np, sp, 3, pos.data(), tan.data(), hp, pb, pt);

  // Only two rows exist at a time, the previous and the current one, and they swap roles at each
  // step.
  std::vector<LdHVector> row[2] = {std::vector<LdHVector>(C), std::vector<LdHVector>(C)};
  std::vector<LdHVector> rowt[2] = {std::vector<LdHVector>(C), std::vector<LdHVector>(C)};
  std::vector<LdHVector> moved(nc);
  const LX_RGBA cur_colour = Lv_Render.current_colour;
  const bool has_colours = !col.empty();
  // Without colours of its own and without a current colour (polygon
  // delivery), the polygons carry none.
  const bool coloured = has_colours || cur_colour.r >= 0.0f;
  const auto colour_of = [&](int k) {
    return has_colours ? LdHVector{col[k].x, col[k].y, col[k].z, 1.0f}
                       : LdHVector{cur_colour.r, cur_colour.g, cur_colour.b, cur_colour.a};
  };
  LdMatrix D;
  make_identity(&D);
  // Contour row k from the accumulated orientation.
  const auto make_row = [&](int k, int which) {
    LdMatrix M;
    make_identity(&M);
    // The order is scale, offset, orientation, translation: the offset is turned with the contour
    // but not scaled, and the path position is added last.
    if (!scl.empty()) {
      M.m[0][0] = scl[k].x;
      M.m[1][1] = scl[k].y;
    }
    if (g->offset[0] != 0.0f || g->offset[1] != 0.0f) {
      LdMatrix O;
      make_identity(&O);
      O.m[3][0] = g->offset[0];
      O.m[3][1] = g->offset[1];
      matrix_mult(&M, &O);
    }
    matrix_mult(&M, &D);
    LdMatrix T;
    make_identity(&T);
    T.m[3][0] = pos[k].x;
    T.m[3][1] = pos[k].y;
    T.m[3][2] = pos[k].z;
    matrix_mult(&M, &T);
    // The control points are moved first and the spline evaluated afterwards, so the derivatives
    // in rowt already belong to the placed contour.
    for (int i = 0; i < nc; ++i) xform_tuple(&d.contour[i], &moved[i], &M);
    spline_chain_eval(moved.data(), nc, scn, 3, row[which].data(), rowt[which].data(), hc, cb, ct);
  };
  LX_Poly_Pipeline_Info Pl;
  const auto emit_cap = [&](const std::vector<LdHVector>& r, int i, const LdHVector& normal, int k, bool end) {
    init_poly_pipeline_info(&Pl, 1);
    // The caps are fans around point C - 2; point C - 1 is left out, as it repeats point 0 on a
    // closed contour. With C = 9, i runs from 0 to 5 and six triangles cover points 0 to 7. The
    // end cap reverses the corner order so that the two caps face opposite ways.
    if (end) {
      temp_vertex_array[0] = r[C - 2];
      temp_vertex_array[1] = r[i + 1];
      temp_vertex_array[2] = r[i];
    } else {
      temp_vertex_array[0] = r[i];
      temp_vertex_array[1] = r[i + 1];
      temp_vertex_array[2] = r[C - 2];
    }
    Pl.num_vertices = 3;
    if (w.normals) {
      for (int c = 0; c < 3; ++c) {
        temp_normal_array[c] = normal;
        temp_colour_array[c] = colour_of(k);
      }
      Pl.num_normals = 3;
      Pl.num_colours = coloured ? 3 : 0;
      Pl.texture_kinds = LX_TXTR_KIND_3D;
    } else {
      temp_colour_array[0] = colour_of(k);
      Pl.num_colours = coloured ? 1 : 0;
    }
    render_polygon(&Pl);
  };
  // The contour starts out facing -z; the first alignment turns that direction onto the path's
  // starting tangent.
  const float dz[3] = {0, 0, -1};
  LdHVector Tprev = unit(tan[0]);
  LdMatrix A;
  sweep_align_matrix(&A, dz, &Tprev.x);
  matrix_mult(&D, &A);
  if (!rot.empty()) {
    axis_rotation(&A, Tprev, rot[0].x);
    matrix_mult(&D, &A);
  }
  make_row(0, 0);
  if (g->capped && C > 3) {
    LdHVector n = Tprev;
    reflect_point(&n.x);
    for (int i = 0; i <= C - 4; ++i) emit_cap(row[0], i, n, 0, false);
  }
  // The whole twist is spread evenly over the P - 1 steps: 90 degrees with P = 10 adds 10 degrees,
  // about 0.1745 radians, to each row.
  const float tau = static_cast<float>(g->twist / static_cast<float>(P - 1 > 0 ? P - 1 : 1) * 3.1415 / 180.0);
  int prevw = 0;
  for (int k = 1; k < P; ++k) {
    const LdHVector Tk = unit(tan[k]);
    // Turning by just the angle between neighbouring tangents carries the contour along without a
    // fixed up direction. It must come before the twist and the rotation, which turn about the new
    // tangent.
    sweep_align_matrix(&A, &Tprev.x, &Tk.x);
    matrix_mult(&D, &A);
    axis_rotation(&A, Tk, tau);
    matrix_mult(&D, &A);
    if (!rot.empty()) {
      // D keeps the earlier turns, so the rotate values add up from row to row: 5 degrees at each
      // of six samples leave the last row turned by 30.
      axis_rotation(&A, Tk, rot[k].x);
      matrix_mult(&D, &A);
    }
    const int curw = 1 - prevw;
    make_row(k, curw);
    const auto& pr = row[prevw];
    const auto& cr = row[curw];
    const auto& prt = rowt[prevw];
    const auto& crt = rowt[curw];
    const float v0 = static_cast<float>(k - 1) / (P - 1), v1 = static_cast<float>(k) / (P - 1);
    for (int i = 0; i <= C - 2; ++i) {
      init_poly_pipeline_info(&Pl, 1);
      temp_vertex_array[0] = pr[i];
      temp_vertex_array[1] = cr[i];
      temp_vertex_array[2] = cr[i + 1];
      temp_vertex_array[3] = pr[i + 1];
      Pl.num_vertices = 4;
      if (w.textures) {
        // u falls along the contour: with C = 5 the first cell spans 1 to 0.75 and the last 0.25
        // to 0.
        const float ua = static_cast<float>(C - i - 1) / (C - 1), ub = static_cast<float>(C - i - 2) / (C - 1);
        temp_texture_array[0] = {ua, v0, 0};
        temp_texture_array[1] = {ua, v1, 0};
        temp_texture_array[2] = {ub, v1, 0};
        temp_texture_array[3] = {ub, v0, 0};
      }
      if (w.normals) {
        // Corners 0 and 3 lie on the previous row, 1 and 2 on the current one; each normal is the
        // path tangent crossed with the contour tangent at that corner.
        const LdHVector* pt4[4] = {&tan[k - 1], &tan[k], &tan[k], &tan[k - 1]};
        const LdHVector* ct4[4] = {&prt[i], &crt[i], &crt[i + 1], &prt[i + 1]};
        for (int c = 0; c < 4; ++c) {
          cross_prod(&pt4[c]->x, &ct4[c]->x, &temp_normal_array[c]);
          LX_Normalize(&temp_normal_array[c].x);
          if (w.tangents) {
            LdHVector u = *ct4[c];
            reflect_point(&u.x);
            temp_tangentu_array[c] = unit(u);
            temp_tangentv_array[c] = unit(*pt4[c]);
          }
        }
        temp_colour_array[0] = temp_colour_array[3] = colour_of(k - 1);
        temp_colour_array[1] = temp_colour_array[2] = colour_of(k);
        Pl.num_normals = 4;
        Pl.num_colours = coloured ? 4 : 0;
        Pl.texture_kinds = LX_BOTH_LAYERS;
        Pl.has_texture_coords = w.textures;
        Pl.has_tangents = w.tangents;
      } else {
        temp_colour_array[0] = colour_of(k);
        Pl.num_colours = coloured ? 1 : 0;
      }
      render_polygon(&Pl);
    }
    // Must follow the cells of this step: the next alignment starts from this tangent, and after
    // the loop Tprev and prevw describe the last row, which the end cap uses.
    Tprev = Tk;
    prevw = curw;
  }
  if (g->capped && C > 3) {
    for (int i = 0; i <= C - 4; ++i) emit_cap(row[prevw], i, Tprev, P - 1, true);
  }
}
