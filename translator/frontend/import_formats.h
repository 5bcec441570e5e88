// The import formats: for each format code with an importer, the file
// extensions it requires and detects by, its option-file wording and its
// settings; the fixed order in which detection probes the importers; and
// the file-name extension checks.
#pragma once
#include <array>
#include <span>

#include "translator/frontend/format_keywords.h"
#include "translator/frontend/import_converter.h"

// Every format code is below this.
inline constexpr int kFormatCodeLimit = 31;

struct Import_Format {
  Format_Code code;
  const char* entry_name;                  // "ImportConverter_DXF"
  std::array<const char*, 3> extensions;   // required on import, lower case; none: not checked
  std::array<const char*, 3> detected_by;  // extensions of the lenient detection pass when they differ
  const char* file_wording;                // option file: "# Default options for the <wording> geometry ..."
  const char* file_label;                  // option file: what a failed save names
  const char* save_reporter;               // option file: reporter of a failed save
  std::span<const Converter_Setting> settings;  // the entry's option arrays after "filename"
  bool full_path_filename = false;         // "filename" joined to the start directory
  std::array<const char*, 3> never_found{};  // extensions of files no probe knows (they need "-i")
};

// The format of a code, or null for a code without an import entry.
const Import_Format* Find_Import_Format(Format_Code code);
std::span<const Import_Format> Import_Formats();

// The "-i" keyword of a code ("unknown" for none).
const char* Import_Format_Keyword(Format_Code code);

// Detection probes the importers in this order.
std::span<const Format_Code> Import_Probe_Order();

// True for a format whose importer reads text (a text form, at least): a
// file of its extension saved as UTF-16, which no probe can read, goes to
// it to be refused by name.
bool Import_Format_Reads_Text(Format_Code code);

// The extensions the importer of a format requires; none when it checks none.
std::span<const char* const> Required_Extensions(const Import_Format& format);

// The extensions the lenient detection pass accepts for a format.
std::span<const char* const> Detection_Extensions(const Import_Format& format);

// The extensions the reader of a format demands of its file's name (the
// binary scene file's and Lumscript's too); none when it checks none.
std::span<const char* const> Import_Demanded_Extensions(Format_Code code);
// The extensions by which a file of the format is found when "-i" is not
// given; none for a format that is never detected (it needs "-i").
std::span<const char* const> Import_Detected_Extensions(Format_Code code);
// The extensions of a detected format whose files are not found all the
// same (a Softimage scene, which its probe does not know): "-i" reads them.
std::span<const char* const> Import_Undetected_Extensions(Format_Code code);

// 1 when the name, lower-cased, ends with one of the (lower-case)
// extensions; second and third may be null.
int compare_filename_extension(const char* name, const char* first, const char* second, const char* third);
// As above; a name without one of them prints why on the error stream and
// ends the program with status 1.
int check_filename_extension(const char* name, const char* first, const char* second, const char* third);
