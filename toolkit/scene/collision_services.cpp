// The scene database's collision seam and its defaults for a program
// without collision detection.
#include "toolkit/scene/collision_services.h"

namespace {

void nothing() {}
void no_list(const char*) {}

}  // namespace

extern constexpr LX_Scene_Collision_Seam Lv_Scene_Collision_Seam_Defaults = {
    .initialize = nothing,
    .delete_instance_list = no_list,
    .destroy_selected_instance_list = nothing,
};

LX_Scene_Collision_Seam Lv_Scene_Collision_Seam = Lv_Scene_Collision_Seam_Defaults;
