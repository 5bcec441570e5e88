// The scene's surface list as the surfaces library keeps it: the surface
// defaults, creation, the built-in surfaces, release, replacement, deletion,
// copies, comparisons and enumeration. The record and its lookups are the
// scene database's (toolkit/scene/surface_record.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/scene/surface_record.h"

// Every default into a caller's record; no sub-block, layer or channel.
void init_surface_to_default(Surface_Type* record);
// Clears the sub-block, layer, channel and snapshot links without freeing.
void clear_surface_substructs(Surface_Type* record);
// A new surface copied from the template (the defaults when null), appended
// to the list; null after ERR_SURF_ALLOCD when the name is taken.
Surface_Type* alloc_surface(const char* name, const Surface_Type* templ);
// Creates "default" (head of the list) and the inherited-surface marker.
void add_default_surface();
// Releases the solarize colour map, sub-blocks, layers, snapshot, name and
// channels; with free_record the record too (and the scene's count goes
// down).
void free_surface_structs(Surface_Type* record, int free_record);
// Loads a record's data into the named surface, which takes over its blocks.
void replace_surface_data(const char* name, Surface_Type* record);
// Removes one surface unless it is built in or in use; 0 when removed.
int delete_surface(Surface_Type* surface);
// Frees every surface of the current scene and its name table.
void remove_surfaces();

// Copy under another name (overwriting an existing target); 0 when done.
int LX_Copy_Surface(const char* source, const char* target);
// 1 when the two surfaces are equal in every stored value, else 0.
int LX_Compare_Surfaces(const char* name1, const char* name2);
// Enumeration of the surfaces (the marker is always hidden, every
// "LUMORA___" name when hide is set); the count.
int LX_Enumerate_Surface_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                              std::int32_t client_param, void* client_data, int hide);
