// The scene database's seam into picking and the ray tracer, and its
// defaults until they exist: no_picking is ever picked or ray traced.
#include "toolkit/scene/raytrace_services.h"

#include "toolkit/runtime/api/lx_tokens.h"

namespace {

void no_picking() {}
void no_name(const char*) {}
void no_rename(const char*, const char*) {}
void no_pick_state(Comm_Type*, std::int16_t, Comm_Type*, std::int16_t, std::int16_t) {}
void no_raytrace_data(LX_Prim_Node*) {}
LdToken instances() { return Lt_INSTANCE; }
int nothing_changed(Comm_Type**, std::int32_t) { return 0; }
int nothing_selected(const char*) { return 0; }

}  // namespace

extern constexpr LX_Scene_Raytrace_Seam Lv_Scene_Raytrace_Seam_Defaults = {
    .init_picking = no_picking,
    .reset_picking = no_picking,
    .deleted_instance_from_pick_list = no_name,
    .rename_in_pick_list = no_rename,
    .update_reattached_pick_state = no_pick_state,
    .delete_raytrace_info = no_raytrace_data,
    .current_pick_type = instances,
    .pick_changed_on_path = nothing_changed,
    .pick_selected_leaf = nothing_selected,
};

LX_Scene_Raytrace_Seam Lv_Scene_Raytrace_Seam = Lv_Scene_Raytrace_Seam_Defaults;
