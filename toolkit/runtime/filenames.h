// Internal file-name and search-path operations of the toolkit, and the
// check that keeps names read from input files inside the output folder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "toolkit/runtime/api/lx_filenames.h"

FILE* LX_Search_Open_File(const char* name, const char* mode, int confirm, const char* variable,
                          std::string* found_path);
// What the searches for reading have asked of the file system: each open
// tried and each folder listed (read by the tests of a search's cost).
extern long lx_search_questions;
// LX_Search_Open_File, then, for reading, the same search again taking in
// each folder the one file whose name differs only in case ("TEST.PNG"
// named beside test.png); *found_path is the file's real name.
FILE* LX_Search_Open_File_Any_Case(const char* name, const char* mode, int confirm, const char* variable,
                                   std::string* found_path);
// LX_Search_Open_File, and LX_Search_Open_File_Any_Case, for reading a
// name read from a file in
// `folder` (whole): "." and the relative folders of the search lists stand
// for that folder, not for the current one, so that what the name finds
// does not hang on where the program stands.
FILE* LX_Search_Open_File_From(const std::string& folder, const char* name, const char* mode, const char* variable,
                               std::string* found_path);
FILE* LX_Search_Open_File_Any_Case_From(const std::string& folder, const char* name, const char* mode,
                                        const char* variable, std::string* found_path);
// The entries of `folder` ("" the current one) whose names differ from
// `name` only in case (the name itself among them when it is there). A
// listing is kept while the folder stays as it was, so that the names one
// run looks up in a folder cost one listing of it.
std::vector<std::string> LX_Folder_Names_Any_Case(const std::string& folder, std::string_view name);
FILE* LX_Search_Open_Relative_File(const char* name, const char* mode, int confirm, int* declined,
                                   const char* variable, std::string* found_path);
// The folders a read of a relative name searches along `variable` (its
// list, or the current folder when it is not set; then
// LM_SEARCHPATH_DEFAULT and the current folder), each once and "." as the
// current folder's path; PATH, which the search also tries, is left out.
std::vector<std::string> LX_Search_Path_Folders(const char* variable);
// The folders one search list names, in order, their macros expanded;
// nothing is added to them.
std::vector<std::string> LX_Search_List_Folders(std::string_view list);
// Opens `path` for reading, and then only when it is a regular file;
// every read of a searched name goes through it.
FILE* LX_Open_File(const char* name, const char* mode, const char* directory, int confirm, int* declined,
                   std::string* path);

// A file that an input names (a material library, a texture image, an
// included or referenced file) is read only when it is a regular file: a
// device, a pipe or a file of the kernel's (/proc, /sys) is refused without
// being read, as a missing file is, and the open cannot wait on a pipe.
// LX_Open_Named_File opens it for reading ("r" or "rb"); null when it is
// not there, not a regular file or cannot be opened, with *why (when
// given) saying which, and errno set. A `bound` (bytes; 0 for none) is the
// size no real file of the reader's kind reaches: a larger file is
// refused (EFBIG), and a read past it fails (EFBIG), so that a file system
// that reports sizes it does not hold cannot keep a reader going. With
// remote services installed the client's handler opens the file.
FILE* LX_Open_Named_File(const char* path, const char* mode, std::string* why = nullptr, std::uint64_t bound = 0);
// A read of a file that failed (errno `error`) is no end of the file: the
// failure is reported, naming the file and the cause, and the work in hand
// is left (LX_Abort, which an importer's frame catches and which removes
// what the import made). `kind` names the file's format ("Wavefront").
[[noreturn]] void LX_Read_Failed(const char* kind, const char* path, int error);
// The same for a file left unread for the cause `why` (text the reader
// cannot take): said as a read that failed, and the work in hand left.
[[noreturn]] void LX_Leave_File_Unread(const char* caller, const char* kind, const char* path, const std::string& why);
// A file that ends before the data it declares (a copy cut short), said
// the same way by every reader: the file, where it ends (`place`, such as
// LX_Byte_Place(812) or "line 40"), what it ends inside and what of it is
// kept. With `kept` saying what was read whole before the cut, a warning:
// the reader goes on with that. With `kept` empty nothing could be read:
// an error, and the work in hand is left (LX_Abort, as after a read that
// fails).
void LX_Report_Cut_File(const char* caller, const char* kind, const char* path, const std::string& place,
                        const std::string& inside, const std::string& kept);
