// Render functions of the bicubic patch and the superquadric: grids of
// evaluated points, two rows at a time, handed to the pipeline cell by cell.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "toolkit/geometry/patch_evaluator.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/geometry/superquadric_rows.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/primitive_renderers.h"
#include "toolkit/render/render_wants.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {


// Turns bicubic patches and superquadrics into grids of points and sends each grid cell to
// render_polygon. Both renderers fill the shared temp_ corner arrays and then a pipeline record
// that is reset for each polygon, so one polygon must be handed over before the next is filled in.
// render_patch streams control rows through a four-row ring that DrawPatch reads;
// render_superquadric alternates two point rows by parity and keeps a third for closing a cut
// toroid. Counts and switches that the primitive does not set come from curr_scene.
bool known_basis(std::int16_t b) {
  return b == LX_BASIS_BEZIER || b == LX_BASIS_BETA || b == LX_BASIS_BETA2 || b == LX_BASIS_CARDINAL ||
         b == LX_BASIS_TENSION;
}

// Attributes that are not wanted keep whatever an earlier polygon left in the arrays, so the
// counts and flags in the pipeline record must match the same wants.
void put_corner(int slot, const LX_Patch_Point& p, const LX_Render_Wants& w) {
  temp_vertex_array[slot] = p.point;
  if (w.normals) temp_normal_array[slot] = p.normal;
  if (w.tangents) {
    temp_tangentu_array[slot] = p.utangent;
    temp_tangentv_array[slot] = p.vtangent;
  }
  if (w.textures) temp_texture_array[slot] = p.texture;
}

// The nu - 3 sub-patches of the window of four rows starting at first_row.
void DrawPatch(const LdHVector* ring, int nu, int nv, int first_row, int usub, int vsub, const LX_Render_Wants& w) {
  const bool triangles = curr_scene->triangulate_patches == 1;
  const LX_Patch_Wants pw{w.normals, w.tangents, w.textures};
  const int ring_size = 4 * nu;
  LX_Poly_Pipeline_Info P;
  init_poly_pipeline_info(&P, 1);
  const auto emit = [&](const LX_Patch_Point* a, const LX_Patch_Point* b, const LX_Patch_Point* c,
                        const LX_Patch_Point* d) {
    init_poly_pipeline_info(&P, 1);
    put_corner(0, *a, w);
    put_corner(1, *b, w);
    put_corner(2, *c, w);
    int n = 3;
    // A null fourth corner makes a triangle: n stays 3, and num_vertices and num_normals follow
    // it.
    if (d) put_corner(n++, *d, w);
    P.num_vertices = static_cast<std::int16_t>(n);
    // Texture coordinates are flagged only together with normals, so without normals the polygon
    // goes out with neither, even if put_corner stored them.
    if (w.normals) {
      P.num_normals = P.num_vertices;
      P.texture_kinds = LX_BOTH_LAYERS;
      P.has_texture_coords = w.textures;
    }
    P.has_tangents = w.tangents;
    render_polygon(&P);
  };
  // Sub-patches overlap by three columns: nu = 7 gives c0 = 0 to 3, four of them.
  for (int c0 = 0; c0 + 4 <= nu; ++c0) {
    // Pointers into the ring, which wraps by absolute row number. With nu = 5, control row 5 and
    // column 1 give (25 + 1) % 20 = 6, the second slot row, because row 5 has overwritten row 1.
    const LdHVector* ctrl[4][4];
    for (int k = 0; k < 4; ++k)
      for (int j = 0; j < 4; ++j) ctrl[k][j] = &ring[((first_row + k) * nu + c0 + j) % ring_size];
    LX_Patch_Point* prev = LX_Patch_Row(0);
    LX_Patch_Point* cur = LX_Patch_Row(1);
    for (int s = 0; s <= usub; ++s) patch_eval_point(s, 0, ctrl, &prev[s], c0, first_row, nu, nv, pw);
    for (int t = 1; t <= vsub; ++t) {
      // The row's first point is evaluated ahead of the loop because the first cell already needs
      // cur[s - 1].
      patch_eval_point(0, t, ctrl, &cur[0], c0, first_row, nu, nv, pw);
      for (int s = 1; s <= usub; ++s) {
        patch_eval_point(s, t, ctrl, &cur[s], c0, first_row, nu, nv, pw);
        if (triangles) {
          // Both triangles share the diagonal from prev[s - 1] to cur[s] and run round the cell in
          // the same direction as the quadrilateral below.
          emit(&prev[s - 1], &prev[s], &cur[s], nullptr);
          emit(&prev[s - 1], &cur[s], &cur[s - 1], nullptr);
        } else {
          emit(&prev[s - 1], &prev[s], &cur[s], &cur[s - 1]);
        }
      }
      // Swapping the pointers makes the finished row the lower edge of the next strip, so no row
      // inside a sub-patch is evaluated twice.
      std::swap(prev, cur);
    }
  }
}

}  // namespace

