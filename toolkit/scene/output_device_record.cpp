// The output-device layer's part in scene life: the output-device record
// (Lv_Rodi: the active driver and the image size, 640 x 480 until a frame
// fits it to the camera), a new scene's background defaults, and the
// removal of a scene's output drivers from the image library's registry.
// Opening, rows, pixels, the background's colours and the PostScript
// device are the renderer's (toolkit/render/output_device.h).
#include <cstdlib>

#include "toolkit/images/output_drivers.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"

LX_Rodi_Struct* Lv_Rodi = nullptr;

void LX_Make_Rodi(const char* caller) {
  if (Lv_Rodi) return;
  Lv_Rodi = static_cast<LX_Rodi_Struct*>(LX_Alloc_Mem(caller, 1, 0, sizeof(LX_Rodi_Struct)));
  Lv_Rodi->active_driver = nullptr;
}

void LX_Init_Rodi() {
  if (!Lv_Rodi) return;
  Lv_Rodi->active_driver = nullptr;
  Lv_Rodi->render_width = Lv_Rodi->image_width = 640;
  Lv_Rodi->render_height = Lv_Rodi->image_height = 480;
}

int LX_Init_Background_Variables(LX_Scene* scene) {
  LX_Background_Settings& b = scene->background;
  b.type = 327;
  b.enabled = 1;
  b.surface = nullptr;
  b.colormap = nullptr;
  b.pattern_colour[0] = {1, 1, 1, 1};
  b.pattern_colour[1] = {0, 0, 0, 1};
  b.pattern_repeat[0] = b.pattern_repeat[1] = 8.0f;
  b.pattern_type = 608;
  b.gradient_colour[0] = {0.4f, 0.4f, 0.98f, 1};
  b.gradient_colour[1] = {0.78f, 0.78f, 0.98f, 1};
  b.gradient_colour[2] = {0, 0, 0, 1};
  b.gradient_colour[3] = {0.6f, 0.6f, 0.78f, 1};
  b.horizon_switch[0] = b.horizon_switch[1] = 1;
  b.horizon_position = 0.5f;
  b.constant_colour = {0, 0, 0, 1};
  return 1;
}

void LX_Delete_All_Odi_Nodes(LX_Scene*) {
  if (Lv_Rodi) Lv_Rodi->active_driver = nullptr;
  LX_Remove_All_Output_Drivers();
}

void LX_Delete_OutputDriver(const char* name) {
  static const char* const caller = "LX_Delete_OutputDriver()";
  if (!LX_Check_Name(caller, name, 0)) return;
  if (!LX_Remove_Output_Driver(name)) Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_OUTPUT_DRIVER", caller, name);
}
