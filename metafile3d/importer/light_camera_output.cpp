// Light and camera output: the pending light or camera with the LightData,
// CameraPlacement and CameraRange that followed it, placed by the current
// level's matrix once (lights and cameras hang under no instance).
#include <cmath>
#include <string>

#include "metafile3d/importer/output_common.h"
#include "metafile3d/importer/outputs.h"
#include "metafile3d/reader/view_records.h"

using namespace qd3d_out;

namespace {

// Turns the pending light or camera into Lx_Light and Lx_Camera calls. Apart from the ambient
// light, each output function takes its record from a pending slot, places it with the matrix of
// the current level and adds the shared light, placement or range data, which must therefore be
// filled in beforehand. An empty slot is not an error: the function returns 1 without output. The
// light settings come through common(), and the three camera kinds differ only in the window,
// focal length and projection they hand to camera().
LdVector transformed(const float* p, const LdMatrix& m) {
  LdVector in{p[0], p[1], p[2]}, out{};
  Lx_Vector_Transform(1, 1, 1, 1, 1, 1, &in, &m, &out);
  return out;
}

// The highest attenuation term above zero decides, whatever its size: {1, 0.5, 0} gives 1, {0, 1,
// 0.2} gives 2 and {1, 0, 0} gives 0.
std::int32_t decay_code(const float* attenuation) {
  if (attenuation[2] > 0.0f) return 2;
  return attenuation[1] > 0.0f ? 1 : 0;
}

struct Common {
  float colour[3];
  LdToken state;
  float brightness;
};

// Returns copies, so each caller has its own storage whose addresses it can pass to Lx_Light. A
// state that was not given counts as on.
Common common() {
  const QD3D_Light_Data& d = parsed_light_data;
  return {{d.colour[0], d.colour[1], d.colour[2]}, d.state ? d.state : Lt_ON, d.brightness};
}

// Null for an empty slot. The caller must name the record type that belongs to the slot, since the
// cast checks nothing.
template <class T>
const T* pending(const QD3D_Object_Slot& slot) {
  return reinterpret_cast<const T*>(slot.object);
}

// A null focal leaves the focal length out of the call, as the orthographic camera needs; a null
// look_from takes the location of the placement data.
void camera(const char* base, float* focal, float window_w, float window_h, LdToken projection,
            const float* look_from) {
  const LdMatrix m = level_matrix(QD3D_GetStackTop());
  const QD3D_Camera_Placement& pl = parsed_camera_placement_data;
  LdVector from = transformed(look_from ? look_from : pl.location, m);
  LdVector at = transformed(pl.point_of_interest, m);
  LdVector up = transformed(pl.up, m);
  float clipping[2] = {parsed_camera_range_data.hither, parsed_camera_range_data.yon};
  float window[2] = {window_w, window_h};
  const std::string name = Import_IO_MakeAndSaveUniqueName(Lt_CAMERA, base);
  // The argument list is fixed when compiled, so leaving out one option takes a second call.
  if (focal)
    Lx_Camera(name.c_str(), Lt_CLIPPING, clipping, Lt_CMDSEP, Lt_FOCALLENGTH, focal, Lt_CMDSEP, Lt_LOOKFROM, &from,
              Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDSEP, Lt_LOOKUP, &up, Lt_CMDSEP, Lt_PROJECTION, projection, Lt_CMDSEP,
              Lt_FORMMAPPINGTYPE, Lt_TYPE3, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDSEP, Lt_CMDEND);
  else
    Lx_Camera(name.c_str(), Lt_CLIPPING, clipping, Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at,
              Lt_CMDSEP, Lt_LOOKUP, &up, Lt_CMDSEP, Lt_PROJECTION, projection, Lt_CMDSEP, Lt_FORMMAPPINGTYPE,
              Lt_TYPE3, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDSEP, Lt_CMDEND);
}

}  // namespace

// The light has no position, so no matrix is applied. Its name is fixed, so each ambient light in
// a file addresses the same light.
int QD3D_OutputAmbientLightToRenderer() {
  Common c = common();
  Lx_Light("defaultambient", Lt_COLOR, Lt_RGB, c.colour, Lt_CMDSEP, Lt_ENABLED, c.state, Lt_CMDSEP, Lt_INTENSITY,
           &c.brightness, Lt_CMDSEP, Lt_MODEL, Lt_AMBIENT, Lt_CMDSEP, Lt_CMDEND);
  return 1;
}

int QD3D_OutputDirectionalLightToRenderer() {
  const auto* light = pending<MF3DDirectionalLightObj>(parsed_directional_light_data);
  if (!light) return 1;
  const LdMatrix m = level_matrix(QD3D_GetStackTop());
  // The direction turned by the matrix (no translation), then reversed.
  static const float kOrigin[3] = {0, 0, 0};
  const LdVector tip = transformed(light->direction, m), base = transformed(kOrigin, m);
  // Subtracting the moved origin cancels the translation. With a pure shift of (5, 0, 0),
  // direction (0, 0, -1) gives tip (5, 0, -1) and base (5, 0, 0), so the result is (0, 0, 1).
  LdVector direction{-(tip.x - base.x), -(tip.y - base.y), -(tip.z - base.z)};
  Common c = common();
  const std::string name = Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, "directional light");
  Lx_Light(name.c_str(), Lt_COLOR, Lt_RGB, c.colour, Lt_CMDSEP, Lt_ENABLED, c.state, Lt_CMDSEP, Lt_INTENSITY,
           &c.brightness, Lt_CMDSEP, Lt_SHINEDIR, &direction, Lt_CMDSEP, Lt_MODEL, Lt_DIRECTION, Lt_CMDSEP, Lt_CMDEND);
  return 1;
}

