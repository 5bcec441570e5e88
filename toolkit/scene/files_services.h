// What the scene database needs of the script layer: a scene's script
// state. The files library takes it over (pending_files_stubs.cpp holds
// stand-ins). The name translation of binary scene files, which copies of
// whole sub-trees use, is the scene's own (bdf_names.h).
#pragma once
#include <cstdint>

#include "toolkit/scene/bdf_names.h"

struct LX_Scene;

void LX_Script_File_Modules_Init(LX_Scene* scene);
void LX_Script_Shutdown(LX_Scene* scene);
