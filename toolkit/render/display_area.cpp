// The area render: a sub-rectangle of the view rendered through a temporary
// copy of the active camera whose window and resolution cover just that
// rectangle, and the restoring of the camera afterwards.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "toolkit/render/display.h"
#include "toolkit/render/output_device.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"

// Draws part of the view by making a resized copy of the active camera current, displaying the
// tree through it and switching back. One heap record holds the copy's name, the camera to restore
// and the area's scales and resolution; display_area fills it and end_area_render consumes it. The
// record is published only once the copy exists, so a failed set-up leaves nothing to undo.
LX_Display_Area_Info* display_area_info = nullptr;

int display_area(float aspect, const float* rect, LX_SubScanlines_Info* display, std::int16_t selected) {
  display_area_info = nullptr;
  LX_Set_Rodi(nullptr, -1, -1, -1.0f);
  Camera_Type* camera = LX_Active_Camera();
  if (!camera || !rect) return 0;
  float sx = 1, sy = 1;
  LX_Compute_Window_Scale_Values(camera, aspect, &sx, &sy);
  const float W = camera->window_width, H = camera->window_height;
  // Image coordinates run 0 to 1 with the window centred on 0.5. With W * sx = 4, a rectangle from
  // 0 to 0.5 gives x0 = -2, x1 = 0 and a width of 2.
  const float x0 = (rect[0] - 0.5f) * W * sx, x1 = (rect[2] - 0.5f) * W * sx;
  const float y0 = (rect[1] - 0.5f) * H * sy, y1 = (rect[3] - 0.5f) * H * sy;
  const float w = std::fabs(x0 - x1), h = std::fabs(y0 - y1);
  // Too thin an area is dropped before anything is allocated or copied.
  if (w < 0.01f || h < 0.01f) return 0;

  auto* info = static_cast<LX_Display_Area_Info*>(
      LX_Alloc_Mem("display_area()", 1, 0, sizeof(LX_Display_Area_Info)));
  info->x_scale = w / (W * sx);
  info->y_scale = h / (H * sy);
  info->x0 = rect[0];
  info->y0 = rect[1];
  LX_BDF_MakeNameUniqueInit();
  LX_BDF_MakeNameUnique("Camera", LX_CODE_CAMERA, "temp_camera", info->camera_name, nullptr);
  LX_BDF_MakeNameUniqueFree();
  Comm_Type* active = curr_scene->active_camera;
  if (copy_camera(active->name, info->camera_name) != 0) {
    std::free(info);
    return 0;
  }
  Comm_Type* copy_node = lookup_name(&curr_scene->cameras, info->camera_name);
  if (!copy_node) {
    std::free(info);
    return 0;
  }
  display_area_info = info;
  info->saved_camera = active;
  curr_scene->active_camera = copy_node;
  export_camera_values();
  Camera_Type* copy = LX_Camera_Of(copy_node);
  LX_Alloc_DRT_Struct(copy);

  copy->window_width = w;
  copy->window_height = h;
  copy->fit_type = 610;
  const float rw = Lv_Rodi ? static_cast<float>(Lv_Rodi->render_width) : 640.0f;
  const float rh = Lv_Rodi ? static_cast<float>(Lv_Rodi->render_height) : 480.0f;
  // Compares the device's shape with the requested aspect, to shrink the axis that has pixels to
  // spare. For 640 by 480 and aspect 1, t is 1.33, so a half by half rectangle gets 640 * 0.5 /
  // 1.33 = 240 by 240 pixels.
  const float t = (rw / rh) / aspect;
  const float dx = std::fabs(rect[2] - rect[0]), dy = std::fabs(rect[3] - rect[1]);
  const float res_x = t > 1 ? rw * dx / t : rw * dx;
  const float res_y = t > 1 ? rh * dy : rh * dy / t;
  info->x_resolution = copy->resolution_x = static_cast<std::int16_t>(res_x);
  info->y_resolution = copy->resolution_y = static_cast<std::int16_t>(res_y);
  // The offset is the negated centre of the area: x0 = -2 and x1 = 0 give 1.
  copy->drtparams->values[0] = -(x0 + x1) / 2;
  copy->drtparams->values[1] = -(y0 + y1) / 2;

  displaying_selected = selected;
  doing_area_render = 1;
  display_children(display);
  displaying_selected = 0;
  end_area_render();
  return 0;
}

// The saved camera is made active and exported before the copy is removed, so the scene does not
// point at a removed node. With no record it just clears the flag, and a second call is harmless.
int end_area_render() {
  doing_area_render = 0;
  LX_Display_Area_Info* info = display_area_info;
  if (!info) return 0;
  display_area_info = nullptr;
  if (info->saved_camera) curr_scene->active_camera = info->saved_camera;
  export_camera_values();
  do_remove(LX_CODE_CAMERA, info->camera_name);
  std::free(info);
  return 0;
}
