// The light record and the built-in light "defaultambient". The light
// operations beyond creation, attachment and removal come with the light
// commands.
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

void init_light_to_default(LX_Light_Struct* light);
void add_default_ambient_light();
void delete_light(Comm_Type* node);
int attach_light(const char* light, const char* instance);
int detach_light(const char* light);
// Detaches every light attached to the instance.
void detach_instance_from_lights(Comm_Type* instance);
// Copies a light under another name; 0 on success.
int LX_Copy_Light(const char* source, const char* target);
