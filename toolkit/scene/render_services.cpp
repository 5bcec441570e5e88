// The scene database's render seam and its defaults for a program without
// the renderer (or without the parts of it still to be written).
#include "toolkit/scene/render_services.h"

#include "toolkit/runtime/seam.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/render_params.h"

namespace {

int delivery_not_in_build(LX_Prim_Node* primitive, LX_SendPolyData_Callback callback, void*, void*, Comm_Type*,
                          std::int32_t, std::int16_t, std::int16_t) {
  if (!callback || !primitive) return 0;
  LX_Report_Not_In_Build("Do_SendPolygonData()", "the renderer");
  return 1;
}

int no_pipeline() { return 0; }
void no_render_setup() {}

// An enumeration that finds no_render_setup still calls the callback once, as every
// empty enumeration does.
int no_render_entries(LX_Enum_Callback callback, std::int32_t client_param, void* client_data) {
  if (!callback) return 0;
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  callback(&info);
  return 0;
}

int no_shadowmaps(const char*, std::int16_t, int, LX_Enum_Callback callback, std::int32_t client_param,
                  void* client_data) {
  return no_render_entries(callback, client_param, client_data);
}

void no_light_maps(LX_Light_Struct*) {}
int no_maps_to_copy(LX_Light_Struct*, LX_Light_Struct*, void*) { return 0; }
int nothing_to_flush(const char*, const char*) { return 0; }
void no_camera_maps(const char*) {}

void box_centred_axes(Comm_Type* object, int force) {
  LdAxes* axes = LX_Object_Of(object)->axes;
  if (!axes || (!force && axes->axes_valid && axes->origin_valid)) return;
  Lx_Init_LdAxes_Structure(axes);
  float box[8];
  if (!LX_Object_Box(object, box)) return;
  float largest = 0.0f;
  for (int i = 0; i < 3; ++i) {
    axes->axes.m[3][i] = 0.5f * (box[i] + box[4 + i]);
    if (box[4 + i] - box[i] > largest) largest = box[4 + i] - box[i];
  }
  axes->scale = 0.9f * largest;
  axes->axes_valid = 1;
  axes->origin_valid = 1;
}

}  // namespace

extern constexpr LX_Scene_Render_Seam Lv_Scene_Render_Seam_Defaults = {
    .send_polygon_data = delivery_not_in_build,
    .close_pipeline = no_pipeline,
    .init_zscanline_arrays = no_render_setup,
    .init_cubical_envmap_routines = no_render_setup,
    .enumerate_shadowmaps = no_shadowmaps,
    .remove_all_shadowmaps = no_light_maps,
    .copy_shadowmaps = no_maps_to_copy,
    .flush_shadowmaps = nothing_to_flush,
    .remove_camera_from_shadowmaps = no_camera_maps,
    .compute_local_axes = box_centred_axes,
};

LX_Scene_Render_Seam Lv_Scene_Render_Seam = Lv_Scene_Render_Seam_Defaults;
