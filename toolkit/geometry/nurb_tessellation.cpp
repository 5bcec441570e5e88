// The adaptive, trimmed tessellation of NURB patches through the NURBS kit:
// the patch and its trim loops converted into the kit's records, the
// tolerances scaled to the patch's size, the kit driven with its
// fallbacks, and the triangles it gives made into the primitive's cached
// mesh. The kit's errors are reported here too.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/nurb_kit_view.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/nurbs/nlib.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/scene_record.h"

namespace {

// The instance being drawn, or the one an exporter collects polygons of
// (the delivery clears the current instance but keeps the one it was given).
const char* instance_name() {
  const Comm_Type* i = Lv_Render.current_instance;
  if (!i && Lv_Render.send_poly_data) i = Lv_Render.send_poly_data->instance;
  // An empty name is treated like a missing one, so callers need a single null test to choose
  // between their named and unnamed texts.
  return i && i->name && *i->name ? i->name : nullptr;
}

// A notice handed straight to the installed handler, as type 1.
void notice(const char* key, const char* named, const char* unnamed) {
  // Nothing is formatted when no handler is installed. A null unnamed text means the notice is
  // given just for named instances; overlong text is cut to the buffer.
  if (!Lv_Error_Handler) return;
  char text[1024];
  const char* name = instance_name();
  if (name) std::snprintf(text, sizeof text, named, "Create_Trimmed_NURB()", name);
  else if (unnamed) std::snprintf(text, sizeof text, unnamed, "Create_Trimmed_NURB()");
  else return;
  LdErrorReport report{1, key, text};
  Lv_Error_Handler(&report);
}

using Kit_View = LX_Nurb_Kit_View;

}  // namespace

// Converts one trim curve into kit form, with all arrays taken from mem, so a failure part way
// needs no freeing here. A failed kit call is reported; a failed allocation just returns 1.
int LX_ConvertLumoraCurve2NLibCurve(const LX_NurbCurve_Struct* c, NL_Curve* out, NL_Memory* mem) {
  U_inicur(out);
  // The kit's calls take the highest index rather than a count: 4 points are asked for as 3, and
  // order 3 is passed as degree 2.
  NL_Point3* points = S_getp1d(c->count - 1, mem);
  double* weights = S_getr1d(c->count - 1, mem);
  if (!points || !weights) return 1;
  const int size = LX_Nurb_Point_Size(c->rational);
  for (int i = 0; i < c->count; ++i) {
    const double* p = c->points + static_cast<std::int64_t>(i) * size;
    // Trim curves lie in the patch's parameter plane, so x and y are u and v and the third
    // coordinate is dropped. The point goes in unmultiplied, with its weight in a separate array.
    points[i] = {p[0], p[1], NL_NOZ};
    weights[i] = c->rational ? p[3] : 1.0;
  }
  const double range[2] = {c->umin, c->umax};
  if (N_igs126(c->count - 1, c->order - 1, c->knots, weights, points, range, out, mem)) {
    NLib_Report_Error();
    return 1;
  }
  return 0;
}