// A record of a kind the reader does not know, or one that has no place
// where it stands (`what`: "a record of the unknown opcode 0, 56 bytes
// long"), said the same way by every reader that passes over it and reads
// what follows.
void LX_Report_Record_Passed_Over(const char* caller, const char* kind, const char* path, const std::string& place,
                                  const std::string& what);
// A place in a binary file for those messages: "byte 812".
std::string LX_Byte_Place(unsigned long long offset);
// What a reader keeps of a file cut short, as `kept` of LX_Report_Cut_File:
// {{2, "object", "objects"}, {1, "light", "lights"}} gives "the 2 objects
// and 1 light read whole before it are kept"; counts of 0 are left out,
// and with every count 0 the text is empty: nothing is kept.
struct LX_Kept_Count {
  long long count;
  const char* one;
  const char* many;
};
std::string LX_Kept_Before_Cut(std::initializer_list<LX_Kept_Count> counts);
// Reports a file that is not read: that it cannot be opened, or, when
// `why` says more (a device, a read that failed), why.
void LX_Report_File_Not_Read(const char* caller, const char* kind, const char* name, const std::string& why);
// The test alone: true when `path` names a regular file.
bool LX_Is_Regular_File(const char* path, std::string* why = nullptr);
// 1 when the client refused to have the existing file overwritten.
int LX_Confirm_File_Overwrite(const char* path, const char* name, const char* mode, const char* directory);

// The first backup name of `path` that names nothing (a link that leads
// nowhere is a name taken) and is none of `taken` (the names, whole and
// normal, that other files of one set will take): its extension made
// ".bak", else ".bk1" to ".bk9", ".b10" to ".b99", ".100" to ".999".
// Empty, after ERR_BACKUP_NAMES_TAKEN naming `caller`, when all are taken.
std::string LX_Free_Backup_Name(const std::string& path, const char* caller,
                                const std::unordered_set<std::string>& taken = {});

// Appends the expansion of one search-path entry's $(NAME) macros to out;
// 1 when the expansion was stopped by an error, else 0.
int LX_Expand_Searchpath_Macros(const char* text, std::string& out);
// Deepest nesting of macros, and the longest expansion, that are followed.
inline constexpr int LX_MAX_MACRO_DEPTH = 16;
inline constexpr int LX_MAX_SEARCHPATH_EXPANSION = 65536;

void LX_Build_File_Path(const char* name, const char* directory, std::string& out);
// A name however it is spelt, relative or whole, with "." or "..": whole
// (from the current folder) and normal; as it stands when that fails.
std::string LX_Whole_Name(const std::string& path);
// The folder of the file at `path` (as the process opens it now), whole
// and normal: the folder that the names the file holds are found from.
std::string LX_Folder_Of_File(const std::string& path);
// `name` joined to `folder` unless it is whole (absolute, "~", a drive or
// UNC path) or `folder` is empty; '\' is taken as '/'.
std::string LX_Join_To_Folder(const std::string& folder, const std::string& name);
// True for a name that stands on its own: it begins with '/' or '\' or has
// a drive letter ("C:...").
bool LX_Is_Absolute_Name(const std::string& name);
// The name with each '\' as '/'.
std::string LX_Unix_Separators(std::string name);
// The path by which a reader of the file `written_file` reaches the file
// `path` (both as the process opens them; an empty written file stands
// in the current folder): relative to the written file's folder, or whole
// when `whole` is set or the two share nothing but the root (a climb to
// the root is no more portable than the path itself). Links are taken as
// the system walks them at both ends; '/' separates.
std::string LX_Path_From(const std::string& written_file, const std::string& path, bool whole);
// The folder for temporary files, whole: $TMPDIR when it is set and not
// empty (a relative one made whole from the current folder), else /tmp.
std::string LX_Temporary_Folder();
// 1 when name begins with '/', '\' or '~' (after blanks) or has a drive letter.
int LX_Check_Filename_Abs_Rel(const char* name);
// Replaces a leading "~" or "~user" with that home directory.
void LX_Expand_Filename(std::string& path);
int LastName(const char* path, std::string& out, int strip);
int LX_Determine_File_Type(const char* name, std::int16_t* code);
// LX_Determine_File_Type without the report of an unknown extension.
int LX_Find_File_Type(const char* name, std::int16_t* code);

// A name read from an input file may become a file the program writes only
// when it stays below the output folder: not empty, relative, no "~", no
// ".." component and no NUL. LX_Check_Confined_Name reports a refused name
// (caller first) and returns 1 for it, 0 for a confined name.
bool LX_Is_Confined_Name(std::string_view name);
int LX_Check_Confined_Name(const char* caller, std::string_view name);
