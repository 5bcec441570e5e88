// The camera record and the built-in camera "default". The camera
// operations beyond creation, attachment and removal come with the camera
// commands.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/hierarchy.h"

struct Comm_Type;

struct LX_Viewport_Struct {
  float lower_left_y, lower_left_x, upper_right_y, upper_right_x;
};

struct LX_DRT_Struct {
  float values[8];
};

struct LX_Invert_Struct {
  std::int16_t enabled;
  LdHVector origin;
  LdHVector x_point;
  LdHVector y_point;
  std::int16_t node_kind;  // 0 none, 280 object, 281 instance
  Comm_Type* node;
};

struct Camera_Type {
  Comm_Type* node;
  Comm_Type* attached_instance;
  Comm_Type* anim_channels;
  std::int16_t channels_opened;
  std::int16_t bdf_overwrite;
  std::int16_t bdf_save;  // 1
  std::int16_t attached;
  std::int16_t projection;  // 304 perspective
  std::int16_t resolution_x, resolution_y;
  float pixel_aspect;  // -1
  float form_aspect;   // 1
  std::int16_t fit_type;  // 610
  LdHVector look_from;  // 10, 10, 10
  LdHVector look_at;
  LdHVector up;  // 0, 1, 0
  LdHVector world_look_from, world_look_at, world_up;
  float twist;
  float window_width, window_height, window_distance;  // 10 each
  float hither;  // 0.1
  float yon;     // 100000
  float spare1;  // 5
  float spare2;  // 1
  LX_DisplayList_Request display_list_request;
  std::int32_t display_list_param[2];
  LX_DisplayList_Callback display_list_callback;
  LX_Viewport_Struct* viewport;
  LX_DRT_Struct* drtparams;
  LX_Invert_Struct* inversion;
};

inline Camera_Type* LX_Camera_Of(const Comm_Type* node) { return static_cast<Camera_Type*>(node->payload); }

void init_camera_to_default(Camera_Type* camera);
// Creates the camera "default" and makes it the active camera.
void add_default_camera();
// Removes a camera by name ("default" is refused); 0 when removed.
int delete_camera(const char* name);
// Frees a camera node with its record; also used when a scene is emptied.
void delete_camera_node(Comm_Type* node);
// Copies a camera under another name; 0 on success.
int copy_camera(const char* source, const char* target);

// The active camera of the current scene, or null.
Camera_Type* LX_Active_Camera();

// --- the eye (not written yet: camera_eye_default.cpp) ------------------------

// Builds the scene's world_to_eye (and with `inverse` eye_to_world) for the
// camera; mode 396 places a camera attached to an instance through that
// instance's world matrix. 0, or 1 after a report on degenerate eye
// vectors (matrices unchanged).
int setup_eye(Camera_Type* camera, std::int16_t mode, std::int16_t inverse, std::int16_t light,
              std::int16_t environment);
void LX_Alloc_DRT_Struct(Camera_Type* camera);
void LX_Compute_Window_Scale_Values(const Camera_Type* camera, float aspect, float* sx, float* sy);
