// The direct hand-over of a mesh primitive to an exporter (see
// direct_export.h). Convex polygons are fanned here as the collection fans
// them and an instance's texture projection is applied to the copy; meshes
// that would need a concave or holed polygon cut or repeated corners
// dropped are left to the collection.
#include "toolkit/geometry/direct_export.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/geometry/primitive_kinds.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/txtr_param_record.h"

namespace {

constexpr char kCaller[] = "CheckIPforPossibleDirectExport()";

bool interrupted(std::int64_t i, std::int64_t total) {
  return LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(i), static_cast<int>(total)) != 0;
}

void release(LX_IP_Attribute& a) {
  Lx_Free_Memory(a.values);
  if (!a.shared) Lx_Free_Memory(a.indices);
  a = {};
}

// One facet normal per polygon, every corner pointing at its polygon's.
bool add_facet_normals(LX_IndexedPolygons_Struct* mesh) {
  LX_IP_Attribute& n = mesh->normals;
  n.values = static_cast<LdVector*>(
      LX_Alloc_Mem(kCaller, 1, 1, static_cast<std::int64_t>(mesh->polygons) * sizeof(LdVector)));
  n.indices = static_cast<std::int32_t*>(LX_Alloc_Mem(kCaller, 1, 1, mesh->indices * sizeof(std::int32_t)));
  if (!n.values || !n.indices) {
    release(n);
    return false;
  }
  n.count = mesh->polygons;
  n.shared = 0;
  LX_Calc_IP_VertexNormals_From_GeoNormals(mesh);
  return true;
}

// Every polygon gets a surface: empty entries and the inherited-surface
// marker become the surface in force, as the collection would record.
bool settle_surfaces(LX_IndexedPolygons_Struct* mesh) {
  Surface_Type* current = curr_scene->curr_surface;
  if (!mesh->surfaces) {
    mesh->surfaces = static_cast<Surface_Type**>(
        LX_Alloc_Mem(kCaller, 1, 1, static_cast<std::int64_t>(mesh->polygons) * sizeof(Surface_Type*)));
    if (!mesh->surfaces) return false;
    for (std::int32_t p = 0; p < mesh->polygons; ++p) {
      mesh->surfaces[p] = current;
      if (current) LX_Surface_Ref(current);
    }
    return true;
  }
  // Each entry is read before it is replaced.
  LX_IP_Settled_Surfaces settled(mesh);
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    Surface_Type* s = settled.At(p);
    if (s == mesh->surfaces[p]) continue;
    LX_Surface_Unref(mesh->surfaces[p]);
    LX_Surface_Ref(s);
    mesh->surfaces[p] = s;
  }
  return true;
}

// A copy of every polygon of the mesh with only the wanted attributes
// (opacities never); null after a report when memory is short.
LX_IndexedPolygons_Struct* copy_whole_mesh(const LX_IndexedPolygons_Struct* m, std::uint16_t wanted) {
  const auto count = [&](const LX_IP_Attribute& a, bool keep) { return keep ? a.count : 0; };
  const std::int32_t counts[LX_IP_SLOTS] = {m->vertices.count,
                                            count(m->normals, wanted & LX_COLLECT_NORMALS),
                                            count(m->colors, wanted & LX_COLLECT_COLOURS),
                                            count(m->textures, wanted & LX_COLLECT_TEXTURES),
                                            count(m->utangents, wanted & LX_COLLECT_TANGENTS),
                                            count(m->vtangents, wanted & LX_COLLECT_TANGENTS),
                                            0};
  std::int32_t shared = 0;
  for (int s = 1; s < LX_IP_SLOTS; ++s)
    if (counts[s] > 0 && LX_IP_Slot_Of(m, s)->shared) shared |= LX_IP_Share_Bit(s);
  LX_IndexedPolygons_Struct* copy =
      alloc_indexedpolygons(m->polygons, m->indices, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5],
                            0, 0, shared, m->surfaces ? 1 : 0, 0);
  if (!copy) return nullptr;
  for (int s = 0; s < LX_IP_SLOTS; ++s) {
    if (counts[s] == 0) continue;
    const LX_IP_Attribute* from = LX_IP_Slot_Of(m, s);
    LX_IP_Attribute* to = LX_IP_Slot_Of(copy, s);
    std::memcpy(to->values, from->values, static_cast<std::size_t>(counts[s]) * sizeof(LdVector));
    if (to->indices && from->indices)
      std::memcpy(to->indices, from->indices, static_cast<std::size_t>(m->indices) * sizeof(std::int32_t));
  }
  std::memcpy(copy->vertices_per_polygon, m->vertices_per_polygon,
              static_cast<std::size_t>(m->polygons) * sizeof(std::int16_t));
  if (m->surfaces) {
    for (std::int32_t p = 0; p < m->polygons; ++p) {
      copy->surfaces[p] = m->surfaces[p];
      if (copy->surfaces[p]) LX_Surface_Ref(copy->surfaces[p]);
    }
  }
  if (m->flags) {
    copy->flags = static_cast<unsigned char*>(LX_Alloc_Mem(kCaller, 0, 1, m->polygons));
    // Without its flags the copy would lose which polygons are concave or
    // have holes: the collection does the work instead.
    if (!copy->flags) {
      LX_Free_IndexedPolygons_Record(copy);
      return nullptr;
    }
    std::memcpy(copy->flags, m->flags, static_cast<std::size_t>(m->polygons));
  }
  return copy;
}

