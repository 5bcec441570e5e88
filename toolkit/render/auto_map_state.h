// The state of the automatic map being made, shared by the cubical and
// planar map builders (one map at a time, on the rendering thread).
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_AutoCubEnvMap_Attributes;
struct LX_AutoReflectMap_Attributes;
struct LdTextureImageInfo;
struct Camera_Type;

struct LX_Saved_Render_Settings {
  std::int16_t render_level, output_device, background_enabled, field_rendering, quiet, confirm_overwrites;
  std::int16_t shadows, texturing, antialias, antialias_x, antialias_y, culling, close_device;
};

struct LX_Auto_Map_Creation {
  int face = 0;
  LX_AutoCubEnvMap_Attributes* cube = nullptr;
  LX_AutoReflectMap_Attributes* reflect = nullptr;
  bool first_row = false, no_row_yet = true, ended = false;
  int exponent = 0;
  int side = 0;
  std::string camera;  // the camera active before the map
  Comm_Type* instance = nullptr;
  std::int16_t instance_flags = 0;
  LX_Saved_Render_Settings saved{};
  LdHVector mirror_point{0, 0, 0, 1}, mirror_normal{0, 1, 0, 0};
  // The hither distance each face of the last cubical map rendered with
  // (0: the face was too near the box side).
  float face_hither[6] = {0, 0, 0, 0, 0, 0};
};
extern LX_Auto_Map_Creation Lv_Auto_Map;

// The image info rows are captured into now, or null.
LdTextureImageInfo* lx_auto_map_target();
// Hides or shows the instance being mapped (its hidden attribute).
void lx_hide_mapped_instance(bool hide);
// Makes the temporary camera and makes it active, remembering the active
// one; null after a report when a camera of that name exists already.
Camera_Type* lx_make_temp_envmap_camera();
// Renders the scene once with rows going to the map; 1 when the creation
// ended during the render (an abort).
int lx_render_map_view();
// The world matrix of an instance: 0, or 1 when it is outside the hierarchy.
int lx_instance_world_matrix(Comm_Type* instance, LdMatrix* matrix);
// The world box of the visible scene without the instance; 0 when empty.
int lx_scene_box_without(float* box);
