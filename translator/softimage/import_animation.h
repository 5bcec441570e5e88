// Function curves as keys of the toolkit's animation controllers; the scene
// camera and lights.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct DK_Fcurve;
struct DK_FcurveKey;
struct DK_Model;
struct DK_Camera;
struct DK_Light;

// Key times are seconds; the toolkit counts ticks of 1/4800 s.
inline constexpr float kSoftTicksPerSecond = 4800.0f;

// One key on the controller per key of the curve; the keys converted (a
// key the toolkit refuses still counts). Rotation curves (degrees) take
// `radians` set. 0 without a controller, curve or keys, and for a curve of
// camera-path keys (warned).
int soft_fcurve_to_controller(const DK_Fcurve* curve, void* controller, bool radians);

// A node's scaling, rotation and translation curves on its instance's
// channels (object animation); its hidden curve hides the instance.
void soft_import_model_animation(const DK_Model* node, const char* instance);
void soft_apply_hidden_curve(const DK_Model* node, const char* instance);

// What the importer reads of a scene camera and of a light. A scene reader
// fills these from its records.
struct Soft_Camera_In {
  float position[3] = {0, 2, 20};
  float interest[3] = {0, 0, 0};
  float orientation[3] = {0, 0, 0};  // yaw, pitch, roll
  float focal_length = 50.0f, f_stop = 5.6f, focal_distance = 20.0f;
  float fov = 0.725f;  // radians
  // Position x, y, z; interest x, y, z; roll; field of view.
  const DK_Fcurve* curves[8] = {};
};
struct Soft_Light_In {
  std::string name;  // empty: none
  bool has_name = false;
  int type = 1;  // 1 point, 2 spot, 3 infinite, 4 sun
  float position[3] = {0, 0, 0};
  float colour[3] = {1, 1, 1};
  float interest[3] = {0, 0, 0};
  float falloff_start = 10000.0f, falloff_end = 10000.0f, shadow_factor = 0.75f;
  float cone = 0.523598f, spread = 0.087266f;  // radians
  int shadow_type = 1;
  int shadow_map_resolution = 500, shadow_filter_size = 10, shadow_filter_step = 2;
  float shadow_fade_start = 0.5f, shadow_fade_rate = 1.0f;
  int disabled = 0;
};

// The scene's camera and its list of lights as the import reads them (a
// scene road calls these after the walk, then the two functions below).
Soft_Camera_In soft_camera_from_dk(const DK_Camera& camera);
std::vector<Soft_Light_In> soft_lights_from_dk(const DK_Light* first);

// The active camera "camera" (with its animation when camera animation is
// imported); one free light per element.
void soft_import_camera(const Soft_Camera_In& camera);
void soft_import_lights(const std::vector<Soft_Light_In>& lights);

// A scene's frames and rate widen the toolkit's animation range; a rate of
// 0 (or not finite) leaves the range alone.
void soft_import_animation_range(float start_frame, float end_frame, float frame_rate, std::int32_t frame_step);
