// Putting a set of finished files in place: every file of the set, or
// none of them. The files of one export (a scene, its material library,
// its objects, its converted images) name each other, so a set half in
// place is a scene naming images it never had.
#pragma once
#include <string>
#include <vector>

#include "toolkit/runtime/replaced_files.h"

struct LX_Set_Options {
  // Locks the folders of the files (flock, each folder once however its
  // files spell it) until the last is in place, so that of two runs
  // putting the same files in place one's whole set is what stays.
  bool lock_folders = true;
  // Reports a failure, naming the file's caller and shown name; else the
  // caller does, from errno. A backup that cannot be made is reported
  // either way.
  bool report_failure = true;
};

// Puts `files` in place in their order. Every step that can fail is
// looked at first, before any file is replaced: something other than a
// file at a target (a folder, a pipe, a device), a sticky folder that lets
// only a file's owner replace it, a free backup name for each file whose
// old one is kept. Then, with the ending signals held, each old file is
// kept under a second name (its backup, or a hidden one) as the new one
// is renamed over it; a rename that still fails (a mount point, a file
// system's own refusal) puts back every file already replaced, with no
// backup left of them. A file given to one of our descriptors (standard
// output sent to a file) goes last, as it cannot be taken back. The wait
// for a folder another program holds locked is said once, and an ending
// signal ends it. True when every file is in place, each then noted as one
// of the run's outputs; else false with errno set. Every temporary is gone
// either way.
bool LX_Publish_Set(std::vector<LX_Held_File>& files, const LX_Set_Options& options);

// Writes the whole file `from` into `descriptor` where it stands (a log
// standard output is sent to, a pipe): 0, or the errno of the read or
// write that failed.
int LX_Copy_Into_Descriptor(const std::string& from, int descriptor);