// Whether two neighbouring corners of the polygon at `first` sit at the
// same place: the collection drops such repeats before it fans.
bool repeats_a_corner(const LX_IndexedPolygons_Struct* mesh, std::int64_t first, std::int16_t n) {
  const LdVector* v = mesh->vertices.values;
  const std::int32_t* e = mesh->vertices.indices + first;
  for (std::int16_t k = 0; k < n; ++k) {
    const LdVector& a = v[e[k] - 1];
    const LdVector& b = v[e[k + 1 < n ? k + 1 : 0] - 1];
    if (std::memcmp(&a, &b, sizeof a) == 0) return true;
  }
  return false;
}

// Every polygon of four corners or more becomes the fan of triangles of its
// corner 0 with each following pair, in order, as the collection fans a
// convex polygon, in every index array of its own; smaller polygons stay.
// Each triangle keeps its polygon's surface and flag byte (without the
// hole and concave bits). False when memory is short (the mesh is then
// half rewritten and must be dropped).
bool fan_into_triangles(LX_IndexedPolygons_Struct* mesh) {
  std::int64_t polygons = 0, corners = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int32_t n = mesh->vertices_per_polygon[p];
    polygons += n >= 4 ? n - 2 : 1;
    corners += n >= 4 ? 3 * (n - 2) : n;
  }
  if (polygons > INT32_MAX || corners > INT32_MAX) return false;
  const auto new_corners = static_cast<std::int32_t>(corners);
  for (int s = 0; s < LX_IP_SLOTS; ++s) {
    LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, s);
    if (a->count == 0 || !a->indices || (s != LX_IP_VERTICES && a->shared)) continue;
    if (LX_ConvertQuad2TriIndices(mesh->polygons, new_corners, mesh->vertices_per_polygon, &a->indices)) return false;
  }
  mesh->indices = new_corners;

  auto* per_polygon = static_cast<std::int16_t*>(LX_Alloc_Mem(kCaller, 0, 1, polygons * sizeof(std::int16_t)));
  auto* flags = mesh->flags ? static_cast<unsigned char*>(LX_Alloc_Mem(kCaller, 0, 1, polygons)) : nullptr;
  Surface_Type** surfaces =
      mesh->surfaces ? static_cast<Surface_Type**>(LX_Alloc_Mem(kCaller, 1, 1, polygons * sizeof(Surface_Type*)))
                     : nullptr;
  if (!per_polygon || (mesh->flags && !flags) || (mesh->surfaces && !surfaces)) {
    Lx_Free_Memory(per_polygon);
    Lx_Free_Memory(flags);
    Lx_Free_Memory(surfaces);
    return false;
  }
  std::int64_t t = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int16_t n = mesh->vertices_per_polygon[p];
    const std::int32_t pieces = n >= 4 ? n - 2 : 1;
    unsigned char flag = flags ? mesh->flags[p] : 0;
    if (n >= 4) flag = static_cast<unsigned char>(flag & ~(LX_IP_FLAG_HOLES | LX_IP_FLAG_CONCAVE));
    for (std::int32_t k = 0; k < pieces; ++k, ++t) {
      per_polygon[t] = n >= 4 ? 3 : n;
      if (flags) flags[t] = flag;
      if (surfaces && (surfaces[t] = mesh->surfaces[p])) LX_Surface_Ref(surfaces[t]);
    }
  }
  LX_Free_IP_Surface_List(mesh);
  mesh->surfaces = surfaces;
  Lx_Free_Memory(mesh->vertices_per_polygon);
  mesh->vertices_per_polygon = per_polygon;
  Lx_Free_Memory(mesh->flags);
  mesh->flags = flags;
  Lx_Free_Memory(mesh->selection);
  mesh->selection = nullptr;
  mesh->polygons = static_cast<std::int32_t>(polygons);
  return true;
}

