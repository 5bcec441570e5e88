// The LightWave importer's entry: its options and their defaults, the
// option file pair, the probe, the debug file, the message callback, the
// import run that hands the file to the object or the scene reader, the
// statistics, and the rewriting of file names found in LightWave files.
#include <cctype>
#include <cstdarg>
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/lightwave/lw_import.h"
#include "translator/importers/lightwave/lw_messages.h"

// The options are globals because kSettings holds their addresses, through which the option
// arguments and the option file reach them. They are zero or null until lw_init_import_variables()
// has run.
std::int16_t lw_compute_normals;
std::int16_t lw_make_surfnames_unique;
std::int16_t lw_import_keyframe0_only;
std::int16_t lw_print_warnings;
std::int16_t lw_import_uview_txtr_coords;
std::int16_t lw_print_statistics_var;
float lw_smoothing_angle;
std::int16_t lw_output_debug_info;
std::int16_t lw_strip_filepaths_from_images;
char* lw_newtek_root_directory;
std::int16_t lw_explode_obj_by_surf_name;
std::uint8_t lw_globals_initialized;
FILE* lw_outfile;

// The state of the run in progress, shared by the functions here. Counts, layers and depth are
// cleared by lw_convert_lw_file(), but not the debug file, which ImportConverter_Lightwave() has
// opened just before.
LW_Run lw;

namespace {

// The entry's options and the option file's keys, in the file's order.
constexpr Converter_Setting kSettings[] = {
    Setting_Switch("compute_normals", &lw_compute_normals, 1),
    Setting_Switch("make_surface_names_unique", &lw_make_surfnames_unique, 1),
    Setting_Switch("import_keyframe0_only", &lw_import_keyframe0_only, 0),
    Setting_Switch("print_statistics", &lw_print_statistics_var, 1),
    Setting_Switch("print_warnings", &lw_print_warnings, 0),
    Setting_Number("smoothing_angle", &lw_smoothing_angle, 89.5),
    Setting_Switch("output_debug_info", &lw_output_debug_info, 0),
    Setting_Switch("explode_obj_by_surf_names", &lw_explode_obj_by_surf_name, 1),
    Setting_Switch("strip_filepaths_from_images", &lw_strip_filepaths_from_images, 1),
    Setting_Switch("import_uview_txtr_coords", &lw_import_uview_txtr_coords, 0),
    Setting_Text("newtek_root_directory", &lw_newtek_root_directory, "c:\\"),
};

// Clearing the pointer makes a second call harmless, which matters because both the cleanup given
// to Import_IO_Run_Import and ImportConverter_Lightwave() call this.
void close_debug_file() {
  if (lw.debug) REMOTE_FCLOSE(lw.debug);
  lw.debug = nullptr;
}

// Every message of the run is printed; a fatal one is also kept in the
// debug file and leaves the import.
void lw_message_callback(LdErrorReport* report) {
  const char* text = report->text ? report->text : "";
  const std::size_t length = std::strlen(text);
  // Adds a line end only where the message has none, so no blank lines appear.
  Import_IO_printf(length && text[length - 1] == '\n' ? "%s" : "%s\n", text);
  // Lesser messages return to whoever reported them, and the import goes on; from LX_FATAL upwards
  // the exception below ends it.
  if (report->type < LX_FATAL) return;
  if (lw.debug) {
    std::fprintf(lw.debug, "%s\n", text);
    std::fflush(lw.debug);
  }
  throw Import_IO_Abort(report->label ? report->label : "", text);
}

// LM_WORKING_DIR, "/", "debuglw.txt"; the name alone without the variable.
std::string debug_path() {
  const char* directory = nullptr;
  Lx_Inquire_Environment("LM_WORKING_DIR", &directory);
  std::string path;
  if (directory && *directory) {
    path = directory;
    // A directory given with or without its final slash leads to the same path.
    if (path.back() != '/') path += '/';
  }
  return path + kLwDebugFileName;
}

void open_debug_file() {
  if (!lw_output_debug_info) return;
  const std::string path = debug_path();
  lw.debug = REMOTE_FOPEN(path.c_str(), "w");
  // A debug file that cannot be opened does not stop the import: the pointer stays null, and
  // LW_Debug() then writes nothing.
  if (!lw.debug) Import_IO_Report_Error(LX_WARNING, LX_Format(kLwDebugOpen, path.c_str()));
}

void print_statistics() {
  // The order must match kLwStatistics, where entry 0 is the heading and entry i + 1 the line for
  // value i.
  const long values[] = {lw.counts.polygons, lw.counts.vertex_coords, lw.counts.vertex_indices,
                         lw.counts.surface_defs};
  Import_IO_printf("%s", kLwStatistics[0]);
  for (std::size_t i = 0; i < std::size(values); ++i) Import_IO_printf(kLwStatistics[i + 1], values[i]);
}

bool starts_with(std::span<const unsigned char> head, const char* word) {
  return head.size() >= 4 && std::memcmp(head.data(), word, 4) == 0;
}

// Null and empty text count as blank too. The cast is needed because isspace() is undefined for
// negative char values.
bool only_blanks(const char* text) {
  for (; text && *text; ++text)
    if (!std::isspace(static_cast<unsigned char>(*text))) return false;
  return true;
}

}  // namespace

