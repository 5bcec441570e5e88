// The script state a scene keeps: the stack of open script files with the
// character source of each, the flags and counters of a run, the host
// callback, and the script variables. Error reporting reads part of it
// through the scene's script_errors record (line, file, error count), which
// this layer keeps up to date.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_script.h"
#include "toolkit/runtime/scene_access.h"

struct LX_Scene;

// A script file's characters, read in pieces of at most 298 characters
// (a longer line arrives in several pieces, each echoed as it is read).
// Characters fetched ahead of the lexer wait in `ahead`; the end of the
// file is a newline followed by the end mark.
struct Script_Level {
  FILE* file = nullptr;
  std::string name;  // as the script or host named it
  std::string path;  // where it was found
  std::string folder;  // its folder, whole, as it was when opened: the names it holds are read from there
  std::int32_t saved_line = 0;  // the reading level's line, restored at the close
  std::string ahead;            // fetched, not yet consumed
  std::size_t at = 0;           // first unconsumed character of `ahead`
  bool file_exhausted = false;  // the final newline has been fetched
  std::int32_t column = 0;      // of the last consumed character
  std::int32_t end_line = 1, end_column = 1;  // just after the last finished line
  std::vector<char> block;      // read buffer
  std::size_t block_at = 0, block_end = 0;
  bool read_failed = false;     // a read failed: the file ends there
};

inline constexpr int LX_SCRIPT_MAX_DEPTH = 5;
inline constexpr int LX_SCRIPT_PIECE = 298;
inline constexpr int LX_SCRIPT_MAX_VARIABLES = 200;
inline constexpr int LX_SCRIPT_VARIABLE_NAME = 20;

struct LumscriptVariable {
  std::string name;
  float value;
};

struct LX_Script_State {
  std::int16_t comment_block_pending = 0;
  std::int16_t listing_off = 0;
  std::int16_t prompt_length = 0;
  std::int16_t quiet = 0;
  std::int16_t frame_buffer_output = 1;
  std::int32_t last_prompted_line = 0;
  LX_Script_Callback callback = nullptr;
  std::vector<std::unique_ptr<Script_Level>> levels;  // innermost last
  std::int16_t variable_count = -1;  // -1 while no table exists
  std::vector<LumscriptVariable> variables;
  // A shutdown asked for while a run reads its files (Lt_ABORT from a
  // callback, the renderer's abort): the run is abandoned at the next safe
  // point instead of losing its files under the lexer.
  bool abandon_run = false;
};

// A new scene's script state: the part error reporting reads (error limit
// 100, line 1) and the rest with its "PI" variable. The scene database
// calls it through its files seam (toolkit/scene/files_services.h).
void LX_Script_Scene_Created(LX_Scene* scene);
// True when the current scene has a script text callback installed.
bool LX_Script_Has_Text_Callback();
// The current scene's script state, made on first use (with its "PI"
// variable). Null without a scene.
LX_Script_State* LX_Script_Current_State();
// The part error reporting reads; null without a scene.
LX_Script_Error_State* LX_Script_Errors();

// Number of open script files (0: statements come from the command text).
int LX_Script_Depth();
// The innermost open file, or null.
Script_Level* LX_Script_Innermost();
// The folder (whole) of the innermost open script file, which the names
// its statements read (an included script, a binary scene file, an image)
// are found from, wherever the program stands and whatever "chdir" did;
// "" for statements of a command text, whose names are the caller's own.
std::string LX_Script_Folder();

// The current line of the input.
std::int32_t LX_Script_Line();
void LX_Script_Set_Line(std::int32_t line);

// Opens a script file (searched along LM_SEARCHPATH_SCRIPTS, then
// LM_SEARCHPATH_MASTERS) as a new innermost level: 0, or the status of the
// report that refused it (nesting deeper than 5, a file that cannot be
// opened).
int LX_Open_Script_File(const char* name);
// Closes the innermost level at the end of its file: its line number comes
// back, and the prompt is due again.
void LX_Script_Close_Level();
// Closes every open level of the scene, from the innermost out, and clears
// the parser's pending error state and the running and listing-off flags.
// While the scene runs a script, the run is only marked to be abandoned
// (LX_Script_Check_Abandon); it closes its files as it ends. The scene
// database reaches it through its files seam (files_services.h).
void LX_Script_Shutdown_Scene(LX_Scene* scene);
// The same at the end of a run, which closes the files at once.
void LX_Script_Close_All(LX_Scene* scene);
// The program ends (a fatal report): the current scene's script files are
// closed where they stand, nothing else done.
void LX_Script_Close_Files_At_End();
// Throws LX_Script_Abort_Request when the running script is to be abandoned.
void LX_Script_Check_Abandon();

// Sends a text (kind 0) or an end of line (kind 1) to the script callback,
// unless there is none or quiet is set. When the callback answers abort
// during a run, the run is abandoned (an exception unwinds to
// Lx_Script_Command). The runtime reaches the first through
// its files seam (script_services.h).
int LX_Script_Send_Text(const char* text);
int LX_Script_SendEOLToCallback();
// Sends the prompt "%ld> " unless it was sent for this line already.
void LX_Script_Send_Prompt(bool force);

// Thrown when the callback asks to abort a run.
struct LX_Script_Abort_Request {};
