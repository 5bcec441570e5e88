// The scene database's collision seam and its defaults for a program
// without collision detection.
#include "toolkit/scene/collision_services.h"

namespace {

void no_collision_lists() {}
void no_list(const char*) {}

}  // namespace

extern constexpr LX_Scene_Collision_Seam Lv_Scene_Collision_Seam_Defaults = {
    .initialize = no_collision_lists,
    .delete_instance_list = no_list,
    .destroy_selected_instance_list = no_collision_lists,
};

LX_Scene_Collision_Seam Lv_Scene_Collision_Seam = Lv_Scene_Collision_Seam_Defaults;