std::span<const Converter_Setting> LW_Settings() { return kSettings; }

void lw_init_import_variables() {
  // The defaults are set once per process. Setting them again would wipe out options given in an
  // earlier call or restored from a file.
  if (lw_globals_initialized) return;
  Reset_Converter_Settings(kSettings);
  lw_globals_initialized = 1;
}

void LW_Debug(const char* format, ...) {
  if (!lw.debug || !lw_output_debug_info) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(lw.debug, format, ap);
  va_end(ap);
}

// Import_IO_Abort_Import is relied on not to return: in lw_convert_lw_file() the statement after
// the call's branch would otherwise report success.
void LW_Fail(const std::string& text) {
  Import_IO_Report_Error(LX_RECOVERABLE, text);
  Import_IO_Abort_Import(text.c_str());
}

// Answers 1 for a LightWave file, -1 when there is no name or the file cannot be opened, and -2
// for anything else.
int lw_auto_detect_filetype(const char* path) {
  LX_File_Reader file;
  if (!path || !file.Open(path)) return -1;
  // A scene is text: a byte-order mark may come before its "LWSC".
  LX_Skip_Byte_Order_Mark(file);
  // Twelve bytes cover an object's start: "FORM", a 4-byte big-endian length and the 4-byte form
  // name. A scene needs only its first four, so it is tested before the size is.
  const std::span<const unsigned char> head = file.Peek(12);
  if (starts_with(head, "LWSC")) return 1;
  if (head.size() < 12 || !starts_with(head, "FORM")) return -2;
  const std::uint32_t length = LX_Byte_Cursor(head.subspan(4, 4)).U32_BE();
  // The later object forms (LWO2, LWLO) are LightWave files too: taken, so
  // that the reader says it reads only the LWOB form, rather than "could
  // not be determined".
  const std::span<const unsigned char> form = head.subspan(8);
  return length != 0 && (starts_with(form, "LWOB") || starts_with(form, "LWO2") || starts_with(form, "LWLO")) ? 1
                                                                                                              : -2;
}

// Returns 1 at once when the file cannot be opened, without entering the import run or its
// cleanup; otherwise the result is that of Import_IO_Run_Import.
int lw_convert_lw_file(const char* path, std::int16_t text_mode) {
  lw.counts = {};
  lw.layers.clear();
  lw.depth = 0;
  LX_File_Reader file;
  if (!file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kLwEntryName, "Lightwave", path);
    return 1;
  }
  return Import_IO_Run_Import(
      path, lw_message_callback,
      [&] {
        Import_IO_Display_Info_Text(kLwReadingText);
        LX_Start_Text(file, "LightWave");
        // The kind is found from the file itself, so this works without the probe having been
        // called. The FORM branch does not look at the form name and leaves that to read_LWOB().
        const std::span<const unsigned char> head = file.Peek(4);
        if (starts_with(head, "LWSC")) {
          if (!LW_Read_Scene_File(file, path, text_mode)) Import_IO_Abort_Import("scene");
        } else if (starts_with(head, "FORM")) {
          LW_Object_Place place;
          if (read_LWOB(file, path, text_mode, place) != 0) Import_IO_Abort_Import("object");
        } else {
          LW_Fail(LX_Format(kLwNotIff, path));
        }
        return 0;
      },
      [] { close_debug_file(); });
}