namespace {

// The curves of a loop into a new array of kit curves; null on failure.
NL_Curve** loop_curves(const LX_NurbCurve_Struct* first, int count, NL_Memory* mem) {
  // An empty loop counts as a failure, and so does a list that runs out before count curves.
  // Curves beyond count are ignored.
  if (count < 1) return nullptr;
  NL_Curve** curves = S_getcua(count - 1, mem);
  if (!curves) return nullptr;
  int k = 0;
  for (const LX_NurbCurve_Struct* c = first; c && k < count; c = c->next, ++k) {
    curves[k] = S_getcus(mem);
    if (!curves[k] || LX_ConvertLumoraCurve2NLibCurve(c, curves[k], mem)) return nullptr;
  }
  return k == count ? curves : nullptr;
}

// Sorts the trim loops into outer boundaries and the holes under each, in the nested arrays the
// tessellators take. With no flagged boundary the outer loop is a rectangle around the drawn
// range. Returns 1 on failure, leaving kv partly filled for the caller to build again.
int create_trim_curves(const LX_NurbPatch_Struct* p, Kit_View& kv, NL_Memory* mem) {
  const int loops = p->loops ? p->loop_count : 0;
  // The outer arrays are sized from this number but filled from the boundary flags, so
  // boundary_loops must agree with the number of flags set.
  const int flagged = p->auto_boundary ? 0 : p->boundary_loops;
  const int outers = std::max(flagged, 1);
  kv.outer = S_getcub(outers - 1, mem);
  kv.outer_curves = S_geti1d(outers - 1, mem);
  kv.inner = S_getcuc(outers - 1, mem);
  kv.inner_counts = S_geti1d(outers - 1, mem);
  kv.inner_curves = S_geti1p(outers - 1, mem);
  if (!kv.outer || !kv.outer_curves || !kv.inner || !kv.inner_counts || !kv.inner_curves) return 1;
  kv.outer_count = 0;
  if (flagged > 0 && loops > 0) {
    for (int l = 0; l < loops; ++l) {
      if (!p->boundary || !p->boundary[l]) continue;
      NL_Curve** curves = loop_curves(p->loops[l], p->curves_per_loop[l], mem);
      if (!curves) return 1;
      kv.outer[kv.outer_count] = curves;
      // Stored as the highest index, so a loop of one curve is recorded as 0.
      kv.outer_curves[kv.outer_count] = p->curves_per_loop[l] - 1;
      ++kv.outer_count;
    }
  } else {
    // The rectangle of the drawn range.
    const double u0 = p->umin, u1 = p->umax, v0 = p->vmin, v1 = p->vmax;
    // One closed curve of degree 1: the first corner is repeated at the end, and 5 points of order
    // 2 need the 7 knots below. The curve reaches (u1, v0) at 0.25, (u1, v1) at 0.5, (u0, v1) at
    // 0.75 and is back at its start at 1.
    const NL_Point3 corners[5] = {{u0, v0, NL_NOZ}, {u1, v0, NL_NOZ}, {u1, v1, NL_NOZ}, {u0, v1, NL_NOZ},
                                  {u0, v0, NL_NOZ}};
    const double weights[5] = {1, 1, 1, 1, 1};
    const double knots[7] = {0, 0, 0.25, 0.5, 0.75, 1, 1};
    const double range[2] = {0, 1};
    NL_Curve** curves = S_getcua(0, mem);
    if (!curves || !(curves[0] = S_getcus(mem))) return 1;
    U_inicur(curves[0]);
    if (N_igs126(4, 1, knots, weights, corners, range, curves[0], mem)) {
      NLib_Report_Error();
      return 1;
    }
    kv.outer[0] = curves;
    kv.outer_curves[0] = 0;
    kv.outer_count = 1;
  }
  // Holes, grouped under the outer loop flagged before them (the first
  // when none was); with an automatic boundary every loop is a hole of it.
  std::vector<std::vector<int>> groups(static_cast<std::size_t>(kv.outer_count));
  // Starts at -1 so that the first flagged loop becomes group 0, and the clamp below puts holes
  // met earlier into that group as well. Flags 1, 0, 0, 1, 0 give loops 1 and 2 to the first outer
  // loop and loop 4 to the second.
  int group = -1;
  for (int l = 0; l < loops; ++l) {
    const bool outer = flagged > 0 && p->boundary && p->boundary[l];
    if (outer) {
      ++group;
      continue;
    }
    groups[static_cast<std::size_t>(std::clamp(group, 0, kv.outer_count - 1))].push_back(l);
  }
  for (int g = 0; g < kv.outer_count; ++g) {
    const auto& holes = groups[static_cast<std::size_t>(g)];
    kv.inner[g] = nullptr;
    // As a highest index, -1 stands for no holes. It stays so when the scene has trim curves
    // switched off, which drops the holes but keeps the outer loops.
    kv.inner_counts[g] = -1;
    kv.inner_curves[g] = nullptr;
    if (holes.empty() || !curr_scene->trim_curves) continue;
    const int n = static_cast<int>(holes.size());
    kv.inner[g] = S_getcub(n - 1, mem);
    kv.inner_curves[g] = S_geti1d(n - 1, mem);
    if (!kv.inner[g] || !kv.inner_curves[g]) return 1;
    for (int h = 0; h < n; ++h) {
      const int l = holes[static_cast<std::size_t>(h)];
      kv.inner[g][h] = loop_curves(p->loops[l], p->curves_per_loop[l], mem);
      if (!kv.inner[g][h]) return 1;
      kv.inner_curves[g][h] = p->curves_per_loop[l] - 1;
    }
    kv.inner_counts[g] = n - 1;
  }
  return 0;
}

}  // namespace

