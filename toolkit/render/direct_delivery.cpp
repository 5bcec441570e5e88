// Direct polygon delivery: one primitive's render function runs with the
// pipeline's last stage redirected to a client callback, so that exporters,
// polygon collection, the ray tracer and collision detection receive any
// primitive as polygons in primitive space. No frame, camera or device.
#include <cstdlib>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/render/display.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

int Start_SendPolyDataDirectlyToHost(LX_SendPolyData_Callback callback, void* client_word1, void* client_word2,
                                     Comm_Type* instance, std::int32_t flags, std::int16_t want_textures,
                                     std::int16_t want_tangents) {
  auto* info = static_cast<LX_SendPolyData_Info*>(
      LX_Alloc_Mem("Start_SendPolyDataDirectlyToHost()", 1, 1, sizeof(LX_SendPolyData_Info)));
  if (!info) return 0;
  info->callback = callback;
  info->client_word1 = client_word1;
  info->client_word2 = client_word2;
  info->instance = instance;
  info->flags = flags;
  Lv_Render.saved_switches = {Lv_Render.attributes_needed, Lv_Render.txtr_coords_needed,
                              Lv_Render.txtr_coords_wanted, Lv_Render.tangents_needed,
                              Lv_Render.world_space_data,  Lv_Render.current_colour,
                              Lv_Render.current_opacity};
  Lv_Render.send_poly_data = info;
  Lv_Render.attributes_needed = 1;
  Lv_Render.txtr_coords_needed = want_textures;
  Lv_Render.txtr_coords_wanted = want_textures;
  Lv_Render.tangents_needed = want_tangents;
  Lv_Render.world_space_data = 0;
  // Colours come only from the primitive itself.
  Lv_Render.current_colour = {-1.0f, 0.0f, 0.0f, 1.0f};
  Lv_Render.current_opacity = 1.0f;
  curr_scene->image_save = 0;
  try {
    open_pipeline_common_init();
  } catch (...) {
    End_SendPolyDataDirectlyToHost();
    throw;
  }
  Lv_Render.saved_fast_wireframe = curr_scene->fast_wireframe;
  curr_scene->fast_wireframe = 0;
  return 1;
}

void End_SendPolyDataDirectlyToHost() {
  LX_SendPolyData_Info* info = Lv_Render.send_poly_data;
  if (!info) return;
  close_pipeline_common_deinit();
  if (curr_scene) curr_scene->fast_wireframe = Lv_Render.saved_fast_wireframe;
  // A frame that made a mesh this way keeps its own switches: what it draws
  // does not depend on which primitives needed a delivery before.
  const auto& saved = Lv_Render.saved_switches;
  Lv_Render.attributes_needed = saved.attributes_needed;
  Lv_Render.txtr_coords_needed = saved.txtr_coords_needed;
  Lv_Render.txtr_coords_wanted = saved.txtr_coords_wanted;
  Lv_Render.tangents_needed = saved.tangents_needed;
  Lv_Render.world_space_data = saved.world_space_data;
  Lv_Render.current_colour = saved.current_colour;
  Lv_Render.current_opacity = saved.current_opacity;
  Lv_Render.send_poly_data = nullptr;
  std::free(info);
}

int SendPolyDataDirectlyToHost(LX_Poly_Pipeline_Info* record, int) {
  LX_SendPolyData_Info* info = Lv_Render.send_poly_data;
  if (info && info->callback) {
    info->polygon = record;
    info->scratch = 0;
    info->callback(info);
  }
  return 0;
}

int Do_SendPolygonData(LX_Prim_Node* primitive, LX_SendPolyData_Callback callback, void* client_word1,
                       void* client_word2, Comm_Type* instance, std::int32_t flags, std::int16_t want_textures,
                       std::int16_t want_tangents) {
  if (!callback || !primitive) return 0;
  if (!Start_SendPolyDataDirectlyToHost(callback, client_word1, client_word2, instance, flags, want_textures,
                                        want_tangents))
    return 1;
  // Ended however the primitive's delivery ends (memory may run short in
  // it): the switches back, the record freed.
  struct Delivery {
    ~Delivery() { End_SendPolyDataDirectlyToHost(); }
  } delivery;
  LX_Prim_Render_Function render = GetPrimitiveFuncPtr(primitive);
  Lv_Render.surface_override = 0;
  Lv_Render.current_instance = nullptr;
  if (render) render(primitive);
  const int refused = Lv_Render.send_poly_data && Lv_Render.send_poly_data->refused > 0;
  return refused ? 1 : 0;
}

int LX_Export_SendPolygonData(LX_Prim_Node* primitive, LX_SendPolyData_Callback callback, void* client_word1,
                              void* client_word2, Comm_Type* instance, std::int32_t flags, std::int16_t want_textures,
                              std::int16_t want_tangents) {
  const bool transient = primitive && primitive->kind == LX_PRIM_NURBPATCH && !primitive->temp_mesh;
  const int r = Do_SendPolygonData(primitive, callback, client_word1, client_word2, instance, flags, want_textures,
                                   want_tangents);
  if (transient && primitive->temp_mesh) {
    LX_Free_IndexedPolygons_Record(primitive->temp_mesh);
    primitive->temp_mesh = nullptr;
  }
  return r;
}
