// The seam through which the runtime and the scene database reach the
// script layer of the files library.
#include "toolkit/runtime/script_services.h"

namespace {

const LX_Script_Services* installed = nullptr;

}  // namespace

void LX_Install_Script_Services(const LX_Script_Services* services) { installed = services; }

bool LX_Script_Has_Text_Callback() { return installed && installed->has_text_callback(); }

int LX_Script_SendTextToCallback(const char* text) {
  return installed ? installed->send_text_to_callback(text) : 0;
}

void LX_Script_Recover_From_Error() {
  if (installed) installed->recover_from_error();
}

void LX_Script_File_Modules_Init(LX_Scene* scene) {
  if (installed) installed->scene_created(scene);
}

void LX_Script_Shutdown(LX_Scene* scene) {
  if (installed) installed->shutdown(scene);
}