// Fills kv with the patch's surface and trim loops. The surface lives in surface_mem and the loops
// in curve_mem, so kv is usable just as long as both are. Trim loops that can't be converted do
// not fail the patch: it falls back to its whole rectangle.
int LX_ConvertLumoraNURBS2NLib(const LX_NurbPatch_Struct* p, Kit_View& kv, NL_Memory* surface_mem,
                               NL_Memory* curve_mem) {
  U_inisur(&kv.surface);
  // Sizes are highest indices again. With 4 points and order 4 in u, the call passes 3 for the
  // points, 3 for the degree and 7 for the 8 knots.
  if (U_surchk(&kv.surface, p->nu - 1, p->nv - 1, p->uorder - 1, p->vorder - 1, p->nu + p->uorder - 1,
               p->nv + p->vorder - 1, "LX_ConvertLumoraNURBS2NLib()", surface_mem)) {
    NLib_Report_Error();
    return 1;
  }
  NL_HPoint** rows = nullptr;
  double *uk = nullptr, *vk = nullptr;
  // Yields pointers to the surface's own arrays, so the writes below fill kv.surface directly.
  U_surpwu(&kv.surface, &rows, &uk, &vk);
  const int size = LX_Nurb_Point_Size(p->rational);
  for (int j = 0; j < p->nv; ++j)
    for (int i = 0; i < p->nu; ++i) {
      // The patch stores u fastest, while the kit's rows are indexed by u first. With nu = 4,
      // point 6 is i = 2, j = 1 and lands in rows[2][1].
      const double* q = p->points + (static_cast<std::int64_t>(j) * p->nu + i) * size;
      // The kit takes surface points in homogeneous form, so the coordinates are multiplied by the
      // weight: x = 2 with weight 0.5 is stored as 1.
      if (p->rational) A_getcpt(q[0] * q[3], q[1] * q[3], q[2] * q[3], q[3], &rows[i][j]);
      else A_getcpt(q[0], q[1], q[2], NL_NOWEIGHT, &rows[i][j]);
    }
  std::copy(p->uknots, p->uknots + p->nu + p->uorder, uk);
  std::copy(p->vknots, p->vknots + p->nv + p->vorder, vk);
  kv.outer = nullptr;
  kv.inner = nullptr;
  kv.outer_count = 0;
  kv.untrimmed = 0;
  if (create_trim_curves(p, kv, curve_mem)) {
    // Records that the trimming was given up, for the caller to see, since the function still
    // returns 0 when the rectangle can be built.
    kv.untrimmed = 1;
    // Untrimmed: the rectangle of the drawn range alone.
    LX_NurbPatch_Struct plain = *p;
    // The changes are made to a shallow copy, which leaves the patch itself as it was. With no
    // loops and no flagged boundary, create_trim_curves takes its rectangle branch.
    plain.loop_count = 0;
    plain.loops = nullptr;
    plain.boundary_loops = 0;
    if (create_trim_curves(&plain, kv, curve_mem)) return 1;
  }
  return 0;
}

