// Named blocks of typed client data attached to a scene.
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_scene.h"

struct LX_Scene;

struct LX_User_Data {
  char* name;
  std::uint16_t tag;  // non-zero entries are saved in binary scene files
  std::int32_t count;
  std::uint16_t type;  // 1..7
  void* data;          // count x element size bytes
};

// Bytes per element of a type, 0 for a type outside 1..7.
int LX_User_Data_Element_Size(unsigned type);
void LX_User_Data_Init(LX_Scene* scene);
// Frees every entry and the array of the scene.
void LX_User_Data_Free(LX_Scene* scene);
int LX_Enumerate_UserData_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                               std::int32_t client_param, void* client_data);