int QD3D_OutputPointLightToRenderer() {
  const auto* light = pending<MF3DPointLightObj>(parsed_point_light_data);
  if (!light) return 1;
  LdVector location = transformed(light->location, level_matrix(QD3D_GetStackTop()));
  std::int32_t decay = decay_code(light->attenuation);
  Common c = common();
  const std::string name = Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, "point light");
  Lx_Light(name.c_str(), Lt_COLOR, Lt_RGB, c.colour, Lt_CMDSEP, Lt_ENABLED, c.state, Lt_CMDSEP, Lt_INTENSITY,
           &c.brightness, Lt_CMDSEP, Lt_SHINEFROM, &location, Lt_CMDSEP, Lt_DECAY, &decay, Lt_CMDSEP, Lt_MODEL,
           Lt_POINT, Lt_CMDSEP, Lt_CMDEND);
  return 1;
}

int QD3D_OutputSpotLightToRenderer() {
  const auto* light = pending<MF3DSpotLightObj>(parsed_spot_light_data);
  if (!light) return 1;
  LdVector d{light->direction[0], light->direction[1], light->direction[2]};
  Lx_Vector_Normalize(&d);
  // The toolkit is given a point to shine at, so one is set 50 units along the unit direction.
  // From (1, 2, 3) with direction (0, 0, -2) it is (1, 2, -47). It is computed before the matrix,
  // so both ends of the beam are transformed alike.
  const float aim_point[3] = {light->location[0] + 50.0f * d.x, light->location[1] + 50.0f * d.y,
                              light->location[2] + 50.0f * d.z};
  // Radians become degrees: an outer angle of pi/4 gives a cutoff of 45.
  float cutoff = static_cast<float>(double(light->outerAngle) * 180.0 / M_PI);
  float delta = 0.0f;
  std::int32_t dropoff = 0;  // None and unknown fall-offs: no dropoff given
  switch (light->fallOff) {
    case 1:
    case 2:
      delta = cutoff - static_cast<float>(double(light->hotAngle) * 180.0 / M_PI);
      // The soft edge is at least 5 degrees wide: outer 45 and hot 30 give 15, while hot 43 gives
      // 2 and is raised to 5. A hot angle beyond the outer one also ends at 5.
      if (delta < 5.0f) delta = 5.0f;
      dropoff = 1;
      break;
    case 3: dropoff = 100; break;
  }
  const LdMatrix m = level_matrix(QD3D_GetStackTop());
  LdVector location = transformed(light->location, m), at = transformed(aim_point, m);
  std::int32_t decay = decay_code(light->attenuation);
  Common c = common();
  const std::string name = Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, "spot light");
  Lx_Light(name.c_str(), Lt_COLOR, Lt_RGB, c.colour, Lt_CMDSEP, Lt_ENABLED, c.state, Lt_CMDSEP, Lt_INTENSITY,
           &c.brightness, Lt_CMDSEP, Lt_CUTOFF, &cutoff, Lt_CMDSEP, Lt_DECAY, &decay, Lt_CMDSEP, Lt_DELTA, &delta,
           Lt_CMDSEP, Lt_SHINEFROM, &location, Lt_CMDSEP, Lt_SHINEAT, &at, Lt_CMDSEP, Lt_MODEL, Lt_SPOT, Lt_CMDSEP,
           Lt_CMDEND);
  // The toolkit takes dropoffs of 1 or more; 0 leaves the light's own.
  if (dropoff) Lx_Light(name.c_str(), Lt_DROPOFF, &dropoff, Lt_CMDSEP, Lt_CMDEND);
  return 1;
}

int QD3D_OutputOrthoCameraToRenderer() {
  const auto* cam = pending<MF3DOrthographicCameraObj>(parsed_orthographic_camera_data);
  if (!cam) return 1;
  // The absolute differences keep the window positive when the sides are swapped: left -2 and
  // right 3 give a width of 5, as do left 3 and right -2.
  camera("orthographic camera", nullptr, std::fabs(cam->right - cam->left), std::fabs(cam->top - cam->bottom),
         Lt_ORTHOGRAPHIC, nullptr);
  return 1;
}

int QD3D_OutputViewPlaneCameraToRenderer() {
  const auto* cam = pending<MF3DViewPlaneCameraObj>(parsed_viewplane_camera_data);
  if (!cam) return 1;
  float focal = cam->viewPlane;
  // The record holds half extents, so a half width of 1.5 becomes a window 3 wide; the view plane
  // distance serves as the focal length.
  camera("viewplane camera", &focal, 2.0f * cam->halfWidth, 2.0f * cam->halfHeight, Lt_PERSPECTIVE, nullptr);
  return 1;
}

int QD3D_OutputViewAngleAspectCameraToRenderer() {
  auto* cam = reinterpret_cast<MF3DViewAngleAspectCameraObj*>(parsed_viewangleaspect_camera_data.object);
  if (!cam) return 1;
  float focal = 1.0f;
  if (!(cam->fieldOfView > 0.0f)) cam->fieldOfView = 0.01f;
  if (cam->fieldOfView >= 180.0f) cam->fieldOfView = 179.99f;
  const float t = std::tan(cam->fieldOfView) * focal * 2.0f;
  // An aspect ratio of 0 or less has no window; it is taken as square.
  const float aspect = cam->aspectRatio > 0.0f ? cam->aspectRatio : 1.0f;
  // The shorter side of the window is t: an aspect of 0.5 gives t by 2t, and an aspect of 2 gives
  // 2t by t.
  if (aspect < 1.0f) camera("viewplane camera", &focal, t, t / aspect, Lt_PERSPECTIVE, nullptr);
  else camera("viewplane camera", &focal, t * aspect, t, Lt_PERSPECTIVE, nullptr);
  return 1;
}
