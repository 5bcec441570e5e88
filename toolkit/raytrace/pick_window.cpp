// Window picks: the crop rectangle of a camera's window either becomes a
// ray through its centre (without multiselect, or when it is narrower
// than 0.0001) or the view volume of a temporary camera whose window is
// just that rectangle, under which the pick walk clips every box.
#include <cmath>
#include <cstdlib>

#include "toolkit/raytrace/pick_state.h"
#include "toolkit/render/render_stages.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/scene/bdf_names.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"

namespace {

void to_world(float x, float y, float z, float* out) {
  const LdHVector in{x, y, z, 1};
  LdHVector w;
  xform_tuple(&in, &w, &curr_scene->eye_to_world);
  out[0] = w.x, out[1] = w.y, out[2] = w.z;
}

// Puts the active camera back and removes the temporary one on every way
// out of the walk, a fatal report leaving by exception included.
class Temporary_Camera {
 public:
  Temporary_Camera() = default;
  ~Temporary_Camera() {
    if (!made_) return;
    curr_scene->active_camera = saved_;
    Shutdown_Clipper();
    export_camera_values();
    do_remove(LX_CODE_CAMERA, name_);
  }
  Temporary_Camera(const Temporary_Camera&) = delete;
  Temporary_Camera& operator=(const Temporary_Camera&) = delete;

  // The copy of the camera, active; null when it could not be made.
  Camera_Type* make(Comm_Type* camera) {
    LX_BDF_MakeNameUniqueInit();
    LX_BDF_MakeNameUnique("Camera", LX_CODE_CAMERA, "temp_camera", name_, nullptr);
    LX_BDF_MakeNameUniqueFree();
    if (copy_camera(camera->name, name_) != 0) return nullptr;
    Comm_Type* node = lookup_name(&curr_scene->cameras, name_);
    if (!node) return nullptr;
    made_ = true;
    saved_ = curr_scene->active_camera;
    curr_scene->active_camera = node;
    export_camera_values();
    Camera_Type* copy = LX_Camera_Of(node);
    LX_Alloc_DRT_Struct(copy);
    return copy;
  }

 private:
  bool made_ = false;
  Comm_Type* saved_ = nullptr;
  char name_[LX_BDF_NAME_SIZE] = {};
};

}  // namespace

int lx_pick_window(const LX_Pick_Window& window) {
  LX_Pick_Info& info = LX_Pick_State_Of_Scene()->info;
  Camera_Type* camera = LX_Camera_Of(window.camera);
  float sx = 1, sy = 1;
  LX_Compute_Window_Scale_Values(camera, window.aspect, &sx, &sy);
  const double xl = (double(window.crop[0]) - 0.5) * camera->window_width * sx;
  const double xr = (double(window.crop[2]) - 0.5) * camera->window_width * sx;
  const double yb = (double(window.crop[1]) - 0.5) * camera->window_height * sy;
  const double yt = (double(window.crop[3]) - 0.5) * camera->window_height * sy;
  const float W = static_cast<float>(std::fabs(xl - xr)), H = static_cast<float>(std::fabs(yb - yt));
  const float cx = static_cast<float>((xl + xr) / 2), cy = static_cast<float>((yb + yt) / 2);

  if (!info.multiselect || W < 0.0001f || H < 0.0001f) {
    if (setup_eye(camera, LX_PLACE_HIERARCHY, 1, 0, 0) != 0) return -1;
    float eye[3], a[3], b[3];
    to_world(0, 0, 0, eye);
    if (camera->projection == LX_PROJ_ORTHOGRAPHIC) {
      to_world(0, 0, 10, a);
      to_world(cx, cy, 0, b);
      for (int i = 0; i < 3; ++i) {
        info.ray_direction[i] = a[i] - eye[i];
        info.ray_origin[i] = b[i];
      }
    } else {
      to_world(cx, cy, camera->window_distance, a);
      for (int i = 0; i < 3; ++i) {
        info.ray_direction[i] = a[i] - eye[i];
        info.ray_origin[i] = eye[i];
      }
    }
    const float len = std::sqrt(info.ray_direction[0] * info.ray_direction[0] +
                                info.ray_direction[1] * info.ray_direction[1] +
                                info.ray_direction[2] * info.ray_direction[2]);
    if (!(len > 0) || !std::isfinite(len)) return -1;
    for (int i = 0; i < 3; ++i) info.ray_direction[i] /= len;
    info.ray_origin[3] = 1;
    info.ray_direction[3] = 0;
    info.method = Lt_BYRAYINTERSECT;
    return 1;
  }

  Temporary_Camera temporary;
  Camera_Type* copy = temporary.make(window.camera);
  if (!copy) return -1;
  copy->window_width = W;
  copy->window_height = H;
  copy->fit_type = 610;
  copy->hither = 0.00001f;
  copy->yon = 3.4028235e38f;
  copy->resolution_x = 50;
  const double rows = std::trunc(50.0 * H / W);
  copy->resolution_y = static_cast<std::int16_t>(rows < 1 ? 1 : (rows > 32767 ? 32767 : rows));
  copy->drtparams->values[0] = -cx;
  copy->drtparams->values[1] = -cy;
  LX_Init_Rodi();
  if (setup_eye(copy, LX_PLACE_HIERARCHY, 1, 0, 0) != 0) return -1;
  setup_scaling(copy);
  SetUpCurrCameraClipping();
  lx_pick_walk();
  return 0;
}
