// What the scene database needs of the surfaces library beyond the built-in
// surface and texture: colour names, filters, copies and comparisons,
// enumerations and texture-projection records, all defined by the surfaces
// library (toolkit/surfaces; the texture ones are still stand-ins there).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"

struct LX_Scene;
struct Lx_TxtrParam;

void default_ewa_filter();
void remove_colour_list(LX_Scene* scene);
int LX_Copy_Color(const char* source, const char* target);
int LX_Copy_Surface(const char* source, const char* target);
int LX_Copy_Texture(const char* source, const char* target);
int LX_Compare_Textures(const char* name1, const char* name2);
int LX_Compare_Surfaces(const char* name1, const char* name2);
int LX_Enumerate_Surface_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                              std::int32_t client_param, void* client_data, int hide);
int LX_Enumerate_Colorname_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                                std::int32_t client_param, void* client_data);
int LX_Enumerate_SurfTxtr_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                               std::int32_t client_param, void* client_data);

// Texture-projection records of objects and instances.
void init_txtr_params(Lx_TxtrParam** link);
void LX_Free_Txtr_Params(Lx_TxtrParam** link);
void LX_Copy_Txtr_Params(Lx_TxtrParam* target, const Lx_TxtrParam* source);
