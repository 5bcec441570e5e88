// Collision detection's start-up registration: the set-up and tear-down
// the toolkit's life cycle asks of it through the scene database's seam.
#include "toolkit/collision/register_seams.h"

#include "toolkit/collision/collision_services.h"
#include "toolkit/scene/collision_services.h"
#include "toolkit/scene/register_seams.h"

void LX_Register_Collision_Seams() {
  LX_Register_Scene_Seams();
  Lv_Scene_Collision_Seam.initialize = LX_Col_Det_Initialize_Collision_Detection;
  Lv_Scene_Collision_Seam.delete_instance_list = LX_Col_Det_Delete_Instance_List;
  Lv_Scene_Collision_Seam.destroy_selected_instance_list = LX_Col_Det_Destroy_Selected_Instance_List;
}
