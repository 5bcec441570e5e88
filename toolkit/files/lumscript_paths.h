// Where a Lumscript run writes: the folder its writes are kept below (the
// outermost script's folder, or the working directory at the start of a
// command text; write_fence.h judges each file when it is opened), the
// folder a name a statement writes to stands for, "chdir", and the working
// directory a run restores when it ends.
#pragma once
#include <cstddef>
#include <string>

struct Script_Level;

// Called by the run of a script file (its found path) or a command text
// (null); nested runs keep the outer run's folder.
void LX_Lumscript_Run_Begin(const char* script_path);
// Restores the working directory the outermost run began in, and lifts
// the fence.
void LX_Lumscript_Run_End();

// A file name a statement writes to, made whole now: against the folder
// the last "chdir" chose, else against the innermost script's folder (a
// command text's: the working directory the run began in). A name that
// is empty, whole, begins with '~' or has a ".." part is refused
// (ERR_SCRIPT_PATH, recoverable), as is one whose whole path does not fit
// a name register; false is returned then and nothing may be written.
// On success `out` holds the whole path: a later "chdir" does not move
// it. Where it leads (a link out of the folder) is judged when the file is
// opened.
bool LX_Lumscript_Write_Path(const std::string& name, std::string& out);

// "chdir": a relative name is taken from the folder a name stands for now
// (as above); the working directory moves there, and later names stand
// for it. It may lie anywhere; what is written there must still lie below
// the run's folder.
void LX_Lumscript_Chdir(const std::string& name);

// An upper bound of what a declared count can need: the characters of the
// command text, of every open script file and of every one the run read to
// its end (a count can stand just before a file's cut end).
std::size_t LX_Lumscript_Input_Size();
// Called as a script file's level closes at its end.
void LX_Lumscript_Count_Closed_File(const Script_Level& level);
