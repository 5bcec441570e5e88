// Recording stand-ins for the output functions (fake_outputs.h).
#include "tests/metafile3d/importer/fake_outputs.h"

#include <cstring>

#include "metafile3d/importer/attributes.h"
#include "metafile3d/importer/hierarchy.h"
#include "metafile3d/importer/outputs.h"

namespace qd3d_fake {

// The log lives in a function-local static, so it exists from the first call on and each caller
// gets the same vector. Nothing here empties it: entries stay from one test to the next unless the
// caller clears them.
std::vector<Output_Call>& calls() {
  static std::vector<Output_Call> c;
  return c;
}

namespace {

// Logs one output call with the state of the current hierarchy level, and on request makes an
// instance under that level. The returned reference points into the log's vector, so it holds just
// until the next record() may move the entries; callers finish filling it before that.
Output_Call& record(const char* kind, bool make_instance) {
  Output_Call call{};
  call.kind = kind;
  // Without a level on the stack the entry keeps its empty parent and zeroed matrix and UV, and no
  // instance is made even if asked for.
  QD3D_Hier_Element* top = QD3D_GetStackTop();
  if (top) {
    call.parent = top->instance_name ? top->instance_name : "";
    call.matrix = top->matrix;
    std::memcpy(call.uv, &top->uv, sizeof call.uv);
  }
  if (make_instance && top) {
    // The unique name is written into the log entry first, because the node, its attachment and
    // its matrix are all addressed by that name.
    Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, kind, &call.instance);
    Lx_Add_Empty_Node(Lt_INSTANCE, call.instance.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, call.instance.c_str(), Lt_INSTANCE, call.parent.c_str(), Lt_CMDEND);
    Lx_Instance(call.instance.c_str(), Lt_MATRIX, &top->matrix, Lt_CMDEND);
    // A surface is looked up only while default attributes are pending. If the lookup gives null,
    // the instance stays unlinked and the logged surface stays empty.
    if (parsed_default_attr_data != 0) {
      const char* surface = QD3D_LookupOrAdd_UniqueSurfaceName(
          top->texture_name, &top->ambient, &top->diffuse, &top->highlight, &top->specular, &top->spec_control,
          &top->transparency, parsed_default_attr_data);
      if (surface) {
        call.surface = surface;
        Lx_Surfacelink(Lt_SURFACE, surface, Lt_INSTANCE, call.instance.c_str(), Lt_CMDEND);
      }
    }
  }
  // The finished entry is copied into the log and the copy is returned, so fields a caller adds
  // afterwards reach the log.
  calls().push_back(call);
  return calls().back();
}

}  // namespace
}  // namespace qd3d_fake

using qd3d_fake::record;

// Appends the leading 32-bit integer of each normal element, vertex normals first and corner
// normals after them, so a test can check both filings and their order in one vector. A null list
// adds nothing.
int QD3D_OutputMeshToRenderer(MF3DMeshObj*) {
  auto& call = record("mesh", true);
  if (QD3D_Attr_List* list = parsed_vertex_attr_data.lists)
    for (std::int32_t i = 0; i < list->counts[QD3D_ATTR_NORMAL]; ++i)
      call.elements.push_back(*static_cast<std::int32_t*>(Import_IO_Retrieve_Element_Abs(i, list->elements[QD3D_ATTR_NORMAL])));
  if (QD3D_Attr_List* list = parsed_mesh_data.corners)
    for (std::int32_t i = 0; i < list->counts[QD3D_ATTR_NORMAL]; ++i)
      call.elements.push_back(*static_cast<std::int32_t*>(Import_IO_Retrieve_Element_Abs(i, list->elements[QD3D_ATTR_NORMAL])));
  return 1;
}
// The comma operator runs record() for its log entry and instance, drops the reference and returns
// 1 as the result.
int QD3D_OutputTriMeshToRenderer(MF3DTriMeshObj*) { return record("trimesh", true), 1; }
int QD3D_OutputTriGridToRenderer(MF3DTriGridObj*) { return record("trigrid", true), 1; }
int QD3D_OutputNurbPatchToRenderer(MF3DNURBPatchObj*) { return record("nurb patch", true), 1; }
int QD3D_OutputGeneralPolygonToRenderer(MF3DGeneralPolygonObj*) { return record("general polygon", true), 1; }
int QD3D_OutputPolygonToRenderer(MF3DPolygonObj*) { return record("polygon", true), 1; }
int QD3D_OutputTriangleToRenderer(MF3DTriangleObj*) { return record("triangle", true), 1; }
int QD3D_OutputBoxToRenderer(MF3DBoxObj*) { return record("box", true), 1; }
int QD3D_OutputConeToRenderer(MF3DConeObj*) { return record("cone", true), 1; }
int QD3D_OutputCylinderToRenderer(MF3DCylinderObj*) { return record("cylinder", true), 1; }
int QD3D_OutputDiskToRenderer(MF3DDiskObj*) { return record("disk", true), 1; }
int QD3D_OutputEllipsoidToRenderer(MF3DEllipsoidObj*) { return record("ellipsoid", true), 1; }
// Passing false means the torus is logged with its level, but gets no instance and no surface
// link.
int QD3D_OutputTorusToRenderer() { return record("torus", false), 1; }
namespace {
// Brightness and colour are copied from the pending light data at the time of the call, so parsing
// a later light does not change this entry.
int light(const char* kind) {
  auto& call = record(kind, false);
  call.brightness = parsed_light_data.brightness;
  std::memcpy(call.colour, parsed_light_data.colour, sizeof call.colour);
  return 1;
}
}  // namespace
int QD3D_OutputAmbientLightToRenderer() { return light("ambient light"); }
int QD3D_OutputDirectionalLightToRenderer() { return light("directional light"); }
int QD3D_OutputPointLightToRenderer() { return light("point light"); }
int QD3D_OutputSpotLightToRenderer() { return light("spot light"); }
int QD3D_OutputOrthoCameraToRenderer() { return record("orthographic camera", false), 1; }
int QD3D_OutputViewPlaneCameraToRenderer() { return record("viewplane camera", false), 1; }
int QD3D_OutputViewAngleAspectCameraToRenderer() { return record("viewangleaspect camera", false), 1; }
int QD3D_OutputTextureShaderToRenderer(MF3DPixmapTextureObj*) { return record("texture shader", false), 1; }
