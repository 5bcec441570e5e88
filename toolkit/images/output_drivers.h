// The output-driver registry: named drivers in order of registration, each
// with its kind, image type, file name, pixel mode, enabled switch,
// quantisation settings and option string. The scene's Lx_Enumerate,
// Lx_Remove, Lx_Rename and Lx_Handle_Name_Exists reach it through the
// functions below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_scene.h"
#include "toolkit/runtime/api/lx_types.h"

struct LX_Output_Driver_Record {
  std::string name;
  LdToken kind = nullptr;       // Lt_FILE once a file type is set
  std::int16_t image_type = 0;  // the file's image-type code (445 TIFF, ...)
  LdToken type_token = nullptr;
  std::string file_name;
  LdToken mode = nullptr;  // Lt_RGB (default) or Lt_RGBA
  bool enabled = true;
  bool quantize = false;
  std::int32_t colours = -1;  // -1: from the option string, else 256
  std::string options;
  std::string description;
};

// The driver of the name, or null (no report).
LX_Output_Driver_Record* LX_Find_Output_Driver(const char* name);
// The drivers in order of registration.
const std::vector<LX_Output_Driver_Record*>& LX_Output_Drivers();
// Removes the driver of the name; false when there is none (no report).
bool LX_Remove_Output_Driver(const char* name);
void LX_Remove_All_Output_Drivers();
// 0, or "ERR_FIND_OUTPUT_DRIVER" / "ERR_EXISTS_OUTPUT_DRIVER" and 1.
int LX_Rename_Output_Driver(const char* caller, const char* name, const char* new_name);
// Calls back as Lx_Enumerate does for each driver whose name matches
// (Lx_Pattern_Match with the match flags; `hide` leaves out internal
// names, those beginning "LUMORA___"); the count of matches, or -1 for a
// malformed pattern. The callback may remove drivers.
int LX_Enumerate_Output_Drivers(const char* pattern, int match_flags, LX_Enum_Callback callback,
                                std::int32_t client_param, void* client_data, bool hide = false);
