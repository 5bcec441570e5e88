// Objects, instances and groups: their records, their creation, the
// instance hierarchy (attach, detach, re-attach), surface links, copies,
// renaming and per-instance light overrides.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/nodes.h"

struct Surface_Type;
struct LX_AutoCubEnvMap_Attributes;
struct LX_AutoReflectMap_Attributes;
struct LdTxtrParam;

// Record handed to a node's display-list callback.
struct LX_DisplayList_Request {
  std::int16_t request;  // 0: the node is being deleted
  const char* name;
  LdToken kind;
};
using LX_DisplayList_Callback = void (*)(LX_DisplayList_Request* request, std::int32_t* answer);

// The payload of an object node (state -1).
struct LX_Object_Struct {
  Surface_Type* surface;     // holds one reference
  LX_Prim_Node* primitives;  // head of the primitive list
  std::int32_t instance_count;
  float* bbox;  // 8 floats, or null
  LX_DisplayList_Request callback_info;
  std::int32_t callback_param[3];
  LX_DisplayList_Callback display_list_callback;
  LdTxtrParam* txtr_params;  // owned, or null
  std::int16_t opened;        // 1
  LdAxes* axes;               // owned
  // Last primitive, for appending; code that unlinks primitives goes
  // through LX_Unlink_Prim so that it never dangles.
  LX_Prim_Node* prim_tail;
};

// Instance attribute flag bits.
inline constexpr std::int16_t LX_ATTR_CASTS_SHADOWS = 1;
inline constexpr std::int16_t LX_ATTR_SHADOWED = 2;
inline constexpr std::int16_t LX_ATTR_HIDDEN = 4;
inline constexpr std::int16_t LX_ATTR_INHERIT_HIDDEN = 8;

struct LX_Light_Override {
  char* light_name;  // owned
  Comm_Type* light;
  std::int16_t illumination;  // 1 on
  std::int16_t diffuse;
  std::int16_t specular;
  LX_Light_Override* prev;
  LX_Light_Override* next;
};

struct LX_Instance_Attributes {
  // Null while default_maps marks the record as one with the default
  // values, not made yet (render_params.h: LX_AutoCubEnvMap_Of and the rest).
  LX_AutoCubEnvMap_Attributes* cubenvmap;
  LX_AutoReflectMap_Attributes* reflectmap;
  std::int16_t culling_override;  // 489 disabled
  std::int16_t flags;             // 3
  std::uint8_t default_maps;      // LX_DEFAULT_CUBENVMAP, LX_DEFAULT_REFLECTMAP
  LX_Light_Override* light_overrides;
};

// The payload of an instance node (state 0 unattached, 1 attached).
struct LX_Instance_Struct {
  Comm_Type* master;      // object node, or null
  Surface_Type* surface;  // null: inherited; holds one reference
  Comm_Type* anim_channels;
  std::int16_t channels_opened;
  LdMatrix* eye_to_prim;
  LX_Instance_Attributes* attributes;  // owned
  // radiosity receptor
  std::int16_t receptor_enabled;
  std::int16_t receptor_double_sided;
  std::int16_t receptor_cap_cylinder;
  std::int16_t receptor_flip_normals;
  std::int16_t receptor_random_angle;
  std::int16_t receptor_random_direction;
  std::int16_t generated_shadow_type;  // 271
  float generated_cutoff;              // 89
  float generated_delta;               // 89
  float generated_distance;            // 0.001
  std::int16_t receptor_count;         // 16
  // area-light emitter
  std::int16_t emitter_enabled;
  LX_RGBA emitter_colour;  // white
  std::int16_t emitter_short[2];
  std::int16_t emitter_shadow_type;  // 843 centroid
  float emitter_intensity;           // 2.5
  std::int32_t emitter_decay;        // 1
  std::int32_t emitter_dropoff;      // 1
  float emitter_cutoff;              // 89
  float emitter_delta;               // 89
  float emitter_distance;            // 0.003
  std::int16_t emitter_samples;      // 16
  LdTxtrParam* txtr_params;  // owned, or null
  std::int16_t picked;
  std::int16_t opened;  // 1
  LdAxes* axes;         // owned
};

