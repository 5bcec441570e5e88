// The kit's process-wide settings and buffers, in one place: the options
// the exporter sets before it writes, the versions of the files being read
// and written, the token buffers of the ASCII readers, the indentation of
// the ASCII writers and the per-process storage record.
// DK_settingsReset() puts every one back to its start value (tests).
#pragma once
#include <cstdio>
#include <string>

// Format versions, indexed by DK_VERSION.
inline constexpr int DK_VERSION_COUNT = 8;
extern const float DK_versionTable[DK_VERSION_COUNT];
// The kit's own release version (entry 7).
inline constexpr float DK_RELEASE_VERSION = 3.7f;

extern int DK_VERSION;          // output format version of every writer, 0 to 7
extern int DK_FM;               // width of floats in ASCII element files
extern int DK_FD;               // digits after the point of those floats
extern int DK_NORMAL;           // mesh polygon nodes carry normals
extern int DK_WRITE_ANIMATION;  // ASCII animation writers write curves

struct DK_Option {
  int verbosity;
  std::FILE* stream;
};
// Diagnostics of the element readers and writers go to stream, and only
// when verbosity is exactly 1.
extern DK_Option DK_option;

extern float SI_versionInput;   // version of the element file last read
extern float SI_versionOutput;  // version of the files the database layer writes

// The version-table entry of DK_VERSION (an index outside 0 to 7 counts as 7).
float DK_versionOutput();
int DK_versionIndex();

// Token buffers of the ASCII readers; tokens of any length.
extern std::string si_chrToken;  // current token of the si_inToken family
extern int si_ivalue;
extern float si_fvalue;
extern short si_svalue;
extern std::string SI_dbInToken;  // current token of SI_fileTokenRead
// A line feed and three blanks per indentation level.
extern std::string SI_indentString;
extern int si_indentLevel;

// The per-process storage record: index of the current element dictionary,
// a second word and the setup camera slot.
struct SI_ProcStorage {
  long elemDictIndex;
  long second;
  long setupCamera;
};
extern SI_ProcStorage* SI_procData;

// True when diagnostics are to be printed.
inline bool dk_verbose() { return DK_option.verbosity == 1 && DK_option.stream; }

void DK_settingsReset();
