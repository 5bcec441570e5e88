// The render function of NURB patches: the cached mesh of the kit's
// adaptive, trimmed tessellation when there is one, else the patch's own
// uniform evaluation of the untrimmed surface on a regular (u, v) grid,
// two rows of points at a time, handed to the pipeline cell by cell.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/geometry/nurb_kit_view.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/primitive_renderers.h"
#include "toolkit/render/render_wants.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

// The render_level at which render_nurb_patch also draws the trim curves.
constexpr std::int16_t kWireframe = 409;
// Upper limit for the cells in each direction of the uniform grid. At the limit a row holds 4097
// points.
constexpr int kMaxGrid = 4096;

// A notice handed straight to the installed handler, as type 1.
void notice(const char* key, const char* format) {
  const Comm_Type* instance = Lv_Render.current_instance;
  // Without a named current instance or a handler the notice is dropped, so the name formatted
  // below is not null.
  if (!instance || !instance->name || !Lv_Error_Handler) return;
  char text[1024];
  std::snprintf(text, sizeof text, format, "Render_NURB_Patch()", instance->name);
  LdErrorReport report{1, key, text};
  Lv_Error_Handler(&report);
}

// One grid point. The normal is filled in only when normals are wanted, the tangents only when
// both are.
struct Vertex {
  LdHVector point, normal, utangent, vtangent;
};

LdHVector unit_or(float x, float y, float z, LdHVector fallback) {
  float v[3] = {x, y, z};
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written as a negated test so that a NaN length takes the fallback too. Where an edge of the
  // patch collapses to a point, the cross product is zero and the caller's default direction is
  // used.
  if (!(length > 1e-12f) || !std::isfinite(length)) return fallback;
  return {v[0] / length, v[1] / length, v[2] / length, 1.0f};
}

