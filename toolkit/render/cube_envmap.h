// Automatic cubical environment maps and planar reflection maps: the pass
// that makes the due maps before a frame, the making of one instance's
// map, the capture of rendered rows into map images, the end of a map's
// creation, the saving of maps as TIFF images (with a ".cub" face list for
// cubical maps) and the cube-face geometry of the lookup.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LX_AutoCubEnvMap_Attributes;
struct LX_AutoReflectMap_Attributes;
struct LX_AutoEnvMap_Common_Params;
struct LX_Image_Node;
struct LdTextureImageInfo;

// The face table: file suffixes and list keys in face order (front, back,
// left, right, top, bottom).
extern const char* const cubical_camera_suffixes[6];
extern const char* const cubical_side_names[6];

// The reserved name of the camera the maps render through.
inline constexpr const char* LX_TEMP_ENVMAP_CAMERA = "LUMORA___TEMP_ENVMAP_CAMERA";

// Set while a cubical or a planar map renders.
extern std::int16_t Lv_Rendering_Cube_Env_Map;
extern std::int16_t Lv_Rendering_Reflect_Map;

// The face bit (1 +z, 2 +x, 4 +y, 8 -x, 16 -y, 32 -z) of a direction and
// its point on the cube of half-size 0.5; 0 for a zero or non-finite
// direction. The largest coordinate decides; ties go to z, then y.
int cube_face_of_direction(const float* direction, float* point);
// Face index (0..5) of a face bit, -1 for anything else.
int LX_Cube_Face_Bit_Index(int bit);
// (s, t) of a cube point on face 0..5, each clamped to 0 .. 0.999999.
void cube_face_coordinates(int face, const float* point, float* s, float* t);

// Runs passes of LX_Create_Automatic_Environment_Maps while a pass made
// more than one map and passes remain; returns the count of the last pass.
int LX_Create_All_Automatic_Environment_Maps();
// One pass over the surfaces and instances; the number of maps made.
int LX_Create_Automatic_Environment_Maps(int pass);
// One instance's maps: 0 done or nothing to do, 1 failure or abort.
int LX_Create_AutoCubEnvMap(Comm_Type* instance, LX_AutoCubEnvMap_Attributes* attributes);
int LX_Create_AutoReflectMap(Comm_Type* instance, LX_AutoReflectMap_Attributes* attributes, std::int16_t mirror_count,
                             const float* mirror_point, const float* mirror_normal);
// The mirror plane (world point and unit normal, four floats each) of the
// planar map being made; 1 while one renders, else 0.
int LX_Auto_ReflectMap_GetPlaneParams(float* point, float* normal);
// Saves the scene's render settings and applies the map's; the map's
// resolution is rounded up to a power of two, at most 4096. The exponent.
int save_render_settings_for_auto_map(LX_AutoEnvMap_Common_Params* params);
// Row capture for the map being made: colours are (r, g, b, a) floats,
// width of them, or null (zeros). Rows outside the image are dropped.
void LX_AutoEnvMap_Store_Scanline(int row, const float* colours, int width);
// Frees the face images of the named instance (null: every instance).
int LX_Flush_Instance_CubEnvMaps(const char* instance);
int LX_Flush_Instance_ReflectMaps(const char* instance);
// The highest power-of-two exponent used for a map side (4096).
inline constexpr int LX_MAP_MAX_EXPONENT = 12;

// Saving (envmap_files.cpp): the six faces as TIFF images and the ".cub"
// list; 1 on success, 0 on failure (reported).
int write_cub_face_list(const char* path, Comm_Type* instance, LX_AutoCubEnvMap_Attributes* attributes);
int save_reflect_map_tiff(const char* path, LX_AutoReflectMap_Attributes* attributes);
int save_image_as_tiff(const char* path, LX_Image_Node* image);
// The API calls: make the map when it is not valid or force is set, then
// save it; *saved is 1 when the files were written. 0, or 1 on failure.
int Lx_Make_CubicalEnvMap(const char* instance_name, const char* path, int force, int* saved, int end);
int Lx_Make_PlanarReflectMap(const char* instance_name, const char* path, int force, int* saved, int end);
