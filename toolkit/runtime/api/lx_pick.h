// Picking in the toolkit API: selecting instances, or polygons of mesh
// primitives, by name, surface, ray or camera window, and the pick state a
// client reads back.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

// One selected path, from the world instance down to its leaf.
struct LX_Pick_Element {
  std::int16_t picked;   // 1 selected; 0 unpicked (kept until the next pick)
  std::int16_t reason;   // why it last became unpicked (0..6)
  std::int16_t is_new;   // made by the last pick
  std::int16_t changed;  // its polygon selection changed in the last pick
  std::int32_t depth;
  char** names;          // depth + 1 entries; entry 0 null
  LdToken* kinds;        // depth + 1 entries: Lt_OBJECT or Lt_INSTANCE; entry 0 null
  char* leaf_name;
  char* object_name;     // the leaf's master object, or null
  LX_Pick_Element* next;
};

// The pick state of a scene (Lx_Inquire_Pick, Lt_PICKINFO).
struct LX_Pick_Info {
  int picked_changed;
  int unpicked_changed;
  int picked_count;
  int unpicked_count;
  LX_Pick_Element* pick_list;  // oldest first
  LdToken type;                // Lt_INSTANCE or Lt_POLYGON
  LdToken method;
  LdToken select_mode;     // Lt_SELECT, Lt_UNSELECT or Lt_TOGGLE
  LdToken hierarchy_mode;  // Lt_TREE, Lt_BRANCH or Lt_LEAF
  std::int16_t multiselect;
  std::int16_t all_inside;
  void* pick_surface;
  void* pick_instance;
  float ray_origin[4];
  float ray_direction[4];
  float nearest_distance;
  void** nearest_path;
  std::int32_t nearest_depth;
  unsigned char* nearest_polygon;
  unsigned char first_selection;
};

// Items separated by Lt_CMDSEP, ended by Lt_CMDEND: Lt_TYPE, Lt_SELECTMODE,
// Lt_HIERARCHYMODE, Lt_MULTISELECT Lt_ENABLED on/off, Lt_CLEANUP and
// Lt_METHOD with Lt_ALL, Lt_NONE, Lt_INVERT, Lt_BYINSTANCENAME name,
// Lt_BYSURFACENAME name, Lt_BYRAYINTERSECT origin direction (LdVector
// pointers) or Lt_BYWINDOW with Lt_CAMERA name, Lt_IMAGEASPECTRATIO
// pointer, Lt_CROPWINDOW pointer to four floats, Lt_ALLINSIDE Lt_ENABLED
// on/off. 1 after a method was performed.
int Lx_Pick(LdToken token, ...);
// Lt_TYPE, Lt_SELECTMODE, Lt_HIERARCHYMODE (token pointers),
// Lt_MULTISELECT Lt_ENABLED token pointer, Lt_PICKINFO (LX_Pick_Info**),
// Lt_SURFACESOFSELECTED (two char*** the caller frees).
int Lx_Inquire_Pick(LdToken token, ...);