void transform(LX_IndexedPolygons_Struct* mesh, const LdMatrix& m) {
  for (std::int32_t i = 0; i < mesh->vertices.count; ++i)
    mesh->vertices.values[i] = LX_IP_Transform_Point(m, mesh->vertices.values[i]);
  for (LX_IP_Attribute* d : {&mesh->normals, &mesh->utangents, &mesh->vtangents})
    if (d->count > 0) LX_IP_Transform_Directions(d->values, d->count, m);
}

bool is_direction(int slot) {
  return slot == LX_IP_NORMALS || slot == LX_IP_UTANGENTS || slot == LX_IP_VTANGENTS;
}

}  // namespace

void LX_IP_Transform_Directions(LdVector* values, std::int32_t count, const LdMatrix& matrix) {
  LdMatrix inverse;
  InvertMatrix(&matrix, &inverse);
  for (std::int32_t i = 0; i < count; ++i) {
    float* v = &values[i].x;
    norm_xform_tuple(v, v, &inverse);
    LX_Normalize(v);
  }
}

int LX_IP_Lent_Attribute(const LX_IndexedPolygons_Struct* mesh, int slot, const LdMatrix* matrix, bool weld,
                         float tolerance, LX_IP_Attribute* out) {
  *out = {};
  const LX_IP_Attribute* a = LX_IP_Slot_Of(mesh, slot);
  const std::int32_t n = a->count;
  if (n <= 0 || !a->values) return 0;
  // The copy is freed however the weld returns, a shortage that unwinds
  // through it too.
  const auto free_values = [](LdVector* v) { Lx_Free_Memory(v); };
  std::unique_ptr<LdVector, decltype(free_values)> copy(LX_IP_Alloc_Values(kCaller, n), free_values);
  LdVector* values = copy.get();
  if (!values) return 1;
  std::memcpy(values, a->values, static_cast<std::size_t>(n) * sizeof(LdVector));
  if (matrix && is_direction(slot)) LX_IP_Transform_Directions(values, n, *matrix);
  if (!weld || n < 2) {
    out->values = copy.release();
    out->count = n;
    return 0;
  }
  // The copy's own index array, or the vertex indices it shares.
  const bool own = !a->shared && a->indices;
  LdVector* welded = nullptr;
  std::int32_t groups = 0;
  std::int32_t* indices = nullptr;
  const int result = LX_IP_Weld_Attribute(values, n, LX_IP_Effective_Indices(mesh, slot), own, mesh->polygons,
                                          mesh->vertices_per_polygon, mesh->indices, tolerance,
                                          LX_IP_Slot_Name(slot), &welded, &groups, &indices);
  copy.reset();
  if (result != 0) return 1;
  out->values = welded;
  out->count = groups;
  out->indices = indices;
  return 0;
}

int LX_IP_Lend_Check(LX_IndexedPolygons_Struct* mesh, const LX_CollectPolygonData_VertexOptions* options,
                     std::int16_t holes_allowed, bool* fans) {
  const int check = LX_IP_Direct_Export_Check(mesh, options, holes_allowed, fans);
  if (check != 2) return check;
  std::int64_t corners = 0;
  for (std::int32_t i = 0; i < mesh->polygons; ++i) corners += mesh->vertices_per_polygon[i];
  if (corners != mesh->indices || !mesh->vertices.indices || !mesh->vertices.values) return 0;
  const std::int32_t vertices = mesh->vertices.count;
  for (std::int64_t e = 0; e < corners; ++e)
    if (mesh->vertices.indices[e] < 1 || mesh->vertices.indices[e] > vertices) return 0;
  return 2;
}

int LX_ConvertQuad2TriIndices(std::int32_t polygons, std::int32_t new_corners, const std::int16_t* per_polygon,
                              std::int32_t** indices) {
  std::int32_t* fanned = LX_IP_Alloc_Ints(kCaller, new_corners);
  if (!fanned && new_corners > 0) return 1;
  const std::int32_t* e = *indices;
  std::int64_t out = 0;
  for (std::int32_t p = 0; p < polygons; ++p) {
    const std::int16_t n = per_polygon[p];
    if (n < 4) {
      for (std::int16_t k = 0; k < n; ++k) fanned[out++] = e[k];
    } else {
      for (std::int16_t k = 1; k + 1 < n; ++k) {
        fanned[out++] = e[0];
        fanned[out++] = e[k];
        fanned[out++] = e[k + 1];
      }
    }
    e += n;
  }
  Lx_Free_Memory(*indices);
  *indices = fanned;
  return 0;
}

