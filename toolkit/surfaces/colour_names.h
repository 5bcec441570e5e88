// The colour-name database: the scene's table of named colours, filled from
// the text file "lxcolors.db" the first time a name is needed and grown by
// the client's additions. Names are compared without regard to case.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_types.h"

struct LX_Scene;

// Longest name the table keeps.
inline constexpr int LX_COLOUR_NAME_MAX = 19;

// One entry: byte colour (byte 0 alpha, never used; 1 blue, 2 green, 3 red),
// its owned name and the next (older) entry.
struct LdColorName {
  unsigned char colour[4];
  char* name;
  LdColorName* next;
};

// The scene's table (the scene record's colour-name field): entries newest
// first, whether the database file was loaded into this scene, and an index
// by folded name that always points at the newest entry of that name.
struct LX_Colour_Name {
  LdColorName* head = nullptr;
  std::int16_t loaded = 0;
  std::unordered_map<std::string, LdColorName*> index;
};

// Reads the database file into the current scene's table: 0, or 1 when it
// could not be opened or gave no entry.
int load_lookup_colours();
// Adds an entry at the head. With check non-zero the file is loaded first
// when needed and a name already present is refused. 0 when added.
int alloc_lookup_colour(const char* name, int red, int green, int blue, int check);
// Converts the colour from the model to RGB and adds it with check on.
int alloc_typed_lookup_colour(const char* name, std::int16_t model, float c1, float c2, float c3);
// The newest entry of that name, or null.
LdColorName* lookup_colour_name(const char* name);
// Copies source's colour to target (overwriting or adding it). 0 when done.
int copy_lookup_colour(const char* source, const char* target);
int LX_Copy_Color(const char* source, const char* target);
// Frees every entry of the scene's table.
void remove_colour_list(LX_Scene* scene);
// Enumeration of the names matching pattern, newest first; each callback
// gets the entry as node and its colour as three floats in sub_node. The
// count of matches.
int LX_Enumerate_Colorname_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                                std::int32_t client_param, void* client_data);
// Console listing of the table and of the names a pattern matches.
void show_colours();
void print_colour_info(const LdColorName* entry);
void search_for_colourname(const char* pattern);
int colourname_list_callback(LX_Enum_Info_Struct* info);
