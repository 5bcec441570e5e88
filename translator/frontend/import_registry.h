// The importers of this build, one binding per format code: its entry
// (which also answers probes) and its option-file pair. A format whose
// importer library is not in the program keeps an entry that says so.
#pragma once
#include <array>

#include "translator/frontend/import_converter.h"
#include "translator/frontend/import_formats.h"

struct Import_Converter {
  Import_Converter_Entry entry;
  Import_Options_File_Function save;
  Import_Options_File_Function restore;
};

struct Import_Registry {
  std::array<Import_Converter, kFormatCodeLimit> converters;
  // The binary scene file's header check: 0 when the file has one.
  int (*verify_bdf_header)(const char* path);

  // The binding of a code, or null for a code outside the table.
  const Import_Converter* find(Format_Code code) const {
    return code >= 0 && code < kFormatCodeLimit ? &converters[static_cast<std::size_t>(code)] : nullptr;
  }
};

// The importers linked into this program.
const Import_Registry& Default_Import_Registry();
// Whether this build reads the format: the binary scene file and Lumscript
// are read by the toolkit itself, every other format needs its importer
// linked in.
bool Import_Format_In_Build(Format_Code code);
// Binds the importer of a format code; an importer linked into the program
// does so at start-up (converters_of_build.inc).
void VX_Register_Importer(Format_Code code, const Import_Converter& converter);

// An importer's option-file pair by format: 0 on success, 1 on failure.
int Save_Import_Converter_Options(Format_Code format, std::string& path,
                                  const Import_Registry& registry = Default_Import_Registry());
int Restore_Import_Converter_Options(Format_Code format, std::string& path,
                                     const Import_Registry& registry = Default_Import_Registry());
