// The pick state of a scene and the operations on it: the pick list and
// its update rules, the temporary list of paths one pick hit, the walk
// that decides what a pick hits, and the window set-up.
#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/runtime/api/lx_pick.h"

struct Comm_Type;
struct LX_Scene;
struct LX_IndexedPolygons_Struct;

// A path: entries 0 .. depth of a walk's instance stack (entry 1 the world).
using LX_Pick_Path = std::vector<Comm_Type*>;

struct LX_Pick_State {
  LX_Pick_Info info;
  std::vector<LX_Pick_Path> temp;  // paths hit by the running pick, oldest first
  LX_Pick_Path nearest;            // the nearest ray hit's path (empty: none)
  // The camera rectangle of a window pick in progress.
  float window_half_width;
  float window_half_height;
};

// The current scene's pick state, made on first need.
LX_Pick_State* LX_Pick_State_Of_Scene();
void LX_Init_Picking();
void LX_Reset_Picking();

// The list operations.
void Add_Temp_Pick_List_Entry(Comm_Type** path, int depth);
LX_Pick_Element* Add_Instance_To_Pick_List(Comm_Type** path, int depth);
void lx_pick_unselect_all(bool free_bytes);
void lx_pick_cleanup();
void lx_pick_merge_temp_list();
// Whether any mesh primitive of the object has a selected polygon.
bool lx_pick_object_has_selection(const Comm_Type* object);
// The scene database's hooks.
void DeletedInstance_From_Pick_List(const char* name);
void LX_Rename_In_Pick_List(const char* old_name, const char* new_name);
void Update_ReattachedInstance_Pick_State(Comm_Type* instance, std::int16_t kind, Comm_Type* parent,
                                          std::int16_t a, std::int16_t b);

// The walk of a pick; hit tests of each visible instance.
void lx_pick_walk();
// The selection bytes of a mesh, made cleared on first need.
unsigned char* lx_pick_selection_of(LX_IndexedPolygons_Struct* mesh);

// Window picks: a ray through the window's centre (returns 1, the method
// is then a ray pick) or a walk under a temporary camera (returns 0).
struct LX_Pick_Window {
  Comm_Type* camera;
  float aspect;
  const float* crop;
};
int lx_pick_window(const LX_Pick_Window& window);

// The surfaces of the selection: in force at the selected instances and
// below them, and used by the primitives (in polygon mode the selected
// polygons) of their objects. Null-terminated arrays of copied names,
// owned by the caller (Lx_Free_Memory on each name and on the array).
void lx_pick_surfaces_of_selected(char*** in_force, char*** of_objects);