// Turns the relative deviations into distances: each is multiplied by the longest side of the
// surface's box and held at 1e-4 or more. With a longest side of 50, a deviation of 0.01 becomes
// 0.5. A non-zero own takes the patch's deviations, zero the scene's.
int LX_Nurb_Tolerances(const LX_NurbPatch_Struct* p, const NL_Surface& surface, int own, double* epc, double* eps) {
  double box[6];
  if (N_surbox(&surface, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5])) {
    NLib_Report_Error();
    return 1;
  }
  float extent = std::max({static_cast<float>(std::fabs(box[0] - box[1])), static_cast<float>(std::fabs(box[2] - box[3])),
                           static_cast<float>(std::fabs(box[4] - box[5]))});
  // Written as a negated test so that a NaN extent is replaced as well as one near zero.
  if (!(extent >= 1e-6f)) extent = 1e-4f;
  const float curve_dev = own ? p->curve_deviation : curr_scene->curve_deviation;
  const float surface_dev = own ? p->surface_deviation : curr_scene->surface_deviation;
  *epc = std::max(static_cast<double>(curve_dev * extent), 1e-4);
  *eps = std::max(static_cast<double>(surface_dev * extent), 1e-4);
  return 0;
}

namespace {

using Tessellator = int (*)(const NL_Surface*, NL_Curve***, NL_Curve****, int, const int*, const int*, int* const*,
                            double, double, double, double**, double**, int*, int**, int*, NL_Memory*);

// Ends the three kit memories on each way out of the tessellation. What has to outlive it must be
// copied out first, as is done into the cached mesh.
struct Memories {
  NL_Memory surface, curves, work;
  Memories() {
    N_inurbs(&surface);
    N_inurbs(&curves);
    N_inurbs(&work);
  }
  ~Memories() {
    N_enurbs(&surface);
    N_enurbs(&curves);
    N_enurbs(&work);
  }
};

}  // namespace

// Reports the kit's last error, with a message of its own for four known pairs of routine and code
// and a general one for the rest. The B keys are the variants that name the instance. Returns 1
// just for a memory error outside the known pairs.
int NLib_Report_Error() {
  const char* routine = nullptr;
  int code = 0;
  E_GetNLibError(&routine, &code);
  const std::string r = routine ? routine : "";
  const char* name = instance_name();
  struct Known {
    const char* routine;
    int code;
    const char* key;
  };
  static const Known known[] = {{"M_LUDCMP", 11, "ERR_NLIB_ERR3"},
                                {"B_ALLERR", 6, "ERR_NLIB_ERR4"},
                                {"N_TESDEL", 17, "ERR_NLIB_ERR5"},
                                {"N_TESSUR", 17, "ERR_NLIB_ERR6"}};
  for (const Known& k : known) {
    if (r == k.routine && code == k.code) {
      if (name) Lx_Report_Error(LX_RECOVERABLE, (std::string(k.key) + "B").c_str(), name);
      else Lx_Report_Error(LX_RECOVERABLE, k.key, "IGES_Report_NLib_Error()");
      return 0;
    }
  }
  if (name) Lx_Report_Error(LX_RECOVERABLE, "ERR_NLIB_ERR1B", "IGES_Report_NLib_Error()", r.c_str(), code, name);
  else Lx_Report_Error(LX_RECOVERABLE, "ERR_NLIB_ERR1", "IGES_Report_NLib_Error()", r.c_str(), code);
  return code == NL_ERR_MEMORY ? 1 : 0;
}

