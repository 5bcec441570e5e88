// The scene database's seam into the binary scene file and script library,
// which sits above it: a scene's script state when the scene is made and
// deleted, and the name translation of the binary scene file, which copies
// of whole sub-trees use to give every copied node a unique name. Filled by
// the files library at start-up (toolkit/runtime/seam.h); it does not exist
// yet. Defaults: a new scene's script state is cleared with the error limit
// 100; the name translation works on its own table.
#pragma once
#include <cstdint>

struct LX_Scene;

struct LX_Scene_Files_Seam {
  void (*script_modules_init)(LX_Scene* scene);
  void (*script_shutdown)(LX_Scene* scene);
  // Forgets every recorded translation.
  void (*translate_name_init)();
  void (*make_name_unique_init)();
  void (*make_name_unique_free)();
  // Writes into out (256 bytes) "%s#%d" from name (cut at its last '#')
  // with the first number no node of the kind has, and records the
  // translation.
  void (*make_name_unique)(const char* kind_word, std::int16_t kind_code, const char* name, char* out,
                           const char* file_path);
  // The new name recorded for the kind and old name, or the name itself.
  const char* (*translate_name)(std::int16_t kind_code, const char* name);
  // Records that old_name of the kind is called new_name from now on.
  void (*translate_name_alloc)(const char* kind_word, std::int16_t kind_code, const char* old_name,
                               const char* new_name, int end);
};
extern LX_Scene_Files_Seam Lv_Scene_Files_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Scene_Files_Seam Lv_Scene_Files_Seam_Defaults;