// The untrimmed surface on an su x sv grid.
void uniform_evaluation(const LX_NurbPatch_Struct* p) {
  const bool uniform_mode = p->mode == LX_NURB_MODE_UNIFORM;
  int su = curr_scene->subdiv_nurb_u, sv = curr_scene->subdiv_nurb_v;
  // The scene's subdivisions are the default, and a uniform-mode patch overrides each direction by
  // itself: usubdiv 8 with vsubdiv 0 gives 8 cells in u and the scene's number in v.
  if (uniform_mode && p->usubdiv > 0) su = p->usubdiv;
  if (uniform_mode && p->vsubdiv > 0) sv = p->vsubdiv;
  // A range of zero width (a single-valued knot domain) draws nothing.
  if (su < 1 || sv < 1 || !(p->umax > p->umin) || !(p->vmax > p->vmin)) return;
  if (su > kMaxGrid) su = kMaxGrid;
  if (sv > kMaxGrid) sv = kMaxGrid;
  notice("ERR_NLIB_TESSUR2", "%s: Creating polygon mesh for trimmed NURB patch '%s'.\n");

  const LX_Render_Wants w = LX_Current_Wants();
  const int nu = p->nu, nv = p->nv;
  const int size = LX_Nurb_Point_Size(p->rational);
  // One block of nu + 1 entries per degree, and at least one block for order 1. Order 4 with 6
  // control points gives 3 * 7 = 21 entries. The knots stay fixed during the evaluation, so both
  // tables are computed once.
  std::vector<double> ru(static_cast<std::size_t>((p->uorder > 1 ? p->uorder - 1 : 1) * (nu + 1)));
  std::vector<double> rv(static_cast<std::size_t>((p->vorder > 1 ? p->vorder - 1 : 1) * (nv + 1)));
  LX_Nurb_Reciprocals(p->uknots, nu, p->uorder, ru.data());
  LX_Nurb_Reciprocals(p->vknots, nv, p->vorder, rv.data());
  std::vector<double> bu(nu), dbu(nu), bv(nv), dbv(nv);
  // The control net summed over v for the current row: one homogeneous point per u index, with its
  // v derivative in the d arrays.
  std::vector<double> X(nu), Y(nu), Z(nu), W(nu), dX(nu), dY(nu), dZ(nu), dW(nu);
  // Cells need only the previous and the current row, so two buffers are enough for a grid of any
  // height.
  std::vector<Vertex> rows[2] = {std::vector<Vertex>(su + 1), std::vector<Vertex>(su + 1)};

  double ua = 0, ub = 1, va = 0, vb = 1;
  const float* corners = nullptr;
  if (w.textures) {
    const double ka = p->uknots[p->uorder - 1], kb = p->uknots[nu];
    const double la = p->vknots[p->vorder - 1], lb = p->vknots[nv];
    // Texture parameters are fractions of the whole knot domain, not of the drawn range. With a
    // domain of 0 to 4, umin 1 and umax 3, they run from 0.25 to 0.75.
    if (kb > ka) ua = (p->umin - ka) / (kb - ka), ub = (p->umax - ka) / (kb - ka);
    if (lb > la) va = (p->vmin - la) / (lb - la), vb = (p->vmax - la) / (lb - la);
    corners = p->texture;
  }
  // Without corner coordinates the fractions themselves are the texture coordinates. Otherwise the
  // four corners are blended bilinearly in the order (0,0), (1,0), (1,1), (0,1), so u = 1, v = 0
  // gives exactly corners[2] and corners[3].
  const auto texture_at = [&](double u, double v) -> LdVector {
    if (!corners) return {static_cast<float>(u), static_cast<float>(v), 0.0f};
    const double s = (1 - u) * (1 - v) * corners[0] + u * (1 - v) * corners[2] + u * v * corners[4] +
                     (1 - u) * v * corners[6];
    const double t = (1 - u) * (1 - v) * corners[1] + u * (1 - v) * corners[3] + u * v * corners[5] +
                     (1 - u) * v * corners[7];
    return {static_cast<float>(s), static_cast<float>(t), 0.0f};
  };

  const bool triangles = curr_scene->triangulate_patches == 1;
  LX_Poly_Pipeline_Info P;
  init_poly_pipeline_info(&P, 1);
  const double du = (p->umax - p->umin) / su, dv = (p->vmax - p->vmin) / sv;
  const double dtu = (ub - ua) / su, dtv = (vb - va) / sv;
  int current = 0;
  for (int row = 0; row <= sv; ++row) {
    // The last row takes vmax itself, since adding up steps could round to just beside the edge.
    // The last point of each row does the same with umax.
    const double v = row == sv ? p->vmax : p->vmin + row * dv;
    compute_basis_fn(bv.data(), dbv.data(), p->vknots, p->nv, p->vorder, v, rv.data());
    // Sums over v first. The result depends only on the row, so all su + 1 points of the row share
    // it and each then needs just a sum over nu entries.
    for (int i = 0; i < nu; ++i) {
      double x = 0, y = 0, z = 0, ww = 0, ddx = 0, ddy = 0, ddz = 0, ddw = 0;
      for (int j = 0; j < nv; ++j) {
        // Control points are stored with u running fastest, size doubles apart.
        const double* q = p->points + (static_cast<std::int64_t>(j) * nu + i) * size;
        const double weight = p->rational ? q[3] : 1.0;
        // The coordinates are stored without their weight, so it is multiplied in here and ww
        // gathers the matching denominator.
        const double c = bv[j] * weight;
        x += c * q[0], y += c * q[1], z += c * q[2], ww += c;
        if (w.normals) {
          const double d = dbv[j] * weight;
          ddx += d * q[0], ddy += d * q[1], ddz += d * q[2], ddw += d;
        }
      }
      X[i] = x, Y[i] = y, Z[i] = z, W[i] = ww;
      dX[i] = ddx, dY[i] = ddy, dZ[i] = ddz, dW[i] = ddw;
    }
    std::vector<Vertex>& out = rows[current];
    for (int s = 0; s <= su; ++s) {
      const double u = s == su ? p->umax : p->umin + s * du;
      compute_basis_fn(bu.data(), dbu.data(), p->uknots, p->nu, p->uorder, u, ru.data());
      double px = 0, py = 0, pz = 0, pw = 0;
      for (int i = 0; i < nu; ++i) px += bu[i] * X[i], py += bu[i] * Y[i], pz += bu[i] * Z[i], pw += bu[i] * W[i];
      // Back from homogeneous to plain coordinates. A zero denominator leaves the point undivided.
      if (p->rational && pw != 0.0) px /= pw, py /= pw, pz /= pw;
      Vertex& vx = out[s];
      vx.point = {static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz), 1.0f};
      if (w.normals) {
        double sux = 0, suy = 0, suz = 0, suw = 0, svx = 0, svy = 0, svz = 0, svw = 0;
        for (int i = 0; i < nu; ++i) {
          sux += dbu[i] * X[i], suy += dbu[i] * Y[i], suz += dbu[i] * Z[i], suw += dbu[i] * W[i];
          svx += bu[i] * dX[i], svy += bu[i] * dY[i], svz += bu[i] * dZ[i], svw += bu[i] * dW[i];
        }
        if (p->rational && pw != 0.0) {
          // Quotient rule: for S = A / w the derivative is (A' - S * w') / w. Here px, py and pz
          // must already be the divided point, so this has to follow the division above.
          sux = (sux - px * suw) / pw, suy = (suy - py * suw) / pw, suz = (suz - pz * suw) / pw;
          svx = (svx - px * svw) / pw, svy = (svy - py * svw) / pw, svz = (svz - pz * svw) / pw;
        }
        // Sv x Su, negated for reversed normals.
        double nx = svy * suz - svz * suy, ny = svz * sux - svx * suz, nz = svx * suy - svy * sux;
        if (p->reverse_normals) nx = -nx, ny = -ny, nz = -nz;
        vx.normal = unit_or(static_cast<float>(nx), static_cast<float>(ny), static_cast<float>(nz), {0, 1, 0, 1});
        if (w.tangents) {
          vx.utangent = unit_or(static_cast<float>(sux), static_cast<float>(suy), static_cast<float>(suz), {1, 0, 0, 1});
          vx.vtangent = unit_or(static_cast<float>(svx), static_cast<float>(svy), static_cast<float>(svz), {0, 0, -1, 1});
        }
      }
    }
    // Row 0 has no row before it, so cells start with the second row.
    if (row > 0) {
      const std::vector<Vertex>& A = rows[1 - current];
      const std::vector<Vertex>& Bv = rows[current];
      const double tv_a = va + (row - 1) * dtv, tv_b = va + row * dtv;
      // Fills one slot of the shared pipeline arrays. Tangents are copied only along with normals,
      // because they are computed only then.
      const auto put = [&](int slot, const Vertex& c, double tu, double tv) {
        temp_vertex_array[slot] = c.point;
        if (w.normals) temp_normal_array[slot] = c.normal;
        if (w.tangents && w.normals) {
          temp_tangentu_array[slot] = c.utangent;
          temp_tangentv_array[slot] = c.vtangent;
        }
        if (w.textures) temp_texture_array[slot] = texture_at(tu, tv);
      };
      // Hands the slots filled by put to the pipeline. The record must be freshly initialised
      // before each call, as only the fields named here are set.
      const auto emit = [&](int count) {
        P.num_vertices = static_cast<std::int16_t>(count);
        if (w.normals) {
          P.num_normals = P.num_vertices;
          P.texture_kinds = LX_BOTH_LAYERS;
          P.has_texture_coords = w.textures;
        }
        P.has_tangents = w.tangents && w.normals;
        render_polygon(&P);
      };
      for (int i = 1; i <= su; ++i) {
        const double t0 = ua + (i - 1) * dtu, t1 = ua + i * dtu;
        if (triangles) {
          init_poly_pipeline_info(&P, 1);
          // Both triangles share the diagonal from A[i - 1] to Bv[i] and run round the cell in the
          // same direction as the quadrilateral below, so the facing does not depend on
          // triangulate_patches.
          put(0, A[i - 1], t0, tv_a), put(1, A[i], t1, tv_a), put(2, Bv[i], t1, tv_b);
          emit(3);
          init_poly_pipeline_info(&P, 1);
          put(0, A[i - 1], t0, tv_a), put(1, Bv[i], t1, tv_b), put(2, Bv[i - 1], t0, tv_b);
          emit(3);
        } else {
          init_poly_pipeline_info(&P, 1);
          put(0, A[i - 1], t0, tv_a), put(1, A[i], t1, tv_a), put(2, Bv[i], t1, tv_b), put(3, Bv[i - 1], t0, tv_b);
          emit(4);
        }
      }
    }
    // The row just computed becomes the previous one, and the older buffer is overwritten next.
    current = 1 - current;
  }
  notice("ERR_NLIB_TESSUR3", "%s: Tesselation complete for trimmed NURB patch '%s'.\n");
}

}  // namespace

