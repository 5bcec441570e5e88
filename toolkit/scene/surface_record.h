// The surface (material) record of a scene, its client-callback record and
// the operations on the scene's surface list: lookup, creation, copies,
// comparison, deletion and enumeration. The surfaces library implements
// them; the built-in surfaces "default" and the inherited-surface marker
// exist in every scene.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_types.h"

struct Comm_Type;
struct LdSnapShotImage;
struct LdSurfTxtr;
struct LdColorMap;
struct LX_Chrome_Params;
struct LX_CubicalEnvMap_Params;
struct LX_SphEnvMap_Params;
struct LX_ReflectMap_Params;
struct LX_RenderModel_Params;

// The record a surface or texture hands its client callback: event 0 when
// the item is deleted (2 for a texture whose image node goes), its name, its
// kind token and the two client parameters.
struct LX_DisplayList_Callback_Info;
using LX_DisplayList_Info_Callback = void (*)(LX_DisplayList_Callback_Info* info, void* scratch);
struct LX_DisplayList_Callback_Info {
  std::int16_t event;
  const char* name;
  LdToken kind;
  std::int32_t param1;
  std::int32_t param2;
  LX_DisplayList_Info_Callback function;
};

// Surface flag bits.
inline constexpr std::uint16_t LX_SURF_HAS_IMAGE_TEXTURE = 0x08;
inline constexpr std::uint16_t LX_SURF_HAS_PROC_TEXTURE = 0x10;
inline constexpr std::uint16_t LX_SURF_AMBIENT_COLOUR = 0x40;
inline constexpr std::uint16_t LX_SURF_SPECULAR_COLOUR = 0x80;
inline constexpr std::uint16_t LX_SURF_SHADOW_CATCHER = 0x100;
inline constexpr std::uint16_t LX_SURF_LUMINOUS_COLOUR = 0x200;

// Token codes a surface stores.
inline constexpr std::int16_t LX_CODE_DISABLED = 489;
inline constexpr std::int16_t LX_CODE_OFF = 271;
inline constexpr std::int16_t LX_CODE_FLAT = 374;
inline constexpr std::int16_t LX_CODE_GOURAUD = 375;
inline constexpr std::int16_t LX_CODE_SMOOTH = 376;
inline constexpr std::int16_t LX_CODE_PHONG = 379;
inline constexpr std::int16_t LX_CODE_BLINN = 380;

struct Surface_Type {
  char* name;                     // owned; unique within the scene
  std::int32_t user_count;        // objects, instances, surface changes, backgrounds
  std::int16_t pass_to_children;  // 0: descendants do not inherit it
  std::int16_t bdf_save;          // written to binary scene files
  Comm_Type* channels;            // local animation channels
  std::int16_t channels_opened;
  LdSnapShotImage* snapshot;  // owned, or null
  std::uint16_t flags;
  std::int16_t shading_override;  // 489, 271, 374, 375 or 376
  std::int16_t specular_model;    // 379 phong or 380 blinn
  LX_RGBA colour;
  LX_RGBA luminous_colour;
  LX_RGBA ambient_colour;
  LX_RGBA specular_colour;
  LX_CubicalEnvMap_Params* cubical_map;  // owned, or null
  std::int16_t solarize_override;        // 489
  LdColorMap* solarize_colormap;         // shared, or null
  LX_Chrome_Params* chrome;              // owned, or null
  LdSurfTxtr* layers;                    // first texture layer
  LX_ReflectMap_Params* reflection_map;  // owned, or null
  LX_RenderModel_Params* render_model;   // owned, or null
  LX_SphEnvMap_Params* spherical_map;    // owned, or null
  LX_DisplayList_Callback_Info callback;
  float face_opacity;
  float reflect_opacity;
  float edge_opacity;
  float edge_exponent;
  std::int16_t edge_enabled;
  float luminous;
  float ambient;
  float diffuse;
  float specular;
  float reflect;
  float ior;
  std::int16_t fresnel;
  std::int16_t shininess;  // phong
  float phong_metal;
  float c3;  // blinn
  float blinn_ior;
  float blinn_metal;
  Surface_Type* next;
};

// The scene's surface of that name, or null; reports nothing.
Surface_Type* lookup_surface(const char* name);
// lookup_surface reporting ERR_FIND_SURFACE when absent.
Surface_Type* find_surface_ptr(const char* name);
Surface_Type* get_surface_ptr(const char* name, int ignored);
// The surface "default" of the current scene.
Surface_Type* LX_Default_Surface();

// Making, changing, copying, comparing, enumerating and deleting surfaces
// is the surfaces library's (toolkit/surfaces/surface_list.h).

// User counts of the surfaces objects, instances and surface changes link.
void LX_Surface_Ref(Surface_Type* surface);
void LX_Surface_Unref(Surface_Type* surface);
