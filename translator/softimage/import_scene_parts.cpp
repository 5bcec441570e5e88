// The kit's scene camera and lights as the import reads them.
#include <string>

#include "dbdk/dk_camera.h"
#include "dbdk/dk_light.h"
#include "translator/softimage/import_animation.h"

Soft_Camera_In soft_camera_from_dk(const DK_Camera& camera) {
  Soft_Camera_In c;
  for (int i = 0; i < 3; ++i) {
    c.position[i] = camera.position[i];
    c.interest[i] = camera.interest[i];
    c.orientation[i] = camera.orientation[i];
  }
  c.focal_length = camera.focalLength;
  c.f_stop = camera.fStop;
  c.focal_distance = camera.focalDistance;
  c.fov = camera.fov;
  // The explicit position and interest components, not the path curves.
  static constexpr int kSlots[8] = {DK_CAM_POSX, DK_CAM_POSY, DK_CAM_POSZ, DK_CAM_INTX,
                                    DK_CAM_INTY, DK_CAM_INTZ, DK_CAM_ROLL, DK_CAM_FOV};
  for (int i = 0; i < 8; ++i) c.curves[i] = camera.fcv[kSlots[i]];
  return c;
}

std::vector<Soft_Light_In> soft_lights_from_dk(const DK_Light* first) {
  std::vector<Soft_Light_In> lights;
  for (const DK_Light* l = first; l; l = l->next) {
    Soft_Light_In& in = lights.emplace_back();
    // A chunk's empty string is no name.
    in.has_name = l->name && *l->name;
    if (in.has_name) in.name = l->name;
    in.type = l->type;
    for (int i = 0; i < 3; ++i) {
      in.position[i] = l->position[i];
      in.colour[i] = l->colour[i];
      in.interest[i] = l->interest[i];
    }
    in.falloff_start = l->falloffStart;
    in.falloff_end = l->falloffEnd;
    in.shadow_factor = l->shadowFactor;
    in.cone = l->cone;
    in.spread = l->spread;
    in.shadow_type = l->shadowType;
    in.shadow_map_resolution = l->shadowMapResolution;
    in.shadow_filter_size = l->shadowFilterSize;
    in.shadow_filter_step = l->shadowFilterStep;
    in.shadow_fade_start = l->shadowFadeStart;
    in.shadow_fade_rate = l->shadowFadeRate;
    // The kit's record has no switch for a light that is off: every light
    // of a scene is on.
    in.disabled = 0;
  }
  return lights;
}
