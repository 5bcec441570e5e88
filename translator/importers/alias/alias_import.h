// The Alias triangle importer's own declarations: its options, the probe
// and the reader the entry hands the path to.
#pragma once
#include <cstdint>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_io.h"

// Options; defaults are set on the first call of the process only.
extern std::int16_t alias_verbose;
extern std::int16_t alias_list_objects;

void alias_init_import_variables();

inline constexpr char kAliasEntryName[] = "ImportConverter_Alias()";
// The first word of every Alias triangle file.
inline constexpr std::int32_t kAliasMagic = 123322;
// Words that start and end an object record.
inline constexpr float kAliasStartWord = 99999.0f;
inline constexpr float kAliasEndWord = -99999.0f;
// The deepest nesting of object records and the longest name.
inline constexpr int kAliasMostLevels = 255;
inline constexpr std::size_t kAliasLongestName = 255;

// The probe: -1 the file cannot be opened, 1 it starts with the magic
// number, -2 it does not.
int alias_auto_detect_filetype(const char* path);

// Reads the open file into the scene under the import's root instance;
// a broken file is reported and the import aborted.
void Alias_Read(LX_File_Reader& file, const char* root);