inline LX_Object_Struct* LX_Object_Of(const Comm_Type* node) {
  return static_cast<LX_Object_Struct*>(node->payload);
}
inline LX_Instance_Struct* LX_Instance_Of(const Comm_Type* node) {
  return static_cast<LX_Instance_Struct*>(node->payload);
}
// The instance's master object node, or null.
inline Comm_Type* LX_Master_Of(const Comm_Type* instance) {
  return instance->state == -1 ? nullptr : LX_Instance_Of(instance)->master;
}

// --- objects and primitives -------------------------------------------------

Comm_Type* add_object(const char* name);
Comm_Type* create_null_object(const char* name);
LX_Prim_Node* alloc_prim_node(std::int16_t kind);
// Unlinks a primitive from its object's list (the node is not freed).
void LX_Unlink_Prim(Comm_Type* object, LX_Prim_Node* prim);
// Links an unlinked primitive into its object's list just before `before`,
// a primitive of that list.
void LX_Link_Prim_Before(Comm_Type* object, LX_Prim_Node* prim, LX_Prim_Node* before);

// --- instances ---------------------------------------------------------------

Comm_Type* add_instance(const char* object_name, const char* instance_name);
Comm_Type* create_null_instance(const char* name);
Comm_Type* add_world_instance();
Comm_Type* add_light(const char* name, int secondary);

// --- hierarchy ---------------------------------------------------------------

void attach_child(std::int16_t parent_kind, const char* parent, const char* child);
void detach_child(const char* child);
void delete_child_node(Comm_Type* parent, Comm_Type* child);
Comm_Type* search_child_nodes(Comm_Type* parent, Comm_Type* child);
Comm_Type* search_for_parent(Comm_Type* child);
void ReAttachInstance(const char* child, const char* parent, std::int16_t parent_kind);

// --- surfaces, copies, names --------------------------------------------------

void change_instobj_surf_ptr(std::int16_t kind, const char* node_name, const char* surface);
// Both return 0, or 1 after a report.
int LX_Copy_Instance(const char* source, const char* target);
int LX_Copy_Instance_Children(const char* source, const char* target);
void LX_Copy_Disabled_Light_List(Comm_Type* source, Comm_Type* target);
int do_rename(std::int16_t kind, const char* old_name, const char* new_name);

// Surface reference counting.
void LX_Surface_Ref(Surface_Type* surface);
void LX_Surface_Unref(Surface_Type* surface);

// --- light overrides -----------------------------------------------------------

inline constexpr std::int16_t LX_CODE_ILLUMINATION = 568;
inline constexpr std::int16_t LX_CODE_DIFFUSE = 519;
inline constexpr std::int16_t LX_CODE_SPECULAR = 381;

void change_disabled_light(Comm_Type* instance, const char* light, std::int16_t which, std::int16_t value);
int LX_Enumerate_DisabledLights_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                                     std::int32_t client_param, void* client_data);
void unlink_dll_node(Comm_Type** instance, LX_Light_Override* entry);
void delete_disabled_light(Comm_Type* light);

// --- groups ---------------------------------------------------------------------

void append_to_group(std::int16_t member_kind, const char* group, const char* member);
Comm_Type* search_group(std::int16_t kind, Comm_Type* member, Comm_Type** group_out);
void delete_entry(std::int16_t kind, Comm_Type* member);
void delete_node_from_group(std::int16_t kind, const char* member);

// --- primitive starters (during an object definition) ----------------------------

void alloc_polygon(int begin, std::int32_t vertex_count, std::int32_t normal_count);
// Start (finish 0): a surface of revolution with centered flag start1, angle
// start2, rotation subdivision start4 and spline subdivision start3. Finish
// (1): its spline type, tension and point count, and its box.
void alloc_revolve_params(int finish, std::int16_t start1, float start2, std::int16_t profile_kind, float tension,
                          std::int16_t count, std::int16_t start4, std::int16_t start3);
// With begin: a generalized cylinder (capped shape1, path and contour
// subdivisions shape2 and shape3); otherwise one construction step of kind.
void alloc_gencyl_data(float x, float y, float z, std::int32_t int1, std::int32_t int2, std::int16_t kind, int begin,
                       std::int16_t shape1, std::int16_t shape2, std::int16_t shape3);
void alloc_surface_node(Surface_Type* surface);
