// LightWave motions in the scene: the key rotation and key times, an
// object's motion as its instance matrix at the first key, the camera
// "lightwave" at the first key of the camera motion, and the frame range.
// Keyframed channels need the toolkit's animation channel commands; until
// this build has them, a motion is placed at its first key and the missing
// animation is reported once per import.
#include <cmath>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/lightwave/lw_messages.h"
#include "translator/importers/lightwave/lw_scene.h"

namespace {

constexpr double kPi = 3.141592653589793;

LdMatrix identity() {
  LdMatrix m{};
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
  return m;
}

LdMatrix multiply(const LdMatrix& a, const LdMatrix& b) {
  LdMatrix out{};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += double(a[r][k]) * double(b[k][c]);
      out[r][c] = float(sum);
    }
  return out;
}

LdMatrix rotation_z(double a) {
  LdMatrix m = identity();
  m[0][0] = float(std::cos(a)), m[0][1] = float(std::sin(a));
  m[1][0] = float(-std::sin(a)), m[1][1] = float(std::cos(a));
  return m;
}
LdMatrix rotation_x(double a) {
  LdMatrix m = identity();
  m[1][1] = float(std::cos(a)), m[1][2] = float(std::sin(a));
  m[2][1] = float(-std::sin(a)), m[2][2] = float(std::cos(a));
  return m;
}
LdMatrix rotation_y(double a) {
  LdMatrix m = identity();
  m[0][0] = float(std::cos(a)), m[0][2] = float(-std::sin(a));
  m[2][0] = float(std::sin(a)), m[2][2] = float(std::cos(a));
  return m;
}

double radians(float degrees) { return double(degrees) * kPi / 180.0; }

}  // namespace

LdMatrix LWS_Key_Rotation(const LWS_Key& key) {
  return multiply(multiply(rotation_z(radians(key.bank)), rotation_x(-radians(key.pitch))),
                  rotation_y(-radians(key.heading)));
}

LdVector LWS_Turn(const LdVector& v, const LdMatrix& m) {
  return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
          v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

std::int32_t LWS_Key_Time(std::int16_t frame, float frames_per_second) {
  if (!(frames_per_second > 0)) return 0;
  const float ticks = float(std::int32_t(frame) * 4800) / frames_per_second;
  return static_cast<std::int32_t>(ticks);
}

float LWS_Field_Of_View(float zoom) {
  const double w = zoom > 0.001f ? 10.0 / zoom : 10.0;
  return float(2.0 * std::atan2(w / 2.0, 5.0) * 180.0 / kPi);
}

void LWS_Reader::Report_Animation_Unavailable() {
  if (animation_reported) return;
  animation_reported = true;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CONVERTER_NOT_AVAILABLE", kLwEntryName, "toolkit call", "Lx_AnimController");
}

void LWS_Reader::Apply_Object_Motion(const std::string& instance) {
  LWS_Motion& motion = scn.object_motion;
  if (instance.empty() || !motion.read || motion.applied || motion.keys.empty()) return;
  motion.applied = true;
  // Keyframes wait for the animation channel commands: the instance is
  // placed at the motion's first key either way.
  if (!lw_import_keyframe0_only && motion.keys.size() > 1) Report_Animation_Unavailable();
  const LWS_Key& key = motion.keys.front();
  LdAxes* axes = nullptr;
  Lx_Inquire_Instance(instance.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND);
  LdVector pivot{0, 0, 0};
  if (axes && axes->origin_valid) pivot = {axes->axes[3][0], axes->axes[3][1], axes->axes[3][2]};
  LdMatrix m = identity();
  m[0][0] = key.scale.x;
  m[1][1] = key.scale.y;
  m[2][2] = key.scale.z;
  m[3][0] = -pivot.x;
  m[3][1] = -pivot.y;
  m[3][2] = -pivot.z;
  m = multiply(m, LWS_Key_Rotation(key));
  m[3][0] += key.position.x;
  m[3][1] += key.position.y;
  m[3][2] += key.position.z;
  Lx_Instance(instance.c_str(), Lt_RESETMATRIX, Lt_CMDEND);
  Lx_Transform(Lt_INSTANCE, instance.c_str(), Lt_POSTMULTIPLY, Lt_MATRIX, &m, Lt_CMDEND);
}

void LWS_Reader::Make_Camera() {
  const LWS_Motion& motion = scn.camera_motion;
  if (!motion.read || motion.keys.empty()) return;
  std::int32_t resolution[2] = {480, 360};
  if (scn.custom_width != -1 && scn.custom_height != -1) resolution[0] = scn.custom_width, resolution[1] = scn.custom_height;
  Lx_Option(Lt_RESOLUTION, resolution, Lt_CMDEND);
  float focal = 5.0f;
  const float w = scn.zoom_factor > 0.001f ? 10.0f / scn.zoom_factor : 10.0f;
  float window[2] = {w, w};
  const LWS_Key& key = motion.keys.front();
  const LdMatrix turn = LWS_Key_Rotation(key);
  LdVector d = LWS_Turn({0, 0, -1}, turn);
  LdVector up = LWS_Turn({0, 1, 0}, turn);
  Lx_Vector_Normalize(&d);
  Lx_Vector_Normalize(&up);
  LdVector from = key.position;
  const float distance = Look_Distance(from);
  LdVector at{from.x + d.x * distance, from.y + d.y * distance, from.z + d.z * distance};
  Lx_Camera("lightwave", Lt_ACTIVE, Lt_CMDSEP, Lt_FOCALLENGTH, &focal, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE4,
            Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDSEP, Lt_LOOKUP, &up, Lt_CMDSEP,
            Lt_PROJECTION, Lt_PERSPECTIVE, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDSEP, Lt_CMDEND);
  Import_IO_SaveHandleName(Lt_CAMERA, "lightwave");
  if (!lw_import_keyframe0_only && (motion.keys.size() > 1 || !scn.zoom_envelope.keys.empty()))
    Report_Animation_Unavailable();
}

void LWS_Reader::Set_Frame_Range() {
  // The frame rate and time range belong to the animation settings.
  Report_Animation_Unavailable();
}