int LX_IP_Direct_Export_Check(LX_IndexedPolygons_Struct* mesh, const LX_CollectPolygonData_VertexOptions* options,
                              std::int16_t holes_allowed, bool* fans) {
  *fans = false;
  if (!mesh || !options || mesh->polygons <= 0) return 0;
  if (!mesh->flags) update_indexedpolygon_poly_flags(mesh);
  const bool concave_work = options->triangulate_concave || options->triangulate_all;
  std::int64_t first = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (p > 0 && p % 2000 == 0 && interrupted(p, mesh->polygons)) return 1;
    const std::int16_t n = mesh->vertices_per_polygon[p];
    const unsigned char flags = mesh->flags ? mesh->flags[p] : 0;
    if (options->split_above_four && n > 4) return 0;
    if ((flags & LX_IP_FLAG_CONCAVE) && concave_work) return 0;
    if ((flags & LX_IP_FLAG_HOLES) && (concave_work || !holes_allowed)) return 0;
    if (options->triangulate_all && n != 3) {
      // Convex polygons are fanned; short ones and repeated corners are the
      // collection's work.
      if (n < 3 || (flags & LX_IP_FLAG_HOLES) || repeats_a_corner(mesh, first, n)) return 0;
      *fans = true;
    }
    first += n;
  }
  return 2;
}

int CheckIPforPossibleDirectExport(LX_Prim_Node* primitive, LX_IndexedPolygons_Struct** out,
                                   LX_CollectPolygonData_Struct* record,
                                   const LX_CollectPolygonData_VertexOptions* options, Comm_Type* instance,
                                   std::int16_t single_index, std::int16_t keep_missing,
                                   std::int16_t facet_normals, std::int16_t holes_allowed,
                                   std::int16_t weld_textures, std::int16_t* handed_over) {
  *handed_over = 0;
  *out = nullptr;
  if (!primitive || primitive->kind != LX_PRIM_INDEXEDPOLYGONS || !primitive->data || !record || !options) return 0;
  auto* mesh = static_cast<LX_IndexedPolygons_Struct*>(primitive->data);
  const std::uint16_t wanted = record->wanted;
  bool fans = false;
  const int check = LX_IP_Direct_Export_Check(mesh, options, holes_allowed, &fans);
  if (check != 2) return check;

  const LX_Shortage_Watch watch;
  LX_IndexedPolygons_Struct* copy = copy_whole_mesh(mesh, wanted);
  if (!copy) return 0;
  // The copy goes on every way out but the one that hands it over, a
  // shortage that unwinds from the pieces below too.
  LX_Owned_Mesh held(copy);
  // The pieces below ask for their memory quietly: a failure for want of
  // it is said here, once, as every other shortage of an export is.
  auto fail = [&]() {
    if (watch.Ran_Short()) watch.Say(LX_FATAL, kCaller);
    return 1;
  };
  if ((wanted & LX_COLLECT_NORMALS) && facet_normals && copy->normals.count == 0 && !add_facet_normals(copy))
    return fail();
  // Unwanted attributes were not copied; corners missing a wanted one get
  // its default unless missing ones are kept.
  const float white[3] = {1, 1, 1}, texture_default[3] = {0, 0, 1}, u_axis[3] = {1, 0, 0}, v_axis[3] = {0, 1, 0};
  if (!keep_missing) {
    LX_RemoveNegativeIndicesFromArray(&copy->colors, copy->indices, white);
    LX_RemoveNegativeIndicesFromArray(&copy->textures, copy->indices, texture_default);
    LX_RemoveNegativeIndicesFromNormalArray(copy);
    LX_RemoveNegativeIndicesFromArray(&copy->utangents, copy->indices, u_axis);
    LX_RemoveNegativeIndicesFromArray(&copy->vtangents, copy->indices, v_axis);
  }
  if (interrupted(0, 100)) return fail();

  if (!settle_surfaces(copy)) return 0;
  if ((wanted & LX_COLLECT_TEXTURES) && instance && LX_DetermineIfTxtrProjEnabled(instance) &&
      LX_ProjectTxtrCoordsToIndexedPolygonMesh(copy, instance, record->matrix, mesh->indices, weld_textures))
    return fail();
  if (options->coordinate_space && record->matrix) transform(copy, *record->matrix);
  if (fans && !fan_into_triangles(copy)) return fail();
  if (single_index && LX_IndexedPolygons_CombineToSingleIndiceArray(&held.mesh) < 0) return fail();
  *out = held.Release();
  *handed_over = 1;
  return 0;
}
