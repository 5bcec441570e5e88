// The binary scene file (".bdf"): saving the current scene and loading a
// file into it. Both take a file name, a status (0 success, 1 failure;
// also returned) and a token list ended by Lt_CMDEND.
#pragma once

// Options (each followed by Lt_CMDSEP or the end):
//   Lt_CONFIRM Lt_OVERWRITES Lt_ENABLED on/off   ask before replacing a file (on)
//   Lt_IGNOREBDFSAVEFLAGS Lt_ENABLED on/off      write items whatever their save flag (off)
//   Lt_SELECTMASK &int32                          block kinds to write (1: all)
//   Lt_SELECTPATTERN text                         names to write
int Lx_BDF_Write(const char* file_name, int* status, ...);

// Options:
//   Lt_SEARCHPATH text      the setting holding the search path of a relative name
//   Lt_SELECTMASK &int32    block kinds to read (1: all)
//   Lt_SELECTPATTERN text   names to read
//   Lt_VERIFYHEADER         only check that the file has the header
int Lx_BDF_Read(const char* file_name, int* status, ...);
