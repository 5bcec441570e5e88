// The light record and the built-in light "defaultambient": defaults, the
// checks that keep a record consistent, creation, copying, removal,
// attachment to instances, placement in eye space before a frame and the
// console listing.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/hierarchy.h"

struct Comm_Type;
struct LX_Shadowmap_Node;

struct LX_Light_Struct {
  LdToken type;  // Lt_POINT
  Comm_Type* anim_channels;
  std::int16_t channels_opened;
  std::int16_t bdf_save;  // 1
  LX_RGBA colour;         // white
  std::int16_t enabled;   // 1
  float intensity;        // 1
  float unity_distance;   // 0
  LdHVector location;     // 100, 100, 100
  LdHVector shine_at;     // 0, 0, 0
  LdHVector eye_location;
  LdHVector eye_direction;
  std::int16_t dropoff;  // 1
  float cutoff;          // 22.5
  float cos_cutoff;
  float delta;  // 0
  float cos_inner;
  std::int16_t decay;     // 2
  float decay_divisor;    // 0
  std::int16_t diffuse;   // 1
  std::int16_t specular;  // 1
  std::int16_t attached;
  Comm_Type* attached_instance;
  std::int16_t shadow_type;  // 487
  LX_Shadowmap_Node* shadow_maps;
  LX_DisplayList_Request display_list_request;
  std::int32_t display_list_param[2];
  LX_DisplayList_Callback display_list_callback;
  std::int16_t list_selector;
};

inline LX_Light_Struct* LX_Light_Of(const Comm_Type* node) {
  return static_cast<LX_Light_Struct*>(node->payload);
}

// Lights with this prefix are the toolkit's own and never saved.
inline constexpr const char* LX_INTERNAL_LIGHT_PREFIX = "LUMORA___RDL";

void init_light_to_default(LX_Light_Struct* light);
// Location (100, 100, 100), shine-at the origin, distance 173.0.
void default_light_location(LX_Light_Struct* light);
// Repairs a record after a change (reported, never failing) and derives the
// cosines; distance_given keeps a small explicit unity-intensity distance.
void check_light_params(LX_Light_Struct* light, std::int16_t distance_given);
// Creates the light from a copy of source (taking over its channels and
// shadow maps) with a shadow map "default"; 0, or 1 when the name is taken.
int alloc_light(const char* name, const LX_Light_Struct* source, std::int16_t distance_given);
void change_lite_location(const char* name, float x, float y, float z);
void add_default_ambient_light();
void delete_light(Comm_Type* node);
int attach_light(const char* light, const char* instance);
int detach_light(const char* light);
// Detaches every light attached to the instance.
void detach_instance_from_lights(Comm_Type* instance);
// Copies a light under another name; 0 on success.
int LX_Copy_Light(const char* source, const char* target);
// Where the scene places a light: its location and shine-at point through
// its own matrix and the world matrix of the instance it is attached to.
// A directional light's two are directions, turned as the renderer turns
// them (neither moved nor made unit). Its own values, unchanged, when
// nothing places it.
void LX_Light_World_Placement(Comm_Type* light, LdHVector* location, LdHVector* shine_at);
// Eye-space location and direction of every enabled light for the next
// frame (LX_PLACE_HIERARCHY places attached lights through the hierarchy).
void xform_lights_to_eye_space(std::int16_t mode);
// The console listing of one light, or of every light when name is null.
void list_lights(const char* name);
void list_light(Comm_Type* node);
