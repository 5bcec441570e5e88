// What the scene database needs of the binary scene file and script layer:
// a scene's script state (through the runtime's script seam), and the name
// translation that copies of whole sub-trees use. The files library takes
// the translation over (pending_files_stubs.cpp holds stand-ins).
#pragma once
#include <cstdint>

#include "toolkit/runtime/script_services.h"

struct LX_Scene;

void LX_BDF_TranslateNameInit();
void LX_BDF_MakeNameUniqueInit();
void LX_BDF_MakeNameUniqueFree();
// Writes into out (256 bytes) "%s#%d" from name (cut at its last '#') with
// the first number no node of the kind has, and records the translation.
void LX_BDF_MakeNameUnique(const char* kind_word, std::int16_t kind_code, const char* name, char* out,
                           const char* file_path);
// The new name recorded for the kind and old name, or the name itself.
const char* LX_BDF_TranslateName(std::int16_t kind_code, const char* name);
void LX_BDF_TranslateNameAlloc(const char* kind_word, std::int16_t kind_code, const char* old_name,
                               const char* new_name, int end);
