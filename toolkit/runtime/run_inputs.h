// The files a run reads, known by device and inode, so that no output of
// the run replaces one of them (an export named like its input, an output
// directory that is the input's own, a link to the input).
#pragma once
#include <string>

// Remembers the file `path` names now; a path that names nothing is
// ignored.
void LX_Note_Run_Input(const std::string& path);
// True when `path` names the same file (device and inode) as a noted input.
bool LX_Is_Run_Input(const std::string& path);
// Forgets every noted input (the start of a run).
void LX_Forget_Run_Inputs();