void render_patch(LX_Prim_Node* prim) {
  static const char* const caller = "render_patch()";
  const auto* p = static_cast<const LX_Patch_Struct*>(prim->data);
  if (!p) return;
  // A record read from a file may lack its points or name a basis the
  // evaluator has no matrix for: warn and draw nothing.
  if (!p->points || p->nu < 4 || p->nv < 4 || !known_basis(p->ubasis) || !known_basis(p->vbasis)) {
    Lx_Report_Error(LX_WARNING, "ERR_PATCH_UNDRAWABLE", caller, static_cast<long long>(p->nu),
                    static_cast<long long>(p->nv));
    return;
  }
  const LX_Scene* s = curr_scene;
  const std::int16_t usub = p->usub > 0 ? p->usub : s->subdiv_patch_u;
  const std::int16_t vsub = p->vsub > 0 ? p->vsub : s->subdiv_patch_v;
  if (usub < 1 || vsub < 1) return;
  // patch_eval_point receives neither the bases nor the subdivision counts, so this set-up has to
  // come before the first DrawPatch.
  LX_Patch_Tables_For(p, usub, vsub);
  const LX_Render_Wants w = LX_Current_Wants();
  const int nu = p->nu, nv = p->nv;
  std::vector<LdHVector> ring(static_cast<std::size_t>(4) * nu);
  for (int r = 0; r < nv; ++r) {
    for (int c = 0; c < nu; ++c) {
      // The index is widened to 64 bits before the multiplication, so a large net does not
      // overflow int.
      const float* q = p->points[static_cast<std::int64_t>(r) * nu + c];
      ring[(static_cast<std::size_t>(r) * nu + c) % ring.size()] = {q[0], q[1], q[2], 1.0f};
    }
    // The first full window exists once row 3 is stored. nv = 6 draws windows starting at rows 0,
    // 1 and 2, each before the next row overwrites the oldest one.
    if (r >= 3) DrawPatch(ring.data(), nu, nv, r - 3, usub, vsub, w);
  }
}

namespace {

// The ellipsoid's closing corner on the Y axis at height y.
LdHVector axis_point_at(float y) { return {0.0f, y, 0.0f, 1.0f}; }

}  // namespace

