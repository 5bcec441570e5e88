// File names and search paths: finding and opening files along the LM_
// search paths, existence and size tests, backups of old files, and the
// string tools converters use on file names. Paths come back in strings
// sized to fit, so no path is ever cut.
#pragma once
#include <cstdio>
#include <string>

#include "toolkit/runtime/api/lx_types.h"

// Opens name with mode. Reads search the named LM_SEARCHPATH_ variable (or
// none), then the default search path; writes open exactly the given path.
// found_path, when given, receives the path opened (or the last one tried).
FILE* Lx_Search_And_Open_File(const char* name, const char* mode, int confirm, const char* variable,
                              std::string* found_path);
int Lx_Fclose_File(FILE* stream);

int Lx_File_Exists(const char* name, int* exists);
long long Lx_Filesize(const char* name, const char* directory, long long* size);
// Moves an existing file aside to the first free backup name (.bak, .bk1
// ...); one of the run's inputs is left where it is (0).
int Lx_Handle_File_Backup(const char* name, const char* variable, std::string* new_name);

// Normal form: "~" expanded, '\' made '/', runs of '/' collapsed.
void Lx_Convert_Pathname(std::string& path);
void Lx_Convert_To_UNIX_Pathname(std::string& path);
void Lx_AppendPathSeparator(int normalise, const char* path, std::string& out);
void Lx_ConcatenatePathAndFilename(int normalise, const char* directory, const char* name, std::string& out);
int Lx_FilePath_Remove_Trailing_Directory_Separator(const char* path, std::string& out);
void Lx_ExtractBaseFilePath(const char* path, std::string& out);
int Lx_ExtractBaseFileName(const char* path, std::string& out, int strip);
void Lx_Check_File_Extension(const char* name, std::string& out, const char* extension);
int Lx_Check_For_File_Extension(const char* name, const char* extension);
int Lx_Strip_Specific_File_Extension(const char* name, const char* extension, std::string& out);
void Lx_StripSuffixFromBasename(const char* name, std::string& out);
void Lx_Insert_Filename_Sequence_Number(const char* name, std::string& out, int number, int digits,
                                        const char* text);
int Lx_Determine_Image_File_Type(const char* name, LdToken* token);
