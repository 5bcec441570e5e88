// Stand-ins for toolkit calls the export driver needs, reading the scene
// record until the scene and animation libraries offer the calls named in
// export_toolkit_seams.h; the binary scene file is written by Lx_BDF_Write.
#include "translator/frontend/export_toolkit_seams.h"

#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

std::int32_t Export_Object_Primitive_Count(const char* object) {
  const Comm_Type* node = object && curr_scene ? lookup_name(&curr_scene->objects, object) : nullptr;
  if (!node) return 0;
  std::int32_t count = 0;
  for (const LX_Prim_Node* prim = LX_Object_Of(node)->primitives; prim; prim = prim->next) ++count;
  return count;
}

bool Export_Object_Holds_Polygons(const char* object) {
  const Comm_Type* node = object && curr_scene ? lookup_name(&curr_scene->objects, object) : nullptr;
  if (!node) return false;
  for (const LX_Prim_Node* prim = LX_Object_Of(node)->primitives; prim; prim = prim->next)
    if (prim->kind != LX_PRIM_SURFACE && prim->kind != LX_PRIM_LINE) return true;
  return false;
}

void Export_Scene_Animation_Range(std::int32_t* start, std::int32_t* end) {
  *start = 0;
  *end = 0;
  if (curr_scene) Lx_Inquire_Animation(Lt_STARTTIME, start, Lt_CMDSEP, Lt_ENDTIME, end, Lt_CMDEND);
}

int Export_Write_BDF_File(const char* path) {
  int status = 1;
  Lx_BDF_Write(path, &status, Lt_CMDEND);
  return status;
}
