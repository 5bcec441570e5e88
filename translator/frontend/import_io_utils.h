// Import I/O string, path and element-array utilities: small services the
// importers, the front end and the option readers share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/runtime/abort.h"

// Thrown after a fatal Import I/O report; the import entry catches it and
// removes what the import created.
struct Import_IO_Fatal_Error : LX_Abort {
  explicit Import_IO_Fatal_Error(const std::string& text) : LX_Abort("", text) {}
};

// Passes a finished text (severity 3 warning, 4 error, 5 fatal) to the
// error callback of the running import as a report with an empty label;
// without a callback the text goes to the error stream. A fatal report
// throws Import_IO_Fatal_Error when the callback returns.
void Import_IO_Report_Error(int severity, const std::string& text);

// Replaces *slot (an Lx_Alloc_Memory text or null) with a copy of source;
// stays null when the copy cannot be made or source is null.
void Import_IO_Copy_String(char** slot, const char* source);

// Copy with ASCII letters folded; destination may be the source and must
// hold strlen(source) + 1 bytes. Return the length.
int Import_IO_String_To_Lower(const char* source, char* destination);
int Import_IO_String_To_Upper(const char* source, char* destination);

// 1 when pattern occurs in text, else 0.
int Import_IO_In_String(const char* text, const char* pattern);

// File name without directory and without anything from its first '.'.
std::string Import_IO_ExtractBaseFileName(std::string_view path);
// Directory part including its last '/' or '\'; empty without one.
std::string Import_IO_ExtractBaseFilePath(const char* path);

// Removes leading blanks and tabs and trailing blanks, tabs, CR and LF in
// place; returns the new length (0: now empty).
std::size_t Import_IO_Strip_Whitespace(char* text);
std::size_t Import_IO_Strip_Whitespace(std::string& text);

// Chunked array of fixed-size elements that never move once handed out.
// The caller keeps a head pointer, null while the array is empty.
struct Import_Element_Array;

void* Import_IO_Get_Element(Import_Element_Array** head, long element_size, long per_block);
void* Import_IO_Retrieve_Element_Rel(int restart, Import_Element_Array* head);
void* Import_IO_Retrieve_Element_Abs(long index, Import_Element_Array* head);
void Import_IO_Free_Array(Import_Element_Array** head);
long long Import_IO_Compute_Array_Memory_Usage(Import_Element_Array* const* head);
