// Weak stand-ins for what the runtime calls of the scene database, for
// programs and tests built without it: every name passes the check, no node
// exists and no scene is current. The scene database's own definitions
// replace them wherever it is linked.
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/scene_services.h"

__attribute__((weak)) int LX_Check_Name(const char* /*caller*/, const char* text, int /*file_name*/) {
  return text ? 1 : 0;
}

__attribute__((weak)) Comm_Type* find_anim_channel(const char* /*name*/) { return nullptr; }

__attribute__((weak)) int Lx_Handle_Name_Exists(const char* /*name*/, int* exists, LdToken /*kind*/, ...) {
  *exists = 0;
  return 0;
}

__attribute__((weak)) LX_Runtime_Scene_State* LX_Scene_Runtime_State() { return nullptr; }

__attribute__((weak)) int LX_Scene_Render_Level() { return 0; }
