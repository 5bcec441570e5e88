// The object definition bracket: Lx_Object_Define opens a new object that
// the primitive calls fill, Lx_Object_End closes it, deleting an object that
// received nothing, computing its local axes and merging loose polygons
// into one mesh.
#include <cstdarg>

#include "toolkit/runtime/api/lx_object.h"

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/render_services.h"
#include "toolkit/scene/scene_record.h"

int Lx_Object_Define(const char* name, ...) {
  static const char* const caller = "Lx_Object_Define()";
  LX_Init_Lx_Function(caller);
  va_list ap;
  va_start(ap, name);
  const void* end = va_arg(ap, const void*);
  va_end(ap);
  // Reached only when the fatal report of the guard returned.
  if (curr_scene->inside_object_definition) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_DEFINE_NESTING", caller);
    return 1;
  }
  if (!LX_Check_Name(caller, name, 0)) return 1;
  if (end) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
    return 1;
  }
  if (!add_object(name)) return 1;
  curr_scene->inside_object_definition = 1;
  curr_scene->polygon_open = 0;
  curr_scene->prim_count = 0;
  return 0;
}

int Lx_Object_End(LdToken end, ...) {
  static const char* const caller = "Lx_Object_End()";
  LX_Check_If_Initialized(caller);
  LX_Clear_Last_Error();
  LX_Scene* s = curr_scene;
  if (!s->inside_object_definition) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_END_OBJECT", caller);
    return 1;
  }
  if (end) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
    return 1;
  }
  if (s->polygon_open) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_END_OBJ_POLY", caller);
    delete_curr_primitive(caller);
    s->polygon_open = 0;
  }
  Comm_Type* object = s->curr_object;
  if (s->prim_count == 0 || !object) {
    if (object) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_OBJ_DELETE", caller, object->name);
      delete_object(object);
    }
    s->inside_object_definition = 0;
    return 1;
  }
  // The axes are computed through the object inquiry, which is refused
  // inside a definition.
  s->inside_object_definition = 0;
  Lv_Scene_Render_Seam.compute_local_axes(object, 0);

  int polygons = 0, rectangles = 0;
  for (LX_Prim_Node* p = LX_Object_Of(object)->primitives; p && polygons < 2 && rectangles < 2; p = p->next) {
    if (p->kind == LX_PRIM_POLYGON) ++polygons;
    if (p->kind == LX_PRIM_RECTANGLE) ++rectangles;
  }
  if (polygons > 1 || rectangles > 1) return Lv_Scene_Geometry_Seam.convert_all_polygons_to_one_mesh(object) ? 1 : 0;
  return 0;
}

void LX_Abandon_Object_Definition() {
  LX_Scene* s = curr_scene;
  if (!s || !s->inside_object_definition) return;
  if (s->prim_count == 0 && !s->polygon_open) {
    if (s->curr_object) delete_object(s->curr_object);
    s->inside_object_definition = 0;
    return;
  }
  Lx_Object_End(Lt_CMDEND);
}
