// The vx program's start-up and file loop. The converters it drives are
// handed in as one record, so the loop runs the same with the real
// converters and with a test's stand-ins.
#pragma once
#include "translator/frontend/format_keywords.h"

struct Front_End_Converters {
  // The format of an input file, or FORMAT_NONE when it cannot be told.
  Format_Code (*determine_format)(const char* path);
  // Imports a file (named without directory; the process is in its
  // directory). 0 on success.
  int (*import_file)(Format_Code format, const char* name);
  // Exports the scene for an input path, or into the "-of" file. 0 on success.
  int (*export_scene)(const char* path);
  // Reads a binary scene file into the scene. 0 on success.
  int (*load_bdf)(const char* path);
  // Runs a Lumscript file: the script layer's result bits (8: it ran
  // "Quit"), or a negative value when it could not run.
  int (*run_script)(const char* path);
  // Describes a DXF file without importing it.
  void (*scan_dxf)(const char* path);
  // Whether this build writes the output format; none: every format.
  bool (*can_export)(Format_Code format) = nullptr;
};

// The converters of this build.
const Front_End_Converters& Default_Front_End_Converters();

// Runs vx; returns the process's exit status: 0 when every file was read
// and written, 1 when any step failed.
int Front_End_Main(int argc, const char* const* argv, const Front_End_Converters& converters);

// (Re)starts the toolkit with the front end's handlers and settings.
void Initialize_Toolkit(bool reinitialise);

// Start-up and per-file steps: the converters' option defaults, the Import
// I/O handlers, the script callback and the scene evaluated at time 0.
void Reset_GeomExportConverter_Variables();
void Reset_GeomImportConverter_Variables();
void Setup_Import_Handler_Functions();
void Install_Script_Callback();
void Evaluate_Scene_At_Time_Zero();
