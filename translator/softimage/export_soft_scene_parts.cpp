// The scene's lights and active camera as the kit's light and camera
// records of a scene (the scene road fills its DK_Scene with these).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "dbdk/dk_camera.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_scene.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/vecmath.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/light_record.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"
#include "toolkit/surfaces/colour.h"
#include "translator/softimage/export_soft.h"

namespace {

// Turns the enabled lights and the active camera of the global curr_scene into the kit's records
// inside a DK_Scene. LX_SI_Write_CameraAndLights zeroes both counts, then runs the light step and
// the camera step if their options are on. Lights are allocated singly and linked into the scene's
// list, while the camera overwrites the record embedded in the scene.
constexpr char kCameraAndLightsCaller[] = "LX_SI_Write_CameraAndLights()";
constexpr double kLightPi = 3.14159265358979323846;

void dk_copy3(float out[3], float x, float y, float z) { out[0] = x, out[1] = y, out[2] = z; }

// The light's type, place, cone and spread as the kit keeps them: where
// the scene places it (through the instance it is attached to).
void fill_light(DK_Light* out, Comm_Type* node) {
  const LX_Light_Struct& l = *LX_Light_Of(node);
  LdHVector location, shine_at;
  LX_Light_World_Placement(node, &location, &shine_at);
  if (l.type == Lt_DIRECTION) {
    out->type = DK_LIGHT_INFINITE;
    // A direction light's location serves as a vector and is reduced to unit length: (0, 3, 4)
    // becomes (0, 0.6, 0.8).
    float d[3] = {location.x, location.y, location.z};
    if (LX_Normalize(d) < 0.0f) d[0] = d[1] = d[2] = 1.0f;  // no direction to speak of
    dk_copy3(out->position, d[0], d[1], d[2]);
  } else if (l.type == Lt_SPOT) {
    out->type = DK_LIGHT_SPOT;
    dk_copy3(out->position, location.x, location.y, location.z);
    dk_copy3(out->interest, shine_at.x, shine_at.y, shine_at.z);
    // The cutoff is doubled into a full angle in radians: 45 degrees gives 90, about 1.571.
    out->cone = static_cast<float>(std::min(l.cutoff, 180.0f) * 2.0 * kLightPi / 180.0);
    out->spread = static_cast<float>((l.delta > 180.0f ? 160.0f : l.delta) * kLightPi / 180.0);
  } else if (l.type == Lt_POINT) {
    out->type = DK_LIGHT_POINT;
    dk_copy3(out->position, location.x, location.y, location.z);
  }
  LX_RGBA c{};
  scale_copy_colour(&l.colour, &c, l.intensity);
  dk_copy3(out->colour, c.r, c.g, c.b);
  // Both ends are equal and at least 10000: a unity distance of 500 gives 10000, one of 25000
  // stays.
  out->falloffStart = out->falloffEnd = l.unity_distance >= 10000.0f ? l.unity_distance : 10000.0f;
  out->shadowType = 1;
  const LX_Shadowmap_Node* map = lookup_shadowmap_node("default", &l);
  if (map && map->enabled) {
    if (l.type == Lt_SPOT) {
      out->shadowType = 3;
      out->shadowMapResolution = map->use_global_values ? curr_scene->shadowmap.resolution : map->params.resolution;
    } else {
      out->shadowType = 2;
    }
  }
}

}  // namespace

// Appends behind whatever the null-terminated list already holds and returns only the number
// added.
int lx_si_write_lights(DK_Light** list) {
  DK_Light** tail = list;
  while (*tail) tail = &(*tail)->next;
  int written = 0;
  for (Comm_Type* node = curr_scene->lights.head; node; node = node->next) {
    const LX_Light_Struct* l = LX_Light_Of(node);
    // fill_light dereferences the light unchecked and has no branch for ambient ones, so both
    // cases must stop here.
    if (!l || !l->enabled || l->type == Lt_AMBIENT) continue;
    const char* name = node->name ? node->name : "";
    if (std::strncmp(name, "LUMORA___", 9) == 0) continue;
    DK_Light* out = DK_lightAllocate();
    if (!out) break;  // out of memory: the lights so far stand
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_LITEEXP", kCameraAndLightsCaller, name, "SoftImage", name);
    // The unique name is a temporary string, so the record needs a heap copy.
    out->name = strdup(lx_si_unique_name(Lt_LIGHT, name).c_str());
    fill_light(out, node);
    *tail = out;
    tail = &out->next;
    ++written;
  }
  return written;
}

// Returns 1 once the record is filled, or 0 without an active camera, leaving the record as it
// was.
int lx_si_write_camera(DK_Camera* out) {
  Comm_Type* node = curr_scene->active_camera;
  const Camera_Type* c = node ? LX_Camera_Of(node) : nullptr;
  if (!c) return 0;
  const char* name = node->name ? node->name : "";
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_CAMEXP", kCameraAndLightsCaller, name, "SoftImage", name);
  // Only the fit types that fill or fit the frame scale the window.
  float fw = 1.0f, fh = 1.0f;
  const float pixel = c->pixel_aspect <= 0.0f ? 1.0f : c->pixel_aspect;
  // A resolution of zero or less counts as 1, which keeps the division below defined; 640 by 480
  // with square pixels gives 1.333.
  const float rx = curr_scene->resolution_x > 0 ? curr_scene->resolution_x : 1.0f;
  const float ry = curr_scene->resolution_y > 0 ? curr_scene->resolution_y : 1.0f;
  LX_Compute_Window_Scale_Values(c, rx / ry * pixel, &fw, &fh);
  // Old contents are released before the reset, and both precede the assignments below, which a
  // later reset could wipe.
  DK_cameraDisposeContents(out);
  DK_cameraInitialize(out);
  // A camera that rides an instance has its eye where the hierarchy puts it.
  LdHVector from, at, up;
  LX_Camera_World_Vectors(c, LX_PLACE_HIERARCHY, &from, &at, &up);
  dk_copy3(out->position, from.x, from.y, from.z);
  dk_copy3(out->interest, at.x, at.y, at.z);
  out->nearDistance = c->hither;
  out->farDistance = std::min(c->yon, 100000.0f);
  out->focalLength = 20.0f;
  out->focalDistance = 20.0f;
  // The larger scaled window side sets the angle: a side of 2 at distance 1 gives half = 1 and a
  // fov of 90 degrees, about 1.571 radians. With atan2 a zero distance needs no division.
  const float half = std::max(c->window_width * fw, c->window_height * fh) * 0.5f;
  out->fov = static_cast<float>(2.0 * std::atan2(static_cast<double>(half), static_cast<double>(c->window_distance)));
  return 1;
}

// The counts are set, not added to, and the result is 0 even for a null scene, so only the counts
// tell what was written.
int LX_SI_Write_CameraAndLights(std::int32_t* cameras, std::int32_t* lights, DK_Scene* scene) {
  *cameras = *lights = 0;
  if (!scene) return 0;
  if (si.options.enable_lights) *lights = lx_si_write_lights(&scene->lights);
  if (si.options.enable_cameras) *cameras = lx_si_write_camera(&scene->camera);
  return 0;
}
