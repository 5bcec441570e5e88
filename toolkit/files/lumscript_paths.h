// Where a Lumscript run may write: the folder a run is confined to (the
// outermost script's folder, or the working directory at the start of a
// command text), the check of every file name a statement writes to, and
// the working directory a run restores when it ends.
#pragma once
#include <cstddef>
#include <string>

// Called by the run of a script file (its found path) or a command text
// (null); nested runs keep the outer run's folder.
void LX_Lumscript_Run_Begin(const char* script_path);
// Restores the working directory the outermost run began in.
void LX_Lumscript_Run_End();

// A file name a statement writes to: resolved against the working directory
// once a "chdir" was given, else against the innermost script's folder. A
// name beginning with '~', an absolute path or a ".." or a link leading out
// of the run's folder is refused (ERR_SCRIPT_PATH, recoverable) and false
// is returned; nothing may be written then. On success `out` holds the
// path to write to.
bool LX_Lumscript_Write_Path(const std::string& name, std::string& out);

// "chdir": the new working directory; later writes resolve against it.
void LX_Lumscript_Chdir(const std::string& name);

// An upper bound of what a declared count can need: the characters of the
// command text and of every open script file.
std::size_t LX_Lumscript_Input_Size();
