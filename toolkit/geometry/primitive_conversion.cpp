// Replacing primitives of an object by indexed-polygon meshes: converting
// or triangulating them one by one, merging an object's polygon primitives
// into one mesh at the end of its definition, and projecting an instance's
// texture coordinates onto a mesh. Every primitive is collected as an
// exporter collects it (its polygons delivered by the renderer through the
// scene's render seam), so a mesh made here is what an export would see.
#include <cstdlib>
#include <vector>

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/geometry/mesh_util.h"
#include "toolkit/geometry/primitive_kinds.h"
#include "toolkit/geometry/userdefined_prim.h"
#include "toolkit/runtime/api/lx_memory.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/bbox.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/pipeline_polygon.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/txtr_param_record.h"
#include "toolkit/surfaces/texture_projection.h"

namespace {

constexpr std::uint16_t kEveryAttribute =
    LX_COLLECT_COLOURS | LX_COLLECT_TEXTURES | LX_COLLECT_NORMALS | LX_COLLECT_TANGENTS;

void set_marker_surface() { curr_scene->curr_surface = lookup_surface(LX_INHERITED_SURFACE_MARKER); }

// Delivers the primitive's polygons into the collection.
void deliver(LX_Prim_Node* prim, LX_CollectPolygonData_Struct* record, LX_CollectPolygonData_VertexOptions* options) {
  Lv_Scene_Render_Seam.send_polygon_data(prim, LX_CollectPolygonData_Callback, record, options, nullptr, 0, 1, 1);
}

// One primitive's polygons as a mesh (null when it has none); 0, or 1 when
// the mesh could not be made. The collection is cleaned up either way.
int collect_primitive(LX_Prim_Node* prim, const LX_CollectPolygonData_VertexOptions& given, std::int16_t facet_normals,
                      std::int16_t weld, LX_IndexedPolygons_Struct** mesh) {
  LX_CollectPolygonData_Struct record;
  LX_CollectPolygonData_Init(&record);
  record.wanted = kEveryAttribute;
  LX_CollectPolygonData_VertexOptions options = given;
  deliver(prim, &record, &options);
  const int failed = LX_CollectPolygonData_Convert(&record, mesh, 0, 1, facet_normals, weld);
  LX_CollectPolygonData_Cleanup();
  return failed ? 1 : 0;
}

void box_from_vertices(float** box, const LX_IndexedPolygons_Struct* mesh) {
  for (std::int32_t v = 0; v < mesh->vertices.count; ++v) update_bb(box, &mesh->vertices.values[v].x, v == 0);
}

// A per-polygon surface list that only repeats the inherited surface goes.
void drop_redundant_surfaces(LX_IndexedPolygons_Struct* mesh) {
  if (mesh->surfaces && optimize_ip_surface_list(mesh->surfaces, mesh->polygons)) LX_Free_IP_Surface_List(mesh);
}

// The primitive becomes a mesh primitive holding mesh, keeping its place,
// box and matrix.
void become_mesh(LX_Prim_Node* prim, LX_IndexedPolygons_Struct* mesh) {
  drop_redundant_surfaces(mesh);
  delete_primitive_subdata(prim, 0, 0);
  prim->kind = LX_PRIM_INDEXEDPOLYGONS;
  prim->data = mesh;
}

// A user-defined primitive reports its own box when it can.
bool userdefined_box(LX_Prim_Node* prim) {
  if (prim->kind != LX_PRIM_USERDEFINED) return false;
  float box[8];
  if (!Get_UserDefinedPrim_BBox(prim, box, 1)) return false;
  set_prim_bb(prim, box[0], box[1], box[2], box[3], box[4], box[5], box[6], box[7]);
  return true;
}

// The primitives an operation works on: all (position -1), or the first it
// handles at or after the position, counting every primitive of the object.
std::vector<LX_Prim_Node*> chosen(Comm_Type* object, int position, bool (*handles)(const LX_Prim_Node*)) {
  std::vector<LX_Prim_Node*> out;
  int index = 0;
  for (LX_Prim_Node* p = LX_Object_Of(object)->primitives; p; p = p->next, ++index) {
    if (!handles(p) || (position >= 0 && index < position)) continue;
    out.push_back(p);
    if (position >= 0) break;
  }
  return out;
}

// Holds the scene quiet while it lives (a fatal report leaving by exception
// included).
struct Quiet_Scope {
  std::int16_t saved = curr_scene->quiet;
  Quiet_Scope() { curr_scene->quiet = 1; }
  ~Quiet_Scope() { curr_scene->quiet = saved; }
  Quiet_Scope(const Quiet_Scope&) = delete;
  Quiet_Scope& operator=(const Quiet_Scope&) = delete;
};

bool convertible(const LX_Prim_Node* p) { return p->kind != LX_PRIM_SURFACE && p->kind != LX_PRIM_INDEXEDPOLYGONS; }
bool triangulable(const LX_Prim_Node* p) { return p->kind != LX_PRIM_SURFACE; }

}  // namespace

