// The trueSpace importer's entry: its options and their defaults, the
// option file pair, the probe, the debug file, the message callback and
// the import run around the chunk reader, with its statistics.
#include <cstdarg>
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/truespace/cob_messages.h"

std::int16_t cob_doing_normal_smoothing;
std::int16_t cob_print_statistics;
std::int16_t cob_print_warnings;
std::int16_t cob_output_debug_info;
std::int16_t cob_remove_double_sided_polys;
std::int16_t cob_remove_redundant_materials;
std::uint8_t cob_globals_initialized;

COB_Run cob;

void cob_read_file(const char* path, LX_File_Reader& file);

namespace {

// The entry's options and the option file's keys, in the file's order.
constexpr Converter_Setting kSettings[] = {
    Setting_Switch("do_normal_smoothing", &cob_doing_normal_smoothing, 1),
    Setting_Switch("print_statistics", &cob_print_statistics, 0),
    Setting_Switch("print_warnings", &cob_print_warnings, 0),
    Setting_Switch("output_debug_info", &cob_output_debug_info, 0),
    Setting_Switch("remove_dbl_sided_polygons", &cob_remove_double_sided_polys, 0),
    Setting_Switch("remove_redundant_materials", &cob_remove_redundant_materials, 0),
};

void close_debug_file() {
  if (cob.debug) REMOTE_FCLOSE(cob.debug);
  cob.debug = nullptr;
}

// Every message of the run is printed; a fatal one is also kept in the
// debug file and leaves the import.
void cob_message_callback(LdErrorReport* report) {
  const char* text = report->text ? report->text : "";
  const std::size_t length = std::strlen(text);
  // Texts of the toolkit end with their own line feed.
  Import_IO_printf(length && text[length - 1] == '\n' ? "%s" : "%s\n", text);
  if (report->type < LX_FATAL) return;
  if (cob.debug) {
    std::fprintf(cob.debug, "%s\n", text);
    std::fflush(cob.debug);
  }
  throw Import_IO_Abort(report->label ? report->label : "", text);
}

// LM_WORKING_DIR, "/", "debugcob.txt"; the name alone without the variable.
std::string debug_path() {
  const char* directory = nullptr;
  Lx_Inquire_Environment("LM_WORKING_DIR", &directory);
  std::string path;
  if (directory && *directory) {
    path = directory;
    if (path.back() != '/') path += '/';
  }
  return path + kCobDebugFileName;
}

void open_debug_file() {
  if (!cob_output_debug_info) return;
  const std::string path = debug_path();
  cob.debug = REMOTE_FOPEN(path.c_str(), "w");
  if (!cob.debug) Import_IO_Report_Error(LX_WARNING, LX_Format(kCobDebugOpen, path.c_str()));
}

void print_statistics() {
  const long values[] = {cob.counts.objects, cob.counts.polygons, cob.counts.cameras, cob.counts.lights,
                         cob.counts.surfaces};
  Import_IO_printf("%s", kCobStatistics[0]);
  for (std::size_t i = 0; i < std::size(values); ++i) Import_IO_printf(kCobStatistics[i + 1], values[i]);
}

}  // namespace

std::span<const Converter_Setting> COB_Settings() { return kSettings; }

void cob_init_import_variables() {
  if (cob_globals_initialized) return;
  Reset_Converter_Settings(kSettings);
  cob_globals_initialized = 1;
}

void COB_Debug(const char* format, ...) {
  if (!cob.debug) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(cob.debug, format, ap);
  va_end(ap);
}

int cob_auto_detect_filetype(const char* path) {
  LX_File_Reader file;
  if (!path || !file.Open(path)) return -1;
  const std::span<const unsigned char> head = file.Peek(kCobHeaderBytes);
  const std::size_t n = std::strlen(kCobBinarySignature);
  if (head.size() >= n && std::memcmp(head.data(), kCobBinarySignature, n) == 0) return 1;
  // The ASCII form is a trueSpace file too: taken, so that the reader says
  // why it is not read, rather than "could not be determined".
  const std::span<const unsigned char> text = head.subspan(LX_Byte_Order_Mark_Length(head));
  return text.size() >= n && std::memcmp(text.data(), kCobAsciiSignature, n) == 0 ? 1 : -2;
}

int convert_caligari_file(const char* path, LX_File_Reader& file) {
  cob.pass = 1;
  cob.root.clear();
  cob.offset = 0;
  cob.counts = {};
  cob.lights.clear();
  cob.cameras.clear();
  cob.layers.clear();
  const int status = Import_IO_Run_Import(
      path, cob_message_callback,
      [&] {
        Import_IO_Display_Info_Text(kCobReadingText);
        cob_read_file(path, file);
        if (cob_print_statistics) print_statistics();
        return 0;
      },
      [] {
        Import_IO_Free_Indexedpolygons();
        close_debug_file();
      });
  cob_clear_materials();
  cob_hierarchy.clear();
  cob_hierarchy.shrink_to_fit();
  return status;
}

void ImportConverter_Caligari(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  cob_init_import_variables();
  const Converter_Request request = Read_Converter_Options(names, values, kSettings, kCobEntryName);
  if (request.probe) {
    if (status) *status = cob_auto_detect_filetype(request.filename);
    return;
  }
  const char* path = request.filename ? request.filename : "";
  LX_File_Reader file;
  if (!*path || !file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kCobEntryName, "Caligari trueSpace", path);
    if (status) *status = 1;
    return;
  }
  open_debug_file();
  const int result = convert_caligari_file(path, file);
  close_debug_file();
  if (status) *status = result;
}

int SaveImportConvertOptions_Caligari(std::string& path, void*) {
  cob_init_import_variables();
  return Save_Converter_Options_File(kCobFormat, path, kSettings);
}

int RestoreImportConvertOptions_Caligari(std::string& path, void*) {
  cob_init_import_variables();
  return Restore_Converter_Options_File(path, kSettings);
}
