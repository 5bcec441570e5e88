// What the 3DMF outputs share (output_common.h).
#include "metafile3d/importer/output_common.h"

#include "metafile3d/importer/outputs.h"
#include "metafile3d/reader/reference_tracker.h"

namespace qd3d_out {

// Gives the geometry outputs their common steps: typed reads from the attribute lists, and the
// closing sequence that turns geometry into a placed instance. An object is defined first, then an
// instance of it is added, attached to the level's instance and given the level's matrix. Without
// a level, the root instance and an identity matrix stand in, so geometry outside any group still
// gets a parent.
const float* value_at(const QD3D_Attr_List* list, int kind, std::uint32_t i) {
  return static_cast<const float*>(Import_IO_Retrieve_Element_Abs(static_cast<long>(i), list->values[kind]));
}

std::uint32_t element_at(const QD3D_Attr_List* list, int kind, std::uint32_t i) {
  return *static_cast<const std::uint32_t*>(
      Import_IO_Retrieve_Element_Abs(static_cast<long>(i), list->elements[kind]));
}

std::uint32_t chain_total(const QD3D_Attr_List* head, int kind) {
  std::uint32_t n = 0;
  for (const QD3D_Attr_List* l = head; l; l = l->next) n += l->counts[kind];
  return n;
}

const char* level_instance(const QD3D_Hier_Element* level) {
  if (level && level->instance_name) return level->instance_name;
  const char* root = Import_IO_Get_Root_Imported_Instance_Name();
  return root ? root : "world";
}

LdMatrix level_matrix(const QD3D_Hier_Element* level) {
  LdMatrix m;
  if (level) return level->matrix;
  Lx_Matrix_Identity(&m);
  return m;
}

std::string add_instance(const char* base, const char* object, const QD3D_Hier_Element* level,
                         const LdMatrix& matrix) {
  const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, base);
  Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object, Lt_CMDEND);
  Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, level_instance(level), Lt_CMDEND);
  // The reset comes first so that the multiply below leaves exactly the given matrix on the
  // instance.
  Lx_Instance(instance.c_str(), Lt_RESETMATRIX, Lt_CMDEND);
  LdMatrix m = matrix;
  Lx_Transform(Lt_INSTANCE, instance.c_str(), Lt_POSTMULTIPLY, Lt_MATRIX, &m, Lt_CMDEND);
  return instance;
}

void finish_indexed_object(const char* base, const QD3D_Hier_Element* level) {
  const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, base);
  Lx_Object_Define(object.c_str(), Lt_CMDEND);
  Import_IO_Output_Indexedpolygons(0, object.c_str(), 0, 30.0f);
  Lx_Object_End(Lt_CMDEND);
  // The shared polygon record is released only after the object has been written from it.
  Import_IO_Free_Indexedpolygons();
  const std::string instance = add_instance(base, object.c_str(), level, level_matrix(level));
  const char* surface = QD3D_GetDefaultSurfaceName();
  // The link needs the unique instance name that add_instance returned, not the base. With no
  // default surface the instance is left unlinked.
  if (surface) Lx_Surfacelink(Lt_SURFACE, surface, Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
  if (MF3D_GetReferenceCheckAction() == 5) {
    if (surface) QD3D_Add_Object_Surf_Name(surface);
    QD3D_Add_Object_List_Name(object.c_str());
    // Clearing the action keeps the next object from being recorded for the same request.
    MF3D_SetReferenceCheckAction(0);
  }
}

void skip_warning(const std::string& text) { Import_IO_Report_Error(3, text); }

}  // namespace qd3d_out
