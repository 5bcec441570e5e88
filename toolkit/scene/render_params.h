// The render parameters the scene record holds, below the renderer that
// uses them: the parameter records of automatic environment maps and shadow
// maps, the per-instance automatic-map attributes with their lists of
// disabled instances, local axes, the surface in effect at an instance and
// the corners of a box. What the database asks of the renderer itself goes
// through the render seam (render_services.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/texture_image_info.h"

struct Comm_Type;
struct LX_Instance_Attributes;
struct Surface_Type;

// Common parameters of automatic cubical environment maps and planar
// reflection maps.
struct LX_AutoEnvMap_Common_Params {
  std::int16_t frame_count;
  std::int16_t resolution;
  std::int16_t antialias_override;
  std::int16_t antialias;
  std::int16_t oversample_x;
  std::int16_t oversample_y;
  std::int16_t culling_override;
  std::int16_t shadows_override;
  std::int16_t shadows;
  std::int16_t texture_override;
  std::int16_t texture;
};

// Shadow-map parameters: the scene's global copy and each map's own.
struct LX_Shadowmap_Common_Params {
  std::int16_t culling_override;
  std::int16_t resolution;
  float attenuation;
  std::int16_t num_samples;
  float res_factor;
  float bias0;
  float bias1;
  float min_size;
  std::int16_t min_samples;
  std::int16_t fix_flags;
  float fix2_delta_z;
};

// A name in an instance's list of instances left out of its automatic map.
struct LX_Disabled_Instance {
  char* name;
  Comm_Type* instance;
  LX_Disabled_Instance* next;
};

// Automatic cubical environment-map attributes of an instance.
struct LX_AutoCubEnvMap_Attributes {
  std::int16_t use_global_values;
  LX_AutoEnvMap_Common_Params params;
  LX_Disabled_Instance* disabled;
  LdVector origin_offset;
  // The map the renderer made: set when made in the current pass, at
  // least one face exists, and the six faces (front, back, left, right,
  // top, bottom), each with its image node. Images are never shared by a
  // copy.
  std::int16_t made_this_pass;
  std::int16_t valid;
  LdTextureImageInfo faces[6];
};

// Automatic planar reflection-map attributes of an instance.
struct LX_AutoReflectMap_Attributes {
  std::int16_t use_global_values;
  LX_AutoEnvMap_Common_Params params;
  LX_Disabled_Instance* disabled;
  // The map the renderer made (as for cubical maps).
  std::int16_t made_this_pass;
  std::int16_t valid;
  LdTextureImageInfo image;
};

void LX_Init_Common_AutoEnvMap_Params(int cubical, LX_AutoEnvMap_Common_Params* params);
void LX_Default_Common_Shadowmap_Params(LX_Shadowmap_Common_Params* params);
void Lx_Init_LdAxes_Structure(LdAxes* axes);
// The record's listing: the three axes, the origin, the scale and the
// three flags, one a line (local_axes_listing.cpp).
void LX_List_LdAxes_Structure(const LdAxes* axes);

// An instance's automatic-map records are made when first written: a new
// instance holds neither and has default_maps mark both as records with
// the default values (most instances never change them, and the two were
// over a third of the heap of a script of many instances). Code that needs
// the values reads them through a view and changes them through _Of; code
// that only looks for a made map may test the bare pointer (a default
// record has none).
inline constexpr std::uint8_t LX_DEFAULT_CUBENVMAP = 1;
inline constexpr std::uint8_t LX_DEFAULT_REFLECTMAP = 2;
// The instance has the record (made or still a default one).
bool LX_Has_AutoCubEnvMap(const LX_Instance_Attributes* attributes);
bool LX_Has_AutoReflectMap(const LX_Instance_Attributes* attributes);
// The record to change: made now when it was a default one; null when the
// instance has none.
LX_AutoCubEnvMap_Attributes* LX_AutoCubEnvMap_Of(Comm_Type* instance);
LX_AutoReflectMap_Attributes* LX_AutoReflectMap_Of(Comm_Type* instance);
// The record to read: the instance's own, a shared record of the default
// values, or null when the instance has none.
const LX_AutoCubEnvMap_Attributes* LX_AutoCubEnvMap_View(const LX_Instance_Attributes* attributes);
const LX_AutoReflectMap_Attributes* LX_AutoReflectMap_View(const LX_Instance_Attributes* attributes);

// Make the record (when the instance has none or a default one) and set
// the default values; a disabled list and a made map are kept.
void Init_AutoCubEnvMap_Attributes(Comm_Type* instance);
void Init_AutoReflectMap_Attributes(Comm_Type* instance);
// The target takes the source's values and disabled list (not its made
// map); nothing changes when the source has no record.
void Copy_AutoCubEnvMap_Attributes(Comm_Type* source, Comm_Type* target);
void Copy_AutoReflectMap_Attributes(Comm_Type* source, Comm_Type* target);
// Frees the record: the instance then has none, not even a default one.
void LX_Free_AutoCubEnvMap_Attributes(Comm_Type* instance);
void LX_Free_AutoReflectMap_Attributes(Comm_Type* instance);
void delete_disabled_instance(Comm_Type* instance);
// Adds the named instance to a disabled-instance list (at the head; a name
// already there only has its instance link refreshed) or removes it (a name
// not in the list is a warning, ERR_DIL_NO_INST). The instance must exist
// (ERR_FIND_INST). 0, or 1 when nothing changed after a report.
int change_disabled_instance(LX_Disabled_Instance** list, const char* name, int remove);
// Lx_Enumerate's walk over the disabled instances of the cubical (cubical
// non-zero) or planar maps of the instances whose names match: the
// instance's name and node, the entry's name and node. Returns the count.
int LX_Enumerate_DisabledInstances_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                                        std::int32_t client_param, void* client_data, int cubical);

// The surface in effect at an instance: its own, else its master object's;
// returns the node that supplied it, or null (and stores nothing).
Comm_Type* DetermineCurrSurfaceOfInstance(Comm_Type* instance, Surface_Type** surface);

// The eight corners of a bounding box of 8 floats (minimum point, maximum
// point), w from the point each takes it from: corner 0 the maximum, 1 the
// minimum, 2 (min, max, min), 3 (max, max, min), 4 (max, min, min),
// 5 (min, max, max), 6 (min, min, max), 7 (max, min, max).
void get_bb_values(const float* box, LdHVector corners[8]);