// Tessellates the patch and hangs the mesh on the primitive, returning 1 on failure. The primitive
// must hold no mesh on entry, because temp_mesh is overwritten without being freed.
int NLib_NurbPatch2Mesh(LX_Prim_Node* prim, LX_NurbPatch_Struct* p, int, int own) {
  if (!p || !p->points || !p->uknots || !p->vknots) return 1;
  // Clears the kit's error record first, so that a later report can't pick up an error from
  // earlier work.
  E_clrerr();
  Memories mem;
  Kit_View kv;
  if (LX_ConvertLumoraNURBS2NLib(p, kv, &mem.surface, &mem.curves)) return 1;
  double epc = 0, eps = 0;
  if (LX_Nurb_Tolerances(p, kv.surface, own, &epc, &eps)) return 1;
  notice("ERR_NLIB_TESSUR", "%s: Trimming NURB patch '%s'. Please wait!\n", "%s: Trimming NURB patch.\n");

  double *us = nullptr, *vs = nullptr;
  int last_vertex = -1, last_triangle = -1;
  int* triangles = nullptr;
  // Captures by reference, so a try after fresh() uses the rebuilt kv. The tolerances are not
  // worked out again, because the same patch is converted each time.
  auto attempt = [&](Tessellator t, double tol) {
    return t(&kv.surface, kv.outer, kv.inner, kv.outer_count - 1, kv.outer_curves, kv.inner_counts, kv.inner_curves,
             epc, eps, tol, &us, &vs, &last_vertex, &triangles, &last_triangle, &mem.work);
  };
  // Puts back a clean start after a failed try. Ending the memories takes away what kv points to,
  // so the patch has to be converted anew before the next try.
  auto fresh = [&] {
    N_enurbs(&mem.surface);
    N_enurbs(&mem.curves);
    N_enurbs(&mem.work);
    N_inurbs(&mem.surface);
    N_inurbs(&mem.curves);
    N_inurbs(&mem.work);
    return LX_ConvertLumoraNURBS2NLib(p, kv, &mem.surface, &mem.curves) == 0;
  };
  bool done = attempt(N_tessur, 1e-9) == 0;
  // Runs for 1e-7 and 1e-5. The factor 1.0001 keeps the second step when 1e-7 * 100 rounds to
  // slightly above 1e-5.
  for (double tol = 1e-7; !done && tol <= 1e-5 * 1.0001; tol *= 100) {
    if (!fresh()) return 1;
    done = attempt(N_tessur, tol) == 0;
  }
  if (!done) {
    if (!fresh()) return 1;
    done = attempt(N_tesesu, 1e-9) == 0;
  }
  if (!done) {
    if (!fresh()) return 1;
    // The last resort gives up the holes, so it is worth a try just when the first outer loop has
    // some. The error is reported even if this try then succeeds.
    if (kv.inner && kv.outer_count > 0 && kv.inner_counts[0] >= 0) {
      NLib_Report_Error();
      kv.inner = nullptr;
      kv.inner_counts[0] = -1;
      done = attempt(N_tessur, 1e-9) == 0;
    }
  }
  if (!done) {
    // Stops LX_Create_Nurb_Patch_Mesh from repeating the costly tries each time; the mark stays
    // until LX_NurbPatch_Modify changes the mode or a deviation.
    p->state = 1;
    NLib_Report_Error();
    return 1;
  }
  notice("ERR_NLIB_TESSUR2", "%s: Creating polygon mesh for trimmed NURB patch '%s'.\n", nullptr);
  int *first = nullptr, *second = nullptr, *third = nullptr;
  int last = -1;
  if (N_tesbat(triangles, last_triangle, last_vertex, &first, &second, &third, &last, &mem.work)) {
    NLib_Report_Error();
    return 1;
  }
  // Both results are highest indices, hence the + 1: a last triangle of 9 means T = 10 and 30
  // corner indices.
  const std::int32_t T = last + 1, V = last_vertex + 1;
  // Every attribute is per vertex: one index array serves them all, which
  // keeps a patch's cached mesh at a third of the size.
  const std::int32_t shared = LX_IP_SHARE_NORMALS | LX_IP_SHARE_TEXTURES | LX_IP_SHARE_UTANGENTS |
                              LX_IP_SHARE_VTANGENTS;
  LX_IndexedPolygons_Struct* mesh = alloc_indexedpolygons(T, 3 * T, V, V, 0, V, V, V, 0, 0, shared, 0, 0);
  if (!mesh) return 0;
  bool recompute = false;
  // Declared outside the loop so that a vertex whose normal can't be computed takes over the
  // tangents and normal of the vertex before it, or these defaults when it is the first.
  LdVector ut{1, 0, 0}, vt{0, 1, 0}, n{0, 1, 0};
  for (std::int32_t j = 0; j < V; ++j) {
    NL_Point3 point{}, su{}, sv{}, normal{};
    if (N_surnor(&kv.surface, us[j], vs[j], 1, 1, &point, &su, &sv, &normal)) {
      const char* routine = nullptr;
      int code = 0;
      E_GetNLibError(&routine, &code);
      // Just this one error is tolerated, and the normals are then recomputed from the triangles.
      // Any other error frees the unfinished mesh and marks the patch as failed.
      if (!(routine && std::string(routine) == "G_VECNIP" && code == NL_ERR_GEOMETRY)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_NLIB_ERR2", routine ? routine : "", code);
        p->state = 1;
        delete_indexedpolygons(mesh);
        std::free(mesh);
        return 1;
      }
      recompute = true;
    } else {
      ut = {static_cast<float>(su.x), static_cast<float>(su.y), static_cast<float>(su.z)};
      vt = {static_cast<float>(sv.x), static_cast<float>(sv.y), static_cast<float>(sv.z)};
      n = {static_cast<float>(normal.x), static_cast<float>(normal.y), static_cast<float>(normal.z)};
      if (p->reverse_normals) n = {-n.x, -n.y, -n.z};
    }
    mesh->vertices.values[j] = {static_cast<float>(point.x), static_cast<float>(point.y), static_cast<float>(point.z)};
    mesh->normals.values[j] = n;
    mesh->utangents.values[j] = ut;
    mesh->vtangents.values[j] = vt;
    // The surface parameters themselves serve as texture coordinates.
    mesh->textures.values[j] = {static_cast<float>(us[j]), static_cast<float>(vs[j]), 1.0f};
  }
  for (std::int32_t t = 0; t < T; ++t) {
    mesh->vertices_per_polygon[t] = 3;
    // The mesh counts vertices from 1 and the kit from 0, so kit triangle 0, 1, 2 is stored as 1,
    // 2, 3. The other attributes share these indices.
    const std::int32_t corner[3] = {first[t] + 1, second[t] + 1, third[t] + 1};
    for (int c = 0; c < 3; ++c) mesh->vertices.indices[3 * static_cast<std::int64_t>(t) + c] = corner[c];
  }
  // Normals made afresh get their own indices.
  if (recompute && LX_IP_Unshare_Arrays(mesh, 1, 0, 0, 0, 0, 0))
    LX_IndexedPolygons_Calc_Normals(Lt_ANGLE, mesh, 30.0f, nullptr);
  // From here on the primitive owns the mesh.
  prim->temp_mesh = mesh;
  notice("ERR_NLIB_TESSUR3", "%s: Trimming complete for NURB patch '%s'.\n", "%s: Trimming complete for NURB patch.\n");
  return 0;
}

// Builds the mesh when the scene asks for adaptive tessellation and the patch has neither a mesh
// nor an earlier failure on record. The scene's deviations are used unless the patch's own mode is
// adaptive. The result is not passed on; callers have to look at temp_mesh.
void LX_Create_Nurb_Patch_Mesh(LX_Prim_Node* prim) {
  auto* p = static_cast<LX_NurbPatch_Struct*>(prim->data);
  if (!p || prim->temp_mesh || p->state != 0 || curr_scene->subdiv_kind != LX_NURB_MODE_ADAPTIVE) return;
  NLib_NurbPatch2Mesh(prim, p, 0, p->mode == LX_NURB_MODE_ADAPTIVE ? 1 : 0);
}
