// The files library's start-up registration: the script layer that the
// runtime (text output, the recovery before a fatal end) and the scene
// database (a scene's script state when it is made and deleted) reach
// through their files seams.
#include "toolkit/files/register_seams.h"

#include "toolkit/files/lumscript_variables.h"

#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/script_state.h"
#include "toolkit/render/register_seams.h"
#include "toolkit/runtime/script_services.h"
#include "toolkit/scene/files_services.h"
#include "toolkit/surfaces/register_seams.h"

void LX_Register_Files_Seams() {
  LX_Register_Surfaces_Seams();
  LX_Register_Render_Seams();
  Lv_Runtime_Files_Seam.has_text_callback = LX_Script_Has_Text_Callback;
  Lv_Runtime_Files_Seam.send_text_to_callback = LX_Script_Send_Text;
  Lv_Runtime_Files_Seam.recover_from_error = yacc_recover_from_error;
  Lv_Runtime_Files_Seam.close_files = LX_Script_Close_Files_At_End;
  Lv_Scene_Files_Seam.script_modules_init = LX_Script_Scene_Created;
  Lv_Scene_Files_Seam.script_shutdown = LX_Script_Shutdown_Scene;
  Lv_Scene_Files_Seam.list_variables = list_variables;
}
