// Polygon collection for the DirectX exporter. Meshes written with frames
// stay in their object's space (a primitive's own matrix still applies);
// otherwise the collector puts them in world space.
#include "translator/exporters/directx/xof_collect.h"

#include "toolkit/geometry/collect_polygons.h"
#include "toolkit/geometry/direct_export.h"
#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/directx/xof_export.h"

namespace {


// Gathers polygons in one collection that is shared by all calls here, so only one export can use
// it at a time. With separate meshes, LX_XOF_Collect_Instance sets it up, converts it and cleans
// it up for each instance. For a single mesh the order is LX_XOF_Collect_Begin_Single, one call
// for each instance, LX_XOF_Write_Single_Mesh and LX_XOF_Collect_End_Single, and the conversion
// happens once.
LX_CollectPolygonData_Struct collection;
LX_CollectPolygonData_VertexOptions vertex_options;
LdMatrix primitive_matrix;
LdMatrix identity;

void init_collection() {
  LX_CollectPolygonData_Init(&collection);
  collection.wanted = LX_COLLECT_COLOURS | LX_COLLECT_TEXTURES | LX_COLLECT_NORMALS;
  LX_CollectPolygonData_VertexOptionsInit(&vertex_options);
  vertex_options.triangulate_all = xof.options.triangulate_polygons;
  vertex_options.triangulate_concave = 1;
  vertex_options.split_above_four = 1;
}

}  // namespace

int LX_XOF_Collect_Instance(Comm_Type* instance, const LdMatrix& world, LX_IndexedPolygons_Struct** mesh) {
  const bool single = xof.options.output_single_mesh != 0;
  // In single-mesh mode a new start would lose the polygons of the instances collected before.
  if (!single) init_collection();
  make_identity(&identity);
  Comm_Type* master = LX_Instance_Of(instance)->master;
  bool sent = false;
  for (LX_Prim_Node* p = LX_Object_Of(master)->primitives; p; p = p->next) {
    if (p->kind == LX_PRIM_SURFACE) {
      // A surface entry applies to the primitives after it, so the list must be walked in order.
      curr_scene->curr_surface = static_cast<Surface_Type*>(p->data);
      continue;
    }
    // In object space only the primitive's own matrix applies.
    const LdMatrix& base = xof.object_space ? identity : world;
    if (p->matrix) {
      matrix_mult_2(p->matrix, &base, &primitive_matrix);
      collection.matrix = &primitive_matrix;
      vertex_options.coordinate_space = 1;
    } else {
      collection.matrix = const_cast<LdMatrix*>(&base);
      // 0 is used only when neither a world matrix nor one of the primitive's own applies.
      vertex_options.coordinate_space = xof.object_space ? 0 : 1;
    }
    // The direct route replaces the whole collection, so it is open only to a primitive that ends
    // the list with nothing sent before it. Even a surface entry after it rules it out.
    if (!single && !sent && !p->next && p->kind == LX_PRIM_INDEXEDPOLYGONS) {
      std::int16_t handed_over = 0;
      if (CheckIPforPossibleDirectExport(p, mesh, &collection, &vertex_options, instance, 0, 0, 0, 0, 1,
                                         &handed_over) != 0) {
        collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        return 1;
      }
      // The mesh is already in *mesh, so there is nothing to collect or convert.
      if (handed_over) {
        collection.matrix = nullptr;
        LX_CollectPolygonData_Cleanup();
        return 0;
      }
    }
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_ACCUM", kXofCallback, instance->name ? instance->name : "");
    LX_Export_SendPolygonData(p, LX_CollectPolygonData_Callback, &collection, &vertex_options, instance, 0, 1, 0);
    sent = true;
  }
  // The pointer may lead to the caller's `world`, and in single-mesh mode the collection outlives
  // this call.
  collection.matrix = nullptr;
  if (single) return 0;
  const int converted = LX_CollectPolygonData_Convert(&collection, mesh, 0, 1, 0, 1);
  LX_CollectPolygonData_Cleanup();
  return converted != 0 ? 1 : 0;
}

void LX_XOF_Collect_Begin_Single() { init_collection(); }

int LX_XOF_Write_Single_Mesh(Export_Stats* stats) {
  LX_Owned_Mesh owned;  // freed however this ends, a shortage that unwinds included
  // A reference to the owner's pointer, so that a mesh replaced while it is written is still the
  // one that gets freed.
  LX_IndexedPolygons_Struct*& mesh = owned.mesh;
  if (LX_CollectPolygonData_Convert(&collection, &mesh, 0, 1, 0, 1) != 0) return 1;
  // A scene without polygons is a success with nothing written.
  if (!mesh) return 0;
  if (mesh->polygons > kXofAnnounceAbove) Lx_Report_Error(LX_INFO, "INFO_IP_EXPORT_FILE_NAME", kXofEntry, "DirectX");
  // The merged mesh belongs to no one instance, so the last one visited must not be taken for its
  // source.
  xof.current_instance = nullptr;
  const int result = LX_XOF_Write_Mesh_Data(&mesh, stats);
  return result;
}

void LX_XOF_Collect_End_Single() { LX_CollectPolygonData_Cleanup(); }
