// What the runtime and the scene database need of the script layer, which
// sits above them in the files library: a table of functions that library
// installs when it starts (the first Lx_Script_Command call). Until then
// there is no script callback, no parse to recover and no script state.
#pragma once

struct LX_Scene;

struct LX_Script_Services {
  // True when the current scene has a script text callback installed.
  bool (*has_text_callback)();
  // Hands text to the script text callback with the script position.
  int (*send_text_to_callback)(const char* text);
  // Drops what the running parse was building, before a fatal report ends
  // the program.
  void (*recover_from_error)();
  // A new scene: its script fields and variable table.
  void (*scene_created)(LX_Scene* scene);
  // Closes the scene's open script files (renderer abort, scene deletion).
  void (*shutdown)(LX_Scene* scene);
};

// Installs the table (null removes it); the table must outlive its use.
void LX_Install_Script_Services(const LX_Script_Services* services);

// The calls through the table, each doing nothing without one.
bool LX_Script_Has_Text_Callback();
int LX_Script_SendTextToCallback(const char* text);
void LX_Script_Recover_From_Error();
void LX_Script_File_Modules_Init(LX_Scene* scene);
void LX_Script_Shutdown(LX_Scene* scene);
