// The runtime's seam into the binary scene file and script library, which
// sits above it: the current scene's script text callback, which takes over
// console text, and the recovery of a running parse before a fatal end.
// Filled by the files library at start-up (seam.h). Defaults: no scene has
// a script text callback, no parse runs and no script file is open.
#pragma once

struct LX_Runtime_Files_Seam {
  // True when the current scene has a script text callback installed.
  bool (*has_text_callback)();
  // Hands text to the script text callback with the script position.
  int (*send_text_to_callback)(const char* text);
  // Drops what the running parse was building, before a fatal report ends
  // the program.
  void (*recover_from_error)();
  // Closes the script files still open as a fatal report ends the program.
  void (*close_files)();
};
extern LX_Runtime_Files_Seam Lv_Runtime_Files_Seam;
// The defaults it starts out with, for putting them back.
extern const LX_Runtime_Files_Seam Lv_Runtime_Files_Seam_Defaults;
