// Input format detection: the binary scene file's header check, then every
// importer's probe in a fixed order, strictly and then leniently.
#pragma once
#include "translator/frontend/import_registry.h"

// The format of an input file, or FORMAT_NONE when no pass recognises it.
Format_Code Determine_Input_File_Format(const char* path, const Import_Registry& registry = Default_Import_Registry());

// One pass: 0 takes only a probe that claims the file; 1 also takes the
// first importer that cannot tell and whose extensions the name carries.
Format_Code Probe_Input_File_Format(const char* path, int pass,
                                    const Import_Registry& registry = Default_Import_Registry());

// Whether reading the first bytes of `path`, as the probes read them,
// fails (an error, not the end of the file): a file no probe could tell
// for that is no file of an unknown format. When it fails the failure is
// said (LX_Read_Failed), naming `shown` and the cause.
bool Input_Read_Fails(const char* path, const char* shown);
