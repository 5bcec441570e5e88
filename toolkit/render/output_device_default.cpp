// The output-device layer is not written yet. Until it is, the device opens
// and closes without writing anything, and the output-device record takes
// the camera's resolution override, the scene's resolution or 640 x 480.
// The output-device code of the image library replaces this file.
#include "toolkit/render/output_device.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"

std::int16_t Lv_Device_Open = 0;

int open_output_device(FILE** stream) {
  if (stream) *stream = nullptr;
  Lv_Device_Open = 1;
  return 1;
}

void flush_output_device() {}

void close_output_device() { Lv_Device_Open = 0; }

void LX_Set_Rodi(void* driver, std::int32_t x, std::int32_t y, float) {
  LX_Make_Rodi("LX_Set_Rodi()");
  LX_Init_Rodi();
  Lv_Rodi->active_driver = driver;
  const Camera_Type* camera = LX_Active_Camera();
  if (x <= 0 && y <= 0) {
    if (camera && camera->resolution_x >= 1) {
      x = camera->resolution_x;
      y = camera->resolution_y;
    } else if (curr_scene && curr_scene->resolution_x > 0 && curr_scene->resolution_y > 0) {
      x = curr_scene->resolution_x;
      y = curr_scene->resolution_y;
    }
  }
  if (x > 0) Lv_Rodi->render_width = Lv_Rodi->image_width = x;
  if (y > 0) Lv_Rodi->render_height = Lv_Rodi->image_height = y;
  Lv_Projection.window_fit_x = Lv_Projection.window_fit_y = 1.0f;
  if (camera)
    LX_Compute_Window_Scale_Values(camera, static_cast<float>(Lv_Rodi->image_width) / Lv_Rodi->image_height,
                                   &Lv_Projection.window_fit_x, &Lv_Projection.window_fit_y);
}

void LX_Set_Device_Color(const LX_RGBA*, int) {}
void shutdown_background() {}
