// The surface record as far as the scene database uses it, and the built-in
// surfaces every scene holds. The surfaces library completes the record and
// takes these functions over.
#pragma once
#include <cstdint>

struct Surface_Type {
  char* name;                      // owned
  std::int32_t user_count;         // objects, instances, surface changes, backgrounds
  std::int16_t pass_to_children;   // 0: descendants do not inherit it
  Surface_Type* next;
};

// The scene's surface of that name, or null; reports nothing.
Surface_Type* lookup_surface(const char* name);
// lookup_surface reporting ERR_FIND_SURFACE when absent.
Surface_Type* find_surface_ptr(const char* name);
// The surface "default" of the current scene.
Surface_Type* LX_Default_Surface();
// Creates "default" (head of the list) and the inherited-surface marker.
void add_default_surface();
// Frees every surface of the current scene and its name table.
void remove_surfaces();
// Removes one surface unless it is built in or in use; 0 when removed.
int delete_surface(Surface_Type* surface);