// Draws the trim loops as closed outlines, as control polygons, evaluated curves or both. The
// scene's transforms are replaced for the duration and put back at the end, so a new exit must not
// skip the closing calls.
void NLib_DisplayTrimCurves(LX_Prim_Node*, LX_NurbPatch_Struct* patch, int own) {
  LX_Scene* s = curr_scene;
  // The curves are drawn at (u, v, 0) in world space.
  LdMatrix* saved_ctm = s->point_xform;
  LdMatrix* saved_inverse = s->normal_xform;
  // Static, so the addresses given to combine_ctm_eye outlive this call. Both are reset to the
  // identity each time.
  static LdMatrix identity, inverse;
  make_identity(&identity);
  make_identity(&inverse);
  combine_ctm_eye(&identity, &inverse);
  NL_Memory surface_mem, curve_mem, work;
  N_inurbs(&surface_mem);
  N_inurbs(&curve_mem);
  N_inurbs(&work);
  LX_Nurb_Kit_View kv;
  double epc = 0, eps = 0;
  // The tolerances need the converted surface, so the conversion runs first. If either fails
  // nothing is drawn, but the cleanup and the restoring of the transforms still run.
  if (LX_ConvertLumoraNURBS2NLib(patch, kv, &surface_mem, &curve_mem) == 0 &&
      LX_Nurb_Tolerances(patch, kv.surface, own, &epc, &eps) == 0) {
    LX_Poly_Pipeline_Info P;
    auto draw = [&](const std::vector<LdHVector>& points) {
      // A single point makes no line, and num_vertices is a 16-bit count that ends at 32767.
      if (points.size() < 2 || points.size() > 32767) return;
      const auto n = static_cast<std::int32_t>(points.size());
      // Must precede the writes to temp_vertex_array, since it makes sure the shared arrays have
      // room. A negative result means they cannot hold the curve.
      if (check_pipe_length(2 * n, 0) < 0) return;
      init_poly_pipeline_info(&P, 1);
      for (std::int32_t i = 0; i < n; ++i) temp_vertex_array[i] = points[static_cast<std::size_t>(i)];
      P.num_vertices = static_cast<std::int16_t>(n);
      P.closed = 1;
      Lv_Render.inside_view = 0;
      render_polygon(&P);
    };
    auto curve = [&](const NL_Curve* c) {
      if (s->show_trim_polygon) {
        std::vector<LdHVector> points;
        // c->n is the index of the last control point, not a count, hence <=.
        for (int i = 0; i <= c->n; ++i) {
          NL_Point3 q{};
          A_euclid(&c->Pw[i], &q);
          points.push_back({static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), 1.0f});
        }
        draw(points);
      }
      if (s->show_trim_curve) {
        double *u = nullptr, *v = nullptr;
        // Also a last index: starting at -1, it leaves the loop below empty unless N_tesptc sets
        // it.
        int last = -1;
        if (N_tesptc(&kv.surface, c, epc, &u, &v, &last, &work) == 0) {
          std::vector<LdHVector> points;
          for (int i = 0; i <= last; ++i)
            points.push_back({static_cast<float>(u[i]), static_cast<float>(v[i]), 0.0f, 1.0f});
          draw(points);
        }
      }
    };
    // outer_count is a count, but outer_curves[i] is the index of the last curve in loop i, so the
    // two loops end differently.
    for (int i = 0; i < kv.outer_count; ++i)
      for (int c = 0; c <= kv.outer_curves[i]; ++c) curve(kv.outer[i][c]);
    // Index of the last hole in the first outer loop. With no outer loop or no inner curves it is
    // -1 and the loop below does not run.
    const int holes = kv.outer_count > 0 && kv.inner && kv.inner[0] ? kv.inner_counts[0] : -1;
    for (int h = 0; h <= holes; ++h)
      for (int c = 0; c <= kv.inner_curves[0][h]; ++c) curve(kv.inner[0][h][c]);
  }
  // The pools are closed only after the last curve is drawn, because the curves in kv were
  // converted with them.
  N_enurbs(&surface_mem);
  N_enurbs(&curve_mem);
  N_enurbs(&work);
  combine_ctm_eye(saved_ctm, saved_inverse);
}

