// Stand-ins for the script layer until the files library has it.
#include "toolkit/scene/stand_in.h"
#include "toolkit/scene/files_services.h"
#include "toolkit/scene/scene_record.h"

LX_STAND_IN void LX_Script_File_Modules_Init(LX_Scene* scene) {
  scene->script_errors = {};
  scene->script_errors.error_limit = 100;
}
LX_STAND_IN void LX_Script_Shutdown(LX_Scene* scene) {
  scene->script_errors.file_running = 0;
  scene->script_errors.parser_active = 0;
  scene->script_errors.file_name = nullptr;
}
