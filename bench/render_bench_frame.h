// The frame the scanline renderer benchmarks draw: 640 x 480, messages
// off, the active camera on the z axis looking at the origin.
#pragma once
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/scene_record.h"

namespace bench_render {

inline void Frame_Seen_From(float distance) {
  curr_scene->quiet = 1;
  curr_scene->resolution_x = 640;
  curr_scene->resolution_y = 480;
  Camera_Type* camera = LX_Active_Camera();
  camera->look_from = {0, 0, distance, 1};
  camera->look_at = {0, 0, 0, 1};
}

}  // namespace bench_render
