// The geometry library's start-up registration: the meshes, conversions and
// primitive kinds the scene database reaches through its geometry seam.
#include "toolkit/geometry/register_seams.h"

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/nurb_patch.h"
#include "toolkit/geometry/patch_evaluator.h"
#include "toolkit/geometry/primitive_kinds.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/geometry/sphere_tables.h"
#include "toolkit/geometry/superquadric_rows.h"
#include "toolkit/geometry/userdefined_prim.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/surfaces/register_seams.h"

// Fills the scene database's table of function pointers with the geometry library's entry points,
// so that the database can create, convert, list and free primitives through the table. It must
// run before any of these entries is called. The surfaces library is registered first, then each
// entry is a plain assignment that takes no memory.
void LX_Register_Geometry_Seams() {
  LX_Register_Surfaces_Seams();
  // A reference to the global table: each assignment takes effect at once.
  LX_Scene_Geometry_Seam& seam = Lv_Scene_Geometry_Seam;
  seam.alloc_indexed_polygons = LX_Internal_Alloc_IndexedPolygons;
  seam.delete_indexedpolygons = delete_indexedpolygons;
  seam.convert_all_polygons_to_one_mesh = LX_Convert_AllPolygonPrimitives_To_One_IndexedPolygon;
  seam.convert_primitives_to_mesh = Convert_Primitives_To_IndexedPolygon;
  seam.triangulate_primitive = LX_TriangulatePrimitive;
  seam.project_txtr_coords_to_mesh = LX_ProjectTxtrCoordsToIndexedPolygonMesh;
  seam.procedural_primitive = LX_Procedural_Primitive;
  seam.nurb_patch_primitive = LX_NurbPatch_Primitive;
  seam.nurb_patch_inquiry = LX_NurbPatch_Inquiry;
  seam.nurb_patch_modify = LX_NurbPatch_Modify;
  seam.create_nurb_patch_mesh = LX_Create_Nurb_Patch_Mesh;
  seam.delete_nurb_patch = delete_nurb_patch;
  seam.forget_nurb_patch_tessellation = LX_Forget_Nurb_Tessellation;
  seam.delete_patch = delete_patch;
  seam.free_patch_subdivisions = Free_Patch_Subdivisions;
  // Clears the superquadric row pointers without freeing the rows behind them.
  seam.init_superq_pointers = init_superq_pointers;
  seam.reset_patch_subdivisions = Reset_Patch_Subdivisions;
  // Called directly, this rebuilds the sphere tables even when the counts are unchanged.
  seam.reset_sphere_subdivisions = ResetSphereSubdiv;
  seam.list_primitive = LX_List_Primitive;
  seam.release_userdefined_prim = LX_Release_UserDefined_Prim;
  seam.userdefined_prim_bbox = Get_UserDefinedPrim_BBox;
}