void ImportConverter_Lightwave(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  lw_init_import_variables();
  // A root directory of blanks only leaves the one in force.
  const std::string previous_root = lw_newtek_root_directory ? lw_newtek_root_directory : "";
  // An unset root and an empty one both give an empty previous_root, so this flag tells them apart
  // when the old value is put back. Both are noted before the options are read, since that can
  // replace the string.
  const bool had_root = lw_newtek_root_directory != nullptr;
  const Converter_Request request = Read_Converter_Options(names, values, kSettings, kLwEntryName);
  // A probe ends here, with the options already read but no debug file opened and nothing
  // imported.
  if (request.probe) {
    if (status) *status = lw_auto_detect_filetype(request.filename);
    return;
  }
  if (only_blanks(lw_newtek_root_directory)) {
    if (had_root)
      Import_IO_Copy_String(&lw_newtek_root_directory, previous_root.c_str());
    else
      Import_IO_Copy_String(&lw_newtek_root_directory, nullptr);
  }
  const char* path = request.filename ? request.filename : "";
  if (!*path) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kLwEntryName, "Lightwave", path);
    if (status) *status = 1;
    return;
  }
  open_debug_file();
  const int result = lw_convert_lw_file(path, 0);
  if (result == 0 && lw_print_statistics_var) print_statistics();
  // Still needed after the run's own cleanup: when the file could not be opened,
  // lw_convert_lw_file() returned before that cleanup was in place.
  close_debug_file();
  if (status) *status = result;
}

int SaveImportConvertOptions_Lightwave(std::string& path, void*) {
  // Without this, a save before the first import would write zeros instead of the defaults.
  lw_init_import_variables();
  return Save_Converter_Options_File(kLwFormat, path, kSettings);
}

int RestoreImportConvertOptions_Lightwave(std::string& path, void*) {
  // Has to come before the restore; the first import would otherwise set the defaults over the
  // restored values.
  lw_init_import_variables();
  return Restore_Converter_Options_File(path, kSettings);
}

// Shortens a path to its last keep directories and the file name, puts it in lower case and adapts
// the ending. "C:\NewTek\Objects\Ship.LWO" with keep 1 and convert_lwo becomes "objects\ship.iff".
// The result is the number of separators counted in the name as it was given, here 2.
int convert_lw_filename(std::string& name, int keep, bool convert_lwo) {
  if (name.empty()) return 0;
  int separators = 0;
  // Stops at 1 because it looks at the character before. A separator at the very start or right
  // after a drive colon is not counted.
  for (std::size_t i = name.size() - 1; i >= 1; --i)
    if ((name[i] == '/' || name[i] == '\\') && name[i - 1] != ':') ++separators;
  // Asking for more directories than there are keeps them all, but a drive or a leading separator
  // is still cut off.
  const int k = keep < separators ? keep : separators;
  int number = 0;
  for (std::size_t i = name.size(); i-- > 0;) {
    const char c = name[i];
    if (c != '/' && c != '\\' && c != ':') continue;
    if (number++ == k) {
      // A name that ends in the separator found is left whole, as cutting there would leave
      // nothing.
      if (i + 1 < name.size()) name.erase(0, i + 1);
      break;
    }
  }
  name = LX_Lower_Case(std::move(name));
  if (name.size() >= 4) {
    // The name is already in lower case, so ".LBM" matches as well. The view points into the name
    // itself and must not be used once the ending has been replaced, hence the return right after
    // it.
    const std::string_view tail(name.data() + name.size() - 4, 4);
    for (const char* ending : {".map", ".col", ".brs", ".lbm", ".ham", ".iff"})
      if (tail == ending) {
        name.replace(name.size() - 4, 4, ".iff");
        return separators;
      }
    if (convert_lwo && tail == ".lwo") name.replace(name.size() - 4, 4, ".iff");
  }
  return separators;
}