// Sweeps rows of points from vmin to vmax, joins each row to the one before it, and adds flat
// closing polygons where a closed shape is cut. The returns all come before the rows are
// allocated, so the release at the end is always reached.
void render_superquadric(LX_Prim_Node* prim) {
  static const char* const caller = "render_superquadric()";
  const auto* q = static_cast<const LX_Superquadric_Struct*>(prim->data);
  if (!q) return;
  const LX_Scene* sc = curr_scene;
  const LX_Render_Wants w = LX_Current_Wants();
  int usub = q->usub > 0 ? q->usub : sc->subdiv_superq_u;
  int vsub = q->vsub > 0 ? q->vsub : sc->subdiv_superq_v;
  if (usub < 1 || vsub < 1) return;
  float e1 = q->e1, e2 = q->e2;
  // Exponents just above 2 are lifted to 2.01. The subdivision test below is strict, so a lifted
  // value does not triple the count.
  if (e1 >= 2.0f && e1 < 2.01f) e1 = 2.01f;
  if (e2 >= 2.0f && e2 < 2.01f) e2 = 2.01f;
  const float twist = static_cast<float>(q->twist * 0.017453292519943295);
  float umin = q->umin, umax = q->umax, vmin = q->vmin, vmax = q->vmax;
  // One bad end resets both: -0.1 to 0.5 is drawn as the full 0 to 1.
  if (umin < 0.0f || umax > 1.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SUP_UVAL", caller);
    umin = 0.0f;
    umax = 1.0f;
  }
  if (vmin < 0.0f || vmax > 1.0f) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SUP_VVAL", caller);
    vmin = 0.0f;
    vmax = 1.0f;
  }
  const bool upartial = umin > 1e-6f || umax < 0.999999f;
  const bool vpartial = vmin > 1e-6f || vmax < 0.999999f;
  const bool ucuts = upartial && q->closed;
  // Larger exponents get three times the steps when normals are wanted, 8 becoming 24. This must
  // precede the row allocation and the step sizes, which use the final counts.
  if (w.normals) {
    if (e2 > 2.01f) usub *= 3;
    if (e1 > 2.01f) vsub *= 3;
  }
  const bool toroid = q->model == LX_SUPERQ_TOROID;
  LX_Superq_Rows* rows = LX_Superq_Alloc_Rows(usub + 1, w.normals, w.tangents);
  constexpr double kPi = 3.141592653589793;
  const float sx = q->scale[0], sy = q->scale[1], sz = q->scale[2];
  LX_Superq_Row_Params rp{};
  rp.dtheta = static_cast<float>((umax - umin) / usub * 2.0 * kPi);
  rp.theta0 = static_cast<float>((umin - 0.5) * 2.0 * kPi);
  // The ellipsoid's phi spans -pi/2 to pi/2 over the full v range; the toroid doubles start and
  // step to go all the way round, -pi to pi.
  float dphi = static_cast<float>((vmax - vmin) / vsub * kPi);
  float phi = static_cast<float>((vmin - 0.5) * kPi);
  if (toroid) {
    dphi *= 2.0f;
    phi *= 2.0f;
  }
  // The radius is expressed relative to the scale: radius 10 with sx = 3 and sz = 4 gives 10 / 5 =
  // 2.
  rp.ring_radius = toroid ? q->radius / std::sqrt(sx * sx + sz * sz) : 0.0f;
  rp.usub = usub;
  rp.e1 = e1;
  rp.e2 = e2;
  rp.twist = twist;
  rp.taper = q->taper;
  rp.sx = sx;
  rp.sy = sy;
  rp.sz = sz;
  rp.normals = w.normals;
  rp.tangents = w.tangents;
  const bool have_ring = toroid && q->closed && (upartial || vpartial);
  // Row 2 lies outside the 0/1 alternation, so it stays intact through the whole sweep.
  if (have_ring) calc_superq_row(rows, 2, 0.0f, 1.0f, rp, true);
  // A full turn wraps the last cell onto column 0, which closes the seam exactly; a partial one
  // ends at its own column. With usub = 8, k = 7 leads to K = 0 or K = 8.
  const int wrap = upartial ? usub + 1 : usub;
  const float du = (umax - umin) / usub, dv = (vmax - vmin) / vsub;
  LX_Poly_Pipeline_Info P;
  init_poly_pipeline_info(&P, 1);
  const auto flat = [&](std::initializer_list<LdHVector> corners) {
    init_poly_pipeline_info(&P, 1);
    int i = 0;
    for (const LdHVector& c : corners) temp_vertex_array[i++] = c;
    P.num_vertices = static_cast<std::int16_t>(i);
    P.texture_kinds = LX_TXTR_KIND_3D;
    render_polygon(&P);
  };
  for (int i = 0; i <= vsub; ++i, phi += dphi) {
    // At i = 0 the previous row has not been computed yet, hence the i >= 1 tests on whatever
    // reads it.
    const int curw = i % 2, prevw = 1 - curw;
    calc_superq_row(rows, curw, std::sin(phi), std::cos(phi), rp, false);
    const LdHVector* cur = rows->points[curw];
    const LdHVector* prev = rows->points[prevw];
    const float F = vmin + static_cast<float>(i) * dv;
    if (i >= 1) {
      // The u coordinate falls from umax as k grows: with four steps over 0 to 1, the first cell
      // covers 1 down to 0.75.
      float J = umax;
      for (int k = 0; k < usub; ++k, J -= du) {
        const int K = (k + 1) % wrap;
        init_poly_pipeline_info(&P, 1);
        const int idx[4] = {K, k, k, K};
        const int which[4] = {prevw, prevw, curw, curw};
        for (int c = 0; c < 4; ++c) {
          temp_vertex_array[c] = rows->points[which[c]][idx[c]];
          if (w.normals) temp_normal_array[c] = rows->normals[which[c]][idx[c]];
          if (w.tangents) {
            temp_tangentu_array[c] = rows->utangents[which[c]][idx[c]];
            temp_tangentv_array[c] = rows->vtangents[which[c]][idx[c]];
          }
        }
        if (w.textures) {
          temp_texture_array[0] = {J - du, F - dv, 0};
          temp_texture_array[1] = {J, F - dv, 0};
          temp_texture_array[2] = {J, F, 0};
          temp_texture_array[3] = {J - du, F, 0};
        }
        P.num_vertices = 4;
        P.has_tangents = w.tangents;
        if (w.normals) {
          P.num_normals = 4;
          P.texture_kinds = LX_BOTH_LAYERS;
          P.has_texture_coords = w.textures;
        } else {
          P.texture_kinds = LX_TXTR_KIND_3D;
        }
        render_polygon(&P);
      }
    }
    // Closing polygons of this row: flat, positions only.
    if (toroid && have_ring) {
      const LdHVector* ring = rows->points[2];
      // The caps at the two v ends list their corners in opposite orders, so that they face
      // opposite ways.
      if (vpartial && (i == 0 || i == vsub)) {
        for (int k = 0; k < usub; ++k) {
          const int K = (k + 1) % wrap;
          if (i == 0) flat({cur[k], cur[K], ring[K], ring[k]});
          else flat({cur[K], cur[k], ring[k], ring[K]});
        }
      }
      if (i >= 1 && ucuts) {
        flat({cur[0], prev[0], ring[0]});
        flat({prev[usub], cur[usub], ring[usub]});
      }
    } else if (!toroid && q->closed) {
      // Each end is tested on its own: vmin = 0.2 with vmax = 1 caps only the first row.
      if ((i == 0 && vmin > 1e-6f) || (i == vsub && vmax < 0.999999f)) {
        for (int k = 0; k < usub; ++k) {
          const int K = (k + 1) % wrap;
          const LdHVector a = axis_point_at((cur[k].y + cur[K].y) * 0.5f);
          if (i == 0) flat({cur[k], cur[K], a});
          else flat({cur[K], cur[k], a});
        }
      }
      if (i >= 1 && ucuts) {
        // The u cuts are filled strip by strip between the surface edge and the Y axis, at the
        // heights of the two rows.
        flat({prev[0], axis_point_at(prev[0].y), axis_point_at(cur[0].y), cur[0]});
        flat({axis_point_at(prev[usub].y), prev[usub], cur[usub], axis_point_at(cur[usub].y)});
      }
    }
  }
  free_superq_memory();
}
