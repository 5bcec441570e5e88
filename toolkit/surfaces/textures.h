// The textures of a scene as the surfaces library keeps them: the built-in
// texture "default", removal, copies, comparisons, the texture layers'
// enumeration and the set-up of the texture code and its EWA filter. The
// record and its lookup are the scene database's
// (toolkit/scene/texture_record.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/scene/texture_record.h"

struct Comm_Type;

void add_default_texture();
// Removes a texture node unless surfaces still use it.
void delete_texture_node(Comm_Type* node);
// Removes every texture node of the current scene.
void FreeTextures();
void init_texture_code();
void default_ewa_filter();
// Copy under another name; 0 when done.
int LX_Copy_Texture(const char* source, const char* target);
// 1 when the two textures are equal, else 0.
int LX_Compare_Textures(const char* name1, const char* name2);
// Enumeration of the texture layers of the surfaces; the count.
int LX_Enumerate_SurfTxtr_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                               std::int32_t client_param, void* client_data);