int Convert_Primitives_To_IndexedPolygon(Comm_Type* object, int position) {
  if (!LX_Object_Of(object)->primitives) return 0;
  set_marker_surface();
  LX_CollectPolygonData_VertexOptions options;
  LX_CollectPolygonData_VertexOptionsInit(&options);
  for (LX_Prim_Node* prim : chosen(object, position, convertible)) {
    LX_IndexedPolygons_Struct* mesh = nullptr;
    if (collect_primitive(prim, options, 1, 1, &mesh)) return 1;
    if (!mesh) continue;  // no polygons (a line): the primitive stays
    if (!userdefined_box(prim)) {
      std::free(prim->bbox);
      prim->bbox = nullptr;
      box_from_vertices(&prim->bbox, mesh);
    }
    become_mesh(prim, mesh);
  }
  return 0;
}

int LX_TriangulatePrimitive(Comm_Type* object, int position) {
  if (!LX_Object_Of(object)->primitives) return 0;
  set_marker_surface();
  LX_CollectPolygonData_VertexOptions options;
  LX_CollectPolygonData_VertexOptionsInit(&options);
  options.triangulate_all = 1;
  options.triangulate_concave = 1;
  for (LX_Prim_Node* prim : chosen(object, position, triangulable)) {
    LX_IndexedPolygons_Struct* mesh = nullptr;
    if (prim->kind == LX_PRIM_INDEXEDPOLYGONS) {
      LX_CollectPolygonData_Struct record;
      LX_CollectPolygonData_Init(&record);
      record.wanted = kEveryAttribute;
      std::int16_t handed = 0;
      const int stop = CheckIPforPossibleDirectExport(prim, &mesh, &record, &options, nullptr, 0, 1, 0, 0, 1, &handed);
      if (stop) {
        LX_CollectPolygonData_Cleanup();
        return 1;
      }
      if (!handed) mesh = nullptr;
    }
    if (!mesh && collect_primitive(prim, options, 0, 0, &mesh)) return 1;
    if (!mesh) continue;
    userdefined_box(prim);
    become_mesh(prim, mesh);
  }
  return 0;
}

int LX_Convert_AllPolygonPrimitives_To_One_IndexedPolygon(Comm_Type* object) {
  LX_Object_Struct* rec = LX_Object_Of(object);
  if (!rec->primitives) return 0;
  LX_CollectPolygonData_Struct record;
  LX_CollectPolygonData_Init(&record);
  record.wanted = kEveryAttribute;
  LdMatrix identity;
  make_identity(&identity);
  record.matrix = &identity;
  LX_CollectPolygonData_VertexOptions options;
  LX_CollectPolygonData_VertexOptionsInit(&options);
  options.coordinate_space = 1;
  set_marker_surface();

  // Polygons after a surface change keep that surface in the mesh; those
  // before the first change inherit, so the mesh takes the place of the
  // first merged primitive, before the changes that follow it.
  std::vector<LX_Prim_Node*> merged;
  LX_Prim_Node* place = nullptr;
  for (LX_Prim_Node* prim = rec->primitives; prim; prim = prim->next) {
    const bool stays = prim->kind == LX_PRIM_SURFACE || prim->kind == LX_PRIM_INDEXEDPOLYGONS;
    if (stays && !merged.empty() && !place) place = prim;
    if (prim->kind == LX_PRIM_SURFACE) {
      if (prim->data) curr_scene->curr_surface = static_cast<Surface_Type*>(prim->data);
      continue;
    }
    if (stays) continue;
    record.matrix = prim->matrix ? prim->matrix : &identity;
    deliver(prim, &record, &options);
    merged.push_back(prim);
  }
  record.matrix = &identity;
  LX_IndexedPolygons_Struct* mesh = nullptr;
  // Every object definition with several polygons ends here: the weld's
  // progress reports would be one pair per object, so they are held back.
  int failed = 0;
  {
    const Quiet_Scope quiet;
    failed = LX_CollectPolygonData_Convert(&record, &mesh, 0, 1, 1, 1);
  }
  LX_CollectPolygonData_Cleanup();
  set_marker_surface();
  // The primitives go only once their mesh exists: a failure loses nothing.
  if (failed) return 1;
  if (!mesh) return 0;
  drop_redundant_surfaces(mesh);
  for (LX_Prim_Node* prim : merged) {
    delete_primitive_subdata(prim, 1, 1);
    LX_Unlink_Prim(object, prim);
    std::free(prim);
  }
  curr_scene->curr_object = object;
  LX_Prim_Node* prim = alloc_prim_node(LX_PRIM_INDEXEDPOLYGONS);
  if (!prim) {
    LX_Free_IndexedPolygons_Record(mesh);
    return 1;
  }
  prim->data = mesh;
  box_from_vertices(&prim->bbox, mesh);
  if (place) {
    LX_Unlink_Prim(object, prim);
    LX_Link_Prim_Before(object, prim, place);
    curr_scene->curr_prim = prim;
  }
  return 0;
}

