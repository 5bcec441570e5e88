// LightWave motions in the scene: the key rotation and key times, an
// object's motion as its instance matrix at the first key or as TCB keys
// on the instance's translation, Euler rotation and scale channels, the
// camera "lightwave" at its first key and keyed along its motion and zoom
// envelope, and the scene's frame rate and range widened to the file's.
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

// With row vectors the product applies a first and then b. Sums are kept in double and narrowed
// once per element.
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

// A positive angle turns +x towards +y.
LdMatrix rotation_z(double a) {
  LdMatrix m = identity();
  m[0][0] = float(std::cos(a)), m[0][1] = float(std::sin(a));
  m[1][0] = float(-std::sin(a)), m[1][1] = float(std::cos(a));
  return m;
}
// A positive angle turns +y towards +z.
LdMatrix rotation_x(double a) {
  LdMatrix m = identity();
  m[1][1] = float(std::cos(a)), m[1][2] = float(std::sin(a));
  m[2][1] = float(-std::sin(a)), m[2][2] = float(std::cos(a));
  return m;
}
// A positive angle turns +z towards +x.
LdMatrix rotation_y(double a) {
  LdMatrix m = identity();
  m[0][0] = float(std::cos(a)), m[0][2] = float(-std::sin(a));
  m[2][0] = float(std::sin(a)), m[2][2] = float(std::cos(a));
  return m;
}

double radians(float degrees) { return double(degrees) * kPi / 180.0; }

// Brings a tension, continuity or bias into -1 to 1: 3 becomes 1.
float clamp_unit(float v) { return v < -1 ? -1.0f : v > 1 ? 1.0f : v; }

// The extrapolation of an end behaviour: 0 reset, 1 constant (also for
// values LightWave did not define), 2 cycle.
LdToken extrapolation_of(std::int16_t end_behaviour) {
  return end_behaviour == 0 ? Lt_RESET : end_behaviour == 2 ? Lt_CYCLE : Lt_CONSTANT;
}

// One TCB key on a controller; every key sets the controller's
// extrapolation, so the last key's end behaviour is the one that stays.
void add_tcb_key(void* controller, const LWS_Key& key, std::int32_t time, float value) {
  // A missing controller drops the key without a message; the other channels still get theirs.
  if (!controller) return;
  const LdToken extrapolation = extrapolation_of(key.end_behaviour);
  void* keyframe = nullptr;
  LdInt found = 0;
  LdInt t = time;
  float tension = clamp_unit(key.tension), continuity = clamp_unit(key.continuity), bias = clamp_unit(key.bias);
  float zero = 0;
  Lx_AnimController(&found, Lt_CTRLRID, controller, Lt_TYPE, Lt_KFTCB, Lt_CMDSEP, Lt_PREEXTRAPTYPE, extrapolation,
                    Lt_CMDSEP, Lt_POSTEXTRAPTYPE, extrapolation, Lt_CMDSEP, Lt_KEYFRAME, &keyframe, Lt_TIME, &t, Lt_ADD,
                    Lt_TCB, Lt_TENSION, &tension, Lt_TCB, Lt_CONT, &continuity, Lt_TCB, Lt_BIAS, &bias, Lt_TCB,
                    Lt_EASEFROM, &zero, Lt_TCB, Lt_EASETO, &zero, Lt_VALUE, &value, Lt_CMDEND);
}

}  // namespace

LdMatrix LWS_Key_Rotation(const LWS_Key& key) {
  // Positions have z negated, and mirroring z reverses turns about x and y but not about z; hence
  // the minus on pitch and heading alone. A heading of 90 degrees turns the view direction (0, 0,
  // -1) into (1, 0, 0).
  return multiply(multiply(rotation_z(radians(key.bank)), rotation_x(-radians(key.pitch))),
                  rotation_y(-radians(key.heading)));
}

