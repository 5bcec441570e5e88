// The 3D Studio importer's entry: its options and their option file, the
// probe, the debug listing, the message callback and the import run around
// the chunk reader, with its statistics.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>

#include "toolkit/runtime/api/lx_environment.h"
#include "toolkit/runtime/remote_io.h"
#include "translator/importers/3ds/tds_import.h"

// Runs one import or probe from a request and keeps the settings and counters that the importer
// shares as globals. ImportConverter_3D_Studio makes sure the defaults are set, lays the request's
// options over them, and then either detects the file type or opens the reader and converts. The
// conversion clears the lists, reads the file between tds_parsing_begin and tds_parsing_end, and
// clears the lists again.
std::int16_t tds_doing_normal_smoothing;
std::int16_t tds_print_statistics;
std::int16_t tds_print_warnings;
std::int16_t tds_output_debug_info;
std::int16_t tds_import_keyframe0_only;
std::int16_t tds_import_fix_bad_parity;
std::int32_t tds_import_select_flag;

std::FILE* tds_debug_fp = nullptr;
TDS_Counters tds_counts;

namespace {

bool initialized = false;

// The entry's option names are also the option file's keys, in its order.
constexpr Converter_Setting kOptions[] = {
    Setting_Switch("do_normal_smoothing", &tds_doing_normal_smoothing, 1),
    Setting_Switch("print_statistics", &tds_print_statistics, 0),
    Setting_Switch("print_warnings", &tds_print_warnings, 0),
    Setting_Switch("output_debug_info", &tds_output_debug_info, 0),
    Setting_Switch("import_keyframe0_only", &tds_import_keyframe0_only, 0),
    Setting_Switch("fix_bad_parity", &tds_import_fix_bad_parity, 1),
    Setting_Integer("select_flags", &tds_import_select_flag, 0x1F2),
};

constexpr Format_Code kTdsFormat = 0;

// The debug listing, never through a symbolic link: it is written where
// the user may not look, and must not be made to overwrite another file.
std::FILE* open_debug_file() {
  std::string path = "debug3ds.txt";
  const char* dir = nullptr;
  if (Lx_Inquire_Environment("LM_WORKING_DIR", &dir) == 0 && dir && *dir) path = std::string(dir) + "/debug3ds.txt";
  // O_NOFOLLOW makes the open fail when the file name itself is a link. A failure only brings a
  // warning: the null stream switches the listing off and the import goes on.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  std::FILE* f = fd >= 0 ? LX_Open_Descriptor_Stream(fd, "w") : nullptr;
  if (!f) {
    Import_IO_Report_Error(LX_WARNING,
                           LX_Format("Could not open output debug file '%s' for writing.\n", path.c_str()));
  }
  return f;
}

void close_debug_file() {
  if (tds_debug_fp) std::fclose(tds_debug_fp);
  // Resetting to null lets this run twice, as the import's closing callback and again after the
  // conversion, without a second fclose.
  tds_debug_fp = nullptr;
}

void tds_message_callback(LdErrorReport* report) {
  const char* text = report && report->text ? report->text : "";
  const std::size_t length = std::strlen(text);
  const char* end = length && text[length - 1] == '\n' ? "" : "\n";
  Import_IO_printf("%s%s", text, end);
  if (report && report->type >= LX_FATAL && tds_debug_fp) {
    std::fprintf(tds_debug_fp, "%s%s", text, end);
    // Flushed at once because control does not come back to the parser after a fatal report.
    std::fflush(tds_debug_fp);
  }
  // The Import I/O layer leaves the import after a fatal report.
}

void print_statistics() {
  Import_IO_printf("3D Studio import parsing statistics:\n");
  Import_IO_printf("\tNumber of objects created = %ld\n", tds_counts.objects);
  Import_IO_printf("\tNumber of polygons output = %ld\n", tds_counts.polygons);
  Import_IO_printf("\tNumber of cameras created = %ld\n", tds_counts.cameras);
  Import_IO_printf("\tNumber of lights created = %ld\n", tds_counts.lights);
  Import_IO_printf("\tNumber of surfaces created = %ld\n", tds_counts.surfaces);
}

int convert_3d_studio_file(const char* path) {
  tds_input_path = path ? path : "";
  auto parse = [] {
    Import_IO_Display_Info_Text("Reading 3D Studio Binary File");
    // Counters and lists may still hold the previous import's results, so they are cleared before
    // anything is read.
    tds_counts = {};
    tds_cleanup_lists();
    tds_parsing_begin();
    try {
      tds_read_file();
    } catch (const TDS_File_Cut& cut) {
      // When this returns, tds_parsing_end still runs, so what was read before the cut gets its
      // materials and default view.
      tds_file_cut(cut);
    }
    tds_parsing_end();
    if (tds_print_statistics) print_statistics();
    return 0;
  };
  const int result = Import_IO_Run_Import(path, tds_message_callback, parse, [] { close_debug_file(); });
  tds_cleanup_lists();
  return result;
}

}  // namespace

std::span<const Converter_Setting> TDS_Option_Settings() { return kOptions; }

void tds_init_import_variables() {
  // Defaults are set once per process; setting them on each import would lose restored or earlier
  // option values.
  if (initialized) return;
  Reset_Converter_Settings(kOptions);
  initialized = true;
}

void tds_debug(const char* format, ...) {
  if (!tds_debug_fp) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(tds_debug_fp, format, args);
  va_end(args);
}

void tds_print_matrix(const LdMatrix& m) {
  if (!tds_debug_fp) return;
  for (int r = 0; r < 4; ++r) {
    std::fputc('\t', tds_debug_fp);
    for (int c = 0; c < 4; ++c) std::fprintf(tds_debug_fp, "%-8.3g ", static_cast<double>(m[r][c]));
    std::fputc('\n', tds_debug_fp);
  }
}

void ImportConverter_3D_Studio(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  tds_init_import_variables();
  const Converter_Request request = Read_Converter_Options(names, values, kOptions, kTdsEntryName);
  if (request.probe) {
    // For a probe the status is the detected type, not an error code.
    if (status) *status = tds_auto_detect_filetype(request.filename ? request.filename : "");
    return;
  }
  const char* path = request.filename ? request.filename : "";
  if (!*path || !tds_reader.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kTdsEntryName, kTdsKind, path);
    if (status) *status = 1;
    return;
  }
  // Opened only after the reader has the file, so a failed open does not truncate an earlier
  // listing.
  if (tds_output_debug_info) tds_debug_fp = open_debug_file();
  const int result = convert_3d_studio_file(path);
  close_debug_file();
  tds_reader.Close();
  if (status) *status = result;
}

int SaveImportConvertOptions_3D_Studio(std::string& path, void*) {
  // Without this, saving before a first import would write the zeros of static storage instead of
  // the defaults.
  tds_init_import_variables();
  return Save_Converter_Options_File(kTdsFormat, path, kOptions);
}

int RestoreImportConvertOptions_3D_Studio(std::string& path, void*) {
  // Marks the defaults as done before the option file is read; otherwise the next import would
  // overwrite the restored values with them.
  tds_init_import_variables();
  return Restore_Converter_Options_File(path, kOptions);
}