int LX_ProjectTxtrCoordsToIndexedPolygonMesh(LX_IndexedPolygons_Struct* mesh, Comm_Type* instance,
                                             const LdMatrix* matrix, std::int32_t /*corners*/, std::int16_t weld) {
  static const char* const caller = "LX_ProjectTxtrCoordsToIndexedPolygonMesh()";
  const LdTxtrParam* projection = instance ? LX_DetermineIfTxtrProjEnabled(instance) : nullptr;
  if (!mesh || !projection) return 0;
  // One texture coordinate per corner: the mesh's own count of corners,
  // whatever the caller summed.
  const std::int32_t corners = mesh->indices;
  LdVector* values = LX_IP_Alloc_Values(caller, corners);
  std::int32_t* indices = LX_IP_Alloc_Ints(caller, corners);
  if (!values || !indices) {
    Lx_Free_Memory(values);
    Lx_Free_Memory(indices);
    return 1;
  }
  LdMatrix inverse;
  if (matrix) InvertMatrix(matrix, &inverse);
  else make_identity(&inverse);

  // Scratch for the largest polygon so far; the pipeline's tangent arrays
  // point at it while the projection runs and are put back after.
  std::vector<LdHVector> points, utangents, vtangents;
  std::vector<LdVector> uv;
  LdHVector* const saved_u = temp_tangentu_array;
  LdHVector* const saved_v = temp_tangentv_array;
  std::int64_t entry = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    const std::int32_t n = mesh->vertices_per_polygon[p];
    if (points.size() < static_cast<std::size_t>(2 * n)) {
      points.resize(static_cast<std::size_t>(2 * n));
      utangents.resize(points.size());
      vtangents.resize(points.size());
      uv.resize(points.size());
    }
    for (std::int32_t k = 0; k < n; ++k) {
      const std::int32_t v = mesh->vertices.indices[entry + k];
      const LdVector x = v >= 1 && v <= mesh->vertices.count ? mesh->vertices.values[v - 1] : LdVector{0, 0, 0};
      points[static_cast<std::size_t>(k)] = {x.x, x.y, x.z, 1.0f};
    }
    temp_tangentu_array = utangents.data();
    temp_tangentv_array = vtangents.data();
    LX_Poly_Pipeline_Info polygon{};
    polygon.num_vertices = static_cast<std::int16_t>(n);
    polygon.closed = 1;
    polygon.vertices = points.data();
    polygon.textures = uv.data();
    polygon.utangents = utangents.data();
    polygon.vtangents = vtangents.data();
    project_texture_coords(&polygon, n, projection, instance, matrix, &inverse, Lv_Render.tangents_needed != 0);
    for (std::int32_t k = 0; k < n; ++k, ++entry) {
      const LdVector& t = uv[static_cast<std::size_t>(k)];
      values[entry] = {t.x, t.y, 1.0f};
      indices[entry] = static_cast<std::int32_t>(entry + 1);
    }
  }
  temp_tangentu_array = saved_u;
  temp_tangentv_array = saved_v;

  LX_IP_Attribute& textures = mesh->textures;
  Lx_Free_Memory(textures.values);
  if (!textures.shared) Lx_Free_Memory(textures.indices);
  textures.values = values;
  textures.indices = indices;
  textures.count = corners;
  textures.shared = 0;
  if (weld && LX_Combine_Coordinates_FrontEnd(&mesh, Lt_TEXTURE, 0.0f) < 0) return 1;
  return 0;
}
