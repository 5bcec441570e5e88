// The Alias triangle importer's entry: its options and their defaults, the
// probe by the magic number, the option file pair and the import run.
#include <cstdio>

#include "toolkit/runtime/remote_io.h"
#include "translator/importers/alias/alias_import.h"

// The option variables are shared by all entry points here and by the reader. An import call sets
// the defaults once, reads the caller's options, then either answers a probe or runs read_file
// through Import_IO_Run_Import. Saving and restoring an option file work on the same table of
// settings.
std::int16_t alias_verbose;
std::int16_t alias_list_objects;

namespace {

std::uint8_t globals_initialized;

// The entry's option names, which are also the option file's keys.
constexpr Converter_Setting kOptions[] = {
    Setting_Switch("verbose", &alias_verbose, 0),
    Setting_Switch("list_objects", &alias_list_objects, 0),
};

constexpr Format_Code kAliasFormat = 20;

void alias_message_callback(LdErrorReport* report) { Import_IO_Standard_Message_Callback(report); }

// Returns 0 once Alias_Read comes back and 1 when the file cannot be opened or lacks the magic
// number. Reading the magic here leaves the file at the first record word, where Alias_Read
// expects it.
int read_file(const char* path) {
  Import_IO_Display_Info_Text("Reading Alias Triangle Data");
  LX_File_Reader file;
  if (!file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kAliasEntryName, "Alias", path);
    return 1;
  }
  LX_Byte_Cursor magic;
  if (!file.Read(4, &magic) || magic.I32_BE() != kAliasMagic) {
    Import_IO_Report_Error(LX_RECOVERABLE, "File must be in Alias Triangle format (with separators). Aborting.\n");
    return 1;
  }
  // The root instance must exist before reading, since the reader attaches the outermost objects
  // to it.
  std::string root;
  Import_IO_MakeSaveAndAttachRootInstance(path, &root);
  Alias_Read(file, root.c_str());
  return 0;
}

}  // namespace

void alias_init_import_variables() {
  // Later calls return here, so restored settings are not reset.
  if (globals_initialized) return;
  Reset_Converter_Settings(kOptions);
  globals_initialized = 1;
}

int alias_auto_detect_filetype(const char* path) {
  FILE* file = LX_Stream_Or_Shortage(std::fopen(path, "rb"));
  if (!file) return -1;
  unsigned char bytes[4] = {};
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  // Big-endian: the bytes 00 01 E1 BA give 123322. Widening to unsigned first keeps the top byte's
  // shift out of the sign bit.
  const auto magic = static_cast<std::int32_t>(std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                                               std::uint32_t{bytes[2]} << 8 | bytes[3]);
  // A file shorter than four bytes answers -2, like one with another first word.
  return got == 4 && magic == kAliasMagic ? 1 : -2;
}

void ImportConverter_Alias(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  alias_init_import_variables();
  const Converter_Request request = Read_Converter_Options(names, values, kOptions, kAliasEntryName);
  // A probe leaves the scene alone and puts its answer in status.
  if (request.probe) {
    const int answer = alias_auto_detect_filetype(request.filename ? request.filename : "");
    if (status) *status = answer;
    return;
  }
  const char* path = request.filename ? request.filename : "";
  const int result = Import_IO_Run_Import(path, alias_message_callback, [path] { return read_file(path); },
                                          [] { Import_IO_Free_Indexedpolygons(); });
  if (status) *status = result;
}

int SaveImportConvertOptions_Alias(std::string& path, void*) {
  alias_init_import_variables();
  return Save_Converter_Options_File(kAliasFormat, path, kOptions);
}

int RestoreImportConvertOptions_Alias(std::string& path, void*) {
  // Defaults must come first; otherwise the first import afterwards would overwrite the restored
  // values.
  alias_init_import_variables();
  return Restore_Converter_Options_File(path, kOptions);
}