// Picks one way to draw the patch: a cached mesh if there is one, after trying to make it for an
// adaptive patch, else the uniform grid, which ignores the trims.
void render_nurb_patch(LX_Prim_Node* prim) {
  auto* p = static_cast<LX_NurbPatch_Struct*>(prim->data);
  if (!p || !p->points || !p->uknots || !p->vknots) return;
  // The patch's own mode decides. The scene's subdiv_kind counts only when the patch's mode is
  // disabled.
  const bool adaptive = p->mode == LX_NURB_MODE_ADAPTIVE ||
                        (p->mode == LX_NURB_MODE_DISABLED && curr_scene->subdiv_kind == LX_NURB_MODE_ADAPTIVE);
  const int own = p->mode == LX_NURB_MODE_ADAPTIVE ? 1 : 0;
  // Runs only while the patch has no cached mesh and its state is 0, so later renders reuse the
  // mesh.
  if (p->state == 0 && !prim->temp_mesh && adaptive) NLib_NurbPatch2Mesh(prim, p, 0, own);
  // Adaptive tessellation gave no mesh. With ignore_bad_trims set the patch is left out, otherwise
  // it falls through to the untrimmed surface.
  if (!prim->temp_mesh && adaptive && curr_scene->ignore_bad_trims) return;
  // Has to come before the mesh branch, which returns.
  if ((curr_scene->show_trim_polygon || curr_scene->show_trim_curve) && curr_scene->render_level == kWireframe)
    NLib_DisplayTrimCurves(prim, p, own);
  // A cached mesh is used whatever the current mode is, so a uniform-mode patch that still holds
  // one is drawn from it.
  if (prim->temp_mesh) {
    render_indexedpolygons_part2(prim->temp_mesh);
    return;
  }
  uniform_evaluation(p);
}