LdVector LWS_Turn(const LdVector& v, const LdMatrix& m) {
  // Only the upper 3 by 3 part is used, so a direction is not shifted by the matrix's translation
  // row.
  return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
          v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

std::int32_t LWS_Key_Time(std::int16_t frame, float frames_per_second) {
  // Written as a negated test so that a NaN rate is caught as well as zero and negative ones.
  if (!(frames_per_second > 0)) return 0;
  // Frame 15 at 30 frames per second gives 2400 ticks. The product fits 32 bits for any 16-bit
  // frame; the fraction left by the division is cut off.
  const float ticks = float(std::int32_t(frame) * 4800) / frames_per_second;
  return static_cast<std::int32_t>(ticks);
}

float LWS_Field_Of_View(float zoom) {
  // The window width at distance 5, as Make_Camera uses it, so still and keyed views agree. Zoom
  // 3.2 gives a width of 3.125 and about 34.7 degrees; a zoom of 0.001 or less falls back to a
  // width of 10, which is 90 degrees.
  const double w = zoom > 0.001f ? 10.0 / zoom : 10.0;
  return float(2.0 * std::atan2(w / 2.0, 5.0) * 180.0 / kPi);
}

void LWS_Reader::Apply_Object_Motion(const std::string& instance) {
  LWS_Motion& motion = scn.object_motion;
  if (instance.empty() || !motion.read || motion.applied || motion.keys.empty()) return;
  // Set before either path runs, so a second call for the same motion does nothing. The flag goes
  // back to false when the motion is cleared for the next object.
  motion.applied = true;
  if (!lw_import_keyframe0_only) {
    Key_Object_Motion(instance, motion);
    return;
  }
  // The first key, whatever its frame, fixes the matrix.
  const LWS_Key& key = motion.keys.front();
  LdAxes* axes = nullptr;
  Lx_Inquire_Instance(instance.c_str(), Lt_LOCALAXES, &axes, Lt_CMDEND);
  LdVector pivot{0, 0, 0};
  // Without a valid origin the pivot stays at zero and the turn goes about the object's own
  // origin.
  if (axes && axes->origin_valid) pivot = {axes->axes[3][0], axes->axes[3][1], axes->axes[3][2]};
  LdMatrix m = identity();
  m[0][0] = key.scale.x;
  m[1][1] = key.scale.y;
  m[2][2] = key.scale.z;
  // The pivot is taken off before the turn and the position added after it, so the object turns
  // about its pivot. At scale 1, with pivot x 1 and position x 5, the point at x 1 goes to 0 and
  // then to 5.
  m[3][0] = -pivot.x;
  m[3][1] = -pivot.y;
  m[3][2] = -pivot.z;
  m = multiply(m, LWS_Key_Rotation(key));
  m[3][0] += key.position.x;
  m[3][1] += key.position.y;
  m[3][2] += key.position.z;
  // The transform multiplies onto the present matrix, so without the reset the old placement would
  // stay in the result.
  Lx_Instance(instance.c_str(), Lt_RESETMATRIX, Lt_CMDEND);
  Lx_Transform(Lt_INSTANCE, instance.c_str(), Lt_POSTMULTIPLY, Lt_MATRIX, &m, Lt_CMDEND);
}

void LWS_Reader::Key_Object_Motion(const std::string& instance, const LWS_Motion& motion) {
  const char* name = instance.c_str();
  Lx_AddDefaultAnimationChannels(Lt_INSTANCE, name, Lt_ALL, Lt_CMDEND);
  // The rotation channels are replaced before their pointers are fetched below, so that the keys
  // go to the Euler channels.
  Lx_Instance(name, Lt_REPLACECHANNELS, Lt_EULERROTATE, Lt_CMDEND);
  std::int32_t order = 8;  // z, then x, then y: bank, pitch, heading
  Lx_Instance(name, Lt_EULERORDER, &order, Lt_CMDEND);
  Import_IO_Instance_Channels ids;
  // Without its channels the motion is given up (it still counts as applied).
  if (!Import_IO_Get_DefaultAnimationChannelPtrs(name, &ids)) return;
  for (const LWS_Key& key : motion.keys) {
    const std::int32_t t = LWS_Key_Time(key.frame, scn.frames_per_second);
    // The order must match the slots of ids: translation, scale, then the turns about x, y and z
    // in radians, with the signs used in LWS_Key_Rotation.
    const float values[9] = {key.position.x,
                             key.position.y,
                             key.position.z,
                             key.scale.x,
                             key.scale.y,
                             key.scale.z,
                             float(-radians(key.pitch)),
                             float(-radians(key.heading)),
                             float(radians(key.bank))};
    for (int k = 0; k < 9; ++k)
      if (ids.channel[k]) add_tcb_key(ids.controller[k], key, t, values[k]);
  }
  Import_IO_OptimizeTransformationChannels(name);
}

// The camera at key i: look-from, look-at, up; the look-at distance is
// measured from the first key for every key.
void LWS_Reader::Camera_At_Key(std::size_t i, LdVector* from, LdVector* at, LdVector* up) {
  const LWS_Motion& motion = scn.camera_motion;
  std::int32_t resolution[2] = {480, 360};
  // Both sizes must be given; a single one is ignored and 480 by 360 is used.
  if (scn.custom_width != -1 && scn.custom_height != -1)
    resolution[0] = scn.custom_width, resolution[1] = scn.custom_height;
  Lx_Option(Lt_RESOLUTION, resolution, Lt_CMDEND);
  const LWS_Key& key = motion.keys[i];
  const LdMatrix turn = LWS_Key_Rotation(key);
  // The view runs along -z because the z of positions is negated.
  LdVector d = LWS_Turn({0, 0, -1}, turn);
  *up = LWS_Turn({0, 1, 0}, turn);
  Lx_Vector_Normalize(&d);
  Lx_Vector_Normalize(up);
  // Measured once and then kept, which holds the look-at point at one distance through the whole
  // motion. A negative value means not yet measured.
  if (camera_distance < 0) camera_distance = Look_Distance(motion.keys.front().position);
  *from = key.position;
  *at = {from->x + d.x * camera_distance, from->y + d.y * camera_distance, from->z + d.z * camera_distance};
}

void LWS_Reader::Make_Camera() {
  const LWS_Motion& motion = scn.camera_motion;
  if (!motion.read || motion.keys.empty()) return;
  float focal = 5.0f;
  const float w = scn.zoom_factor > 0.001f ? 10.0f / scn.zoom_factor : 10.0f;
  float window[2] = {w, w};
  LdVector from, at, up;
  // Forgets the distance of an earlier camera, so that Camera_At_Key measures anew; Animate_Camera
  // then reuses the distance found for the still camera.
  camera_distance = -1;
  Camera_At_Key(0, &from, &at, &up);
  Lx_Camera("lightwave", Lt_ACTIVE, Lt_CMDSEP, Lt_FOCALLENGTH, &focal, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE4,
            Lt_CMDSEP, Lt_LOOKFROM, &from, Lt_CMDSEP, Lt_LOOKAT, &at, Lt_CMDSEP, Lt_LOOKUP, &up, Lt_CMDSEP,
            Lt_PROJECTION, Lt_PERSPECTIVE, Lt_CMDSEP, Lt_WINDOW, window, Lt_CMDSEP, Lt_CMDEND);
  Import_IO_SaveHandleName(Lt_CAMERA, "lightwave");
  if (!lw_import_keyframe0_only) Animate_Camera();
}

void LWS_Reader::Animate_Camera() {
  const LWS_Motion& motion = scn.camera_motion;
  Lx_AddDefaultAnimationChannels(Lt_CAMERA, "lightwave", Lt_ALL, Lt_CMDEND);
  Import_IO_Camera_Channels ids;
  if (!Import_IO_Get_DefaultCameraAnimationChannelPtrs("lightwave", &ids)) return;
  for (std::size_t i = 0; i < motion.keys.size(); ++i) {
    const LWS_Key& key = motion.keys[i];
    LdVector from, at, up;
    Camera_At_Key(i, &from, &at, &up);
    const std::int32_t t = LWS_Key_Time(key.frame, scn.frames_per_second);
    // Look-from, look-at, then the negated bank. The bank stays in degrees here, unlike the
    // radians of the object channels.
    const float values[7] = {from.x, from.y, from.z, at.x, at.y, at.z, -key.bank};
    for (int k = 0; k < 7; ++k)
      if (ids.channel[k]) add_tcb_key(ids.controller[k], key, t, values[k]);
  }
  // The zoom envelope has keys and times of its own. Its zoom factor sits in position.x of each
  // key and is turned into a field of view for the eighth channel.
  if (scn.zoom_envelope.read && !scn.zoom_envelope.keys.empty() && ids.channel[7])
    for (const LWS_Key& key : scn.zoom_envelope.keys)
      add_tcb_key(ids.controller[7], key, LWS_Key_Time(key.frame, scn.frames_per_second),
                  LWS_Field_Of_View(key.position.x));
  Import_IO_OptimizeCameraTransformationChannels("lightwave");
}

void LWS_Reader::Set_Frame_Range() {
  LdInt start = 0, end = 0;
  Lx_Inquire_Animation(Lt_STARTTIME, &start, Lt_CMDSEP, Lt_ENDTIME, &end, Lt_CMDEND);
  // The rate is cut to a whole number, so 29.97 becomes 29, and is at least 1. Key times and the
  // range below still use the uncut rate.
  LdInt rate = static_cast<LdInt>(scn.frames_per_second);
  if (rate < 1) rate = 1;
  Lx_Animation(Lt_FRAMERATE, &rate, Lt_CMDEND);
  // The range only widens.
  const auto ticks = [&](std::int32_t frame) {
    const double t = double(float(frame) / scn.frames_per_second * 4800.0f);
    // Limits the value before the cast, because converting a double outside the integer's range is
    // undefined.
    return static_cast<LdInt>(t > 2147483520.0 ? 2147483520.0 : t < -2147483520.0 ? -2147483520.0 : t);
  };
  LdInt s = ticks(scn.first_frame), e = ticks(scn.last_frame);
  // With a scene range of 0 to 4800 and frames 1 to 60 at 30 per second, the start of about 160 is
  // ignored and the end becomes 9600.
  if (s < start) Lx_Animation(Lt_STARTTIME, &s, Lt_CMDEND);
  if (e > end) Lx_Animation(Lt_ENDTIME, &e, Lt_CMDEND);
}
