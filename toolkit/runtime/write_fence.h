// The folder a run's writes are kept below while a script runs (the
// script's own folder). Every file the process opens for writing is
// judged by it where the file would go: its folder as the system resolves
// it (links and ".." followed), and, for a writer that follows a link at
// the file's own name, where that link leads (to a file that does not
// exist yet too). A name in the folder that is a link to one of the
// process's own streams (/dev/stdout) is taken where it stands, as every
// output takes it. With no folder set, nothing is refused here.
#pragma once
#include <filesystem>
#include <string>

// Sets the folder (made whole and without links here); while it is set, an
// empty one or one that cannot be resolved takes no file at all.
void LX_Set_Write_Fence(const std::filesystem::path& folder);
void LX_Clear_Write_Fence();
bool LX_Write_Fence_Set();

// True when a file written at `path` (relative to the working folder, or
// whole) lies below the folder, or when none is set.
bool LX_Write_Fence_Allows(const std::string& path, bool follow_links = true);

// The one report of a refused name: ERR_SCRIPT_PATH, naming `caller` and
// `shown`.
void LX_Report_Fenced_Write(const char* caller, const std::string& shown);
// LX_Write_Fence_Allows, said when it refuses: 1 then, else 0.
int LX_Refuse_Fenced_Write(const char* caller, const std::string& path, bool follow_links = true);

// A name a script or a scene gives for a file opened now (a listing):
// while a script runs, where it leads decides (above); else its form must
// keep it below the working folder (LX_Check_Confined_Name: relative, no
// "~", no ".." part). Said when refused (ERR_SCRIPT_PATH, or
// ERR_UNSAFE_FILE_NAME for the form): 1 then, else 0.
int LX_Refuse_Given_Output_Name(const char* caller, const std::string& name, bool follow_links = true);
