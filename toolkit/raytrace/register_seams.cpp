// The ray tracer's and picking's start-up registration: ray-traced frames,
// freeing a primitive's ray-tracing data, and the pick state the scene database
// creates, resets and keeps up to date as instances go, are renamed or
// move, and the pick questions of the display traversal.
#include "toolkit/raytrace/register_seams.h"

#include <cstring>

#include "toolkit/raytrace/pick_state.h"
#include "toolkit/raytrace/rt_frame.h"
#include "toolkit/raytrace/rt_geometry.h"
#include "toolkit/raytrace/rt_lifecycle.h"
#include "toolkit/raytrace/rt_trace.h"
#include "toolkit/render/raytrace_services.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/scene/raytrace_services.h"
#include "toolkit/scene/register_seams.h"
#include "toolkit/scene/scene_record.h"

namespace {

LdToken pick_type() { return curr_scene && curr_scene->picking ? curr_scene->picking->info.type : Lt_INSTANCE; }

// Whether a changed or unpicked element names an instance of the path.
int pick_changed_on_path(Comm_Type** stack, std::int32_t depth) {
  if (!curr_scene || !curr_scene->picking) return 0;
  for (LX_Pick_Element* e = curr_scene->picking->info.pick_list; e; e = e->next) {
    if (!(e->changed || !e->picked) || !e->leaf_name) continue;
    for (int d = 1; d <= depth; ++d)
      if (stack[d] && stack[d]->name && std::strcmp(stack[d]->name, e->leaf_name) == 0) return 1;
  }
  return 0;
}

int pick_selected_leaf(const char* name) {
  if (!curr_scene || !curr_scene->picking || !name) return 0;
  for (LX_Pick_Element* e = curr_scene->picking->info.pick_list; e; e = e->next)
    if (e->picked && e->leaf_name && std::strcmp(e->leaf_name, name) == 0) return 1;
  return 0;
}

// The shader's rays, in the seam's shapes.
float shadow_ray(LX_Light_Struct* light, LX_Ray* parent, LX_Scene*) { return LX_RT_Trace_Shadow_Ray(light, parent, 0); }
void reflection_ray(LX_Ray* parent, float weight, float* normal, float* out) {
  LX_RT_Trace_Reflection_Ray(parent, weight, normal, out);
}
void refraction_ray(LX_Ray* parent, float weight, float* normal, float* reflected, float* transmitted, short flag,
                    float* out) {
  LX_RT_Trace_Refraction_Ray(parent, weight, normal, reflected, transmitted, flag, out);
}

}  // namespace

void LX_Register_Raytrace_Seams() {
  LX_Register_Scene_Seams();
  LX_Scene_Raytrace_Seam& seam = Lv_Scene_Raytrace_Seam;
  seam.init_picking = LX_Init_Picking;
  seam.reset_picking = LX_Reset_Picking;
  seam.deleted_instance_from_pick_list = DeletedInstance_From_Pick_List;
  seam.rename_in_pick_list = LX_Rename_In_Pick_List;
  seam.update_reattached_pick_state = Update_ReattachedInstance_Pick_State;
  seam.current_pick_type = pick_type;
  seam.pick_changed_on_path = pick_changed_on_path;
  seam.pick_selected_leaf = pick_selected_leaf;
  seam.delete_raytrace_info = LX_Delete_RayTrace_GeometryNode_Info;
  LX_Render_Raytrace_Seam& render = Lv_Render_Raytrace_Seam;
  render.raytrace_world = raytrace_world;
  render.raytrace_subset_of_children = raytrace_subset_of_children;
  render.end_raytracing_mode = LX_End_RayTracing_Mode;
  render.release_raytracing_data = LX_Delete_RayTrace_Sub_Structs;
  render.trace_shadow_ray = shadow_ray;
  render.trace_reflection_ray = reflection_ray;
  render.trace_refraction_ray = refraction_ray;
  render.scanline_init_rayinfo = LX_Scanline_Init_RayInfo;
}
