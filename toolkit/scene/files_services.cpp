// The scene database's seam into the script library and its defaults until
// that library fills it: a scene's script state is only cleared.
#include "toolkit/scene/files_services.h"

#include "toolkit/runtime/seam.h"
#include "toolkit/scene/scene_record.h"

namespace {

void script_modules_init(LX_Scene* scene) {
  scene->script_errors = {};
  scene->script_errors.error_limit = 100;
  scene->script_errors.line_number = 1;
}

void script_shutdown(LX_Scene* scene) {
  scene->script_errors.file_running = 0;
  scene->script_errors.parser_active = 0;
  scene->script_errors.file_name = nullptr;
}

void variables_not_listed() { LX_Report_Not_In_Build("list_variables()", "the script library"); }

}  // namespace

extern constexpr LX_Scene_Files_Seam Lv_Scene_Files_Seam_Defaults = {
    .script_modules_init = script_modules_init,
    .script_shutdown = script_shutdown,
    .list_variables = variables_not_listed,
};

LX_Scene_Files_Seam Lv_Scene_Files_Seam = Lv_Scene_Files_Seam_Defaults;
